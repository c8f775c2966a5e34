#include "Application/Dialogs/OverridesForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"
#include "Application/Dialogs/OverridesChoices.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/GroupBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

namespace PVN
{

OverridesForm::OverridesForm(Controls::Control* parent) : ModalForm(parent, WIDTH, HEIGHT, L"Overrides")
{
    build([this](Controls::Panel& panel) {
        auto* controls = new Controls::GroupBox(&panel);
        controls->set_text(L"Global filter controls");
        controls->set_bounds({10, 8, WIDTH - 10, 112});
        controls->set_visible(true);
        const Controls::RowColumns columns{8, 140, 148, 360};
        const auto combo = [&](const wchar_t* caption, std::initializer_list<const wchar_t*> items, double top,
                               std::uint32_t focus) {
            auto* box = new Controls::ComboBox(controls, 1, 0);
            for (const wchar_t* item : items)
                box->add_item(item);
            box->set_selected_index(0);
            box->set_focus_order(focus);
            box->set_visible(true);
            DialogRows::add_row(controls, caption, *box, columns, top, 21);
            return box;
        };
        m_size = combo(L"Size, pixels", {L"Automatic (Recommended)", L"Disabled"}, 22, 3);
        m_variation = combo(L"Variation", {L"Automatic (Recommended)", L"Disabled"}, 49, 4);
        m_seamless = combo(L"Seamless Tiling", {L"Automatic (Recommended)", L"Disabled", L"Enabled"}, 76, 5);

        auto* blending = new Controls::GroupBox(&panel);
        blending->set_text(L"Blending of the rendered result with the original image");
        blending->set_bounds({10, 120, WIDTH - 10, 254});
        blending->set_visible(true);
        const wchar_t* const captions[] = {L"Automatic (Recommended)",
                                           L"Result overwrites Original (Selection is ignored)",
                                           L"Result is mixed with Original (Selection serves as a mask)",
                                           L"Result is placed over Original (Selection serves as a mask for Result)"};
        for (std::size_t mode = 0; mode < m_blending.size(); ++mode)
        {
            auto* button = new Controls::RadioButton(blending);
            button->set_text(captions[mode]);
            const double top = 24 + 26.0 * static_cast<double>(mode);
            button->set_bounds({12, top, WIDTH - 40, top + 20});
            button->set_focus_order(6 + static_cast<std::uint32_t>(mode));
            button->set_checked(mode == 0);
            button->set_visible(true);
            m_blending[mode] = button;
        }

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        add_ok_cancel(WIDTH, separator + 12, L"OK", RESULT_OK);
        DialogRows::add_help_link(&panel, get_form(), L"Overrides", HEIGHT, HELP_TOPIC);
    });
}

bool OverridesForm::execute(PVNLib::SettingsOverrides& record)
{
    const OverridesChoices shown = OverridesChoices::show(record);
    m_size->set_selected_index(shown.size);
    m_variation->set_selected_index(shown.variation);
    m_seamless->set_selected_index(shown.seamless);
    for (std::size_t mode = 0; mode < m_blending.size(); ++mode)
        m_blending[mode]->set_checked(shown.blending[mode]);
    if (show_modal() != RESULT_OK)
        return false;
    OverridesChoices chosen;
    chosen.size = m_size->get_selected_index();
    chosen.variation = m_variation->get_selected_index();
    chosen.seamless = m_seamless->get_selected_index();
    for (std::size_t mode = 0; mode < m_blending.size(); ++mode)
        chosen.blending[mode] = m_blending[mode]->is_checked();
    chosen.apply(record);
    return true;
}

} // namespace PVN
