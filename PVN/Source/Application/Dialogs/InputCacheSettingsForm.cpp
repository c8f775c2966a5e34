/*
 * Builds a modal dialog of four lists over its own copy of an input cache property. The
 * constructor first creates the controls, then preset_lists fills them from the settings; execute
 * shows the dialog, and the Ok button runs write, which puts the chosen items into the copy. Which
 * item stands for which value is left to InputCacheSettingsChoices, so this code handles only
 * indexes.
 */
#include "Application/Dialogs/InputCacheSettingsForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/DialogRows.h"
#include "Application/Dialogs/InputCacheSettingsChoices.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

namespace PVN
{

InputCacheSettingsForm::InputCacheSettingsForm(Controls::Control* parent,
                                               const PVNLib::InputCacheSettingsProrperty& property)
    : ModalForm(parent, WIDTH, HEIGHT, L"Input Cache Settings"), m_property(property)
{
    build([&](Controls::Panel& panel) {
        const Controls::RowColumns columns{0, 171, 178, 347};
        // Makes one captioned row and returns its list. The rows start 24 apart and are 20 high,
        // which leaves 4 between them; the focus numbers follow the rows from top to bottom.
        const auto combo = [&](const wchar_t* caption, double top, std::uint32_t focus) {
            auto* box = new Controls::ComboBox(&panel, 1, 0);
            box->set_focus_order(focus);
            box->set_visible(true);
            // The list 20 high; its label 2 lower, ending 7 before it.
            Controls::Label* label = DialogRows::add_row(&panel, caption, *box, columns, top, 20);
            // Replaces the bounds add_row gave the label: for the row at 11 the label runs from 13
            // to 33.
            label->set_bounds({columns.label_left, top + 2, columns.label_right, top + 22});
            return box;
        };
        m_antialiasing = combo(L"Anti-Aliasing", 11, 3);
        m_coverage = combo(L"Anti-Aliasing Coverage", 35, 4);
        m_jitter = combo(L"Jittered Sampling", 59, 5);
        m_resolution = combo(L"Bitmap Cache Resolution", 83, 6);

        const double separator = HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM;
        add_separator(separator);
        add_ok_cancel(WIDTH, separator + 12, L"Ok", RESULT_OK, [this] { write(); });
        Controls::LinkLabel* help =
            DialogRows::add_help_link(&panel, get_form(), L"Input Cache Settings", HEIGHT, HELP_TOPIC);
        // Only the vertical place changes; the left and right edges that add_help_link worked out
        // are kept.
        const Controls::ControlRect link = help->get_bounds();
        help->set_bounds({link.left, HELP_TOP, link.right, HELP_TOP + 14});
    });
    // Must follow build, because preset_lists dereferences the list pointers that build assigns.
    preset_lists(property.get_settings());
}

void InputCacheSettingsForm::preset_lists(const PVNLib::InputCacheSettings& settings)
{
    const auto fill = [](Controls::ComboBox& box, const std::vector<std::wstring>& items, std::int32_t selected) {
        for (const std::wstring& item : items)
            box.add_item(item);
        // The selection comes after the items, since the index refers to an entry that has to be
        // in the list first.
        box.set_selected_index(selected);
    };
    fill(*m_resolution, InputCacheSettingsChoices::get_resolution_items(),
         InputCacheSettingsChoices::show_resolution(settings));
    fill(*m_antialiasing, InputCacheSettingsChoices::get_antialiasing_items(),
         InputCacheSettingsChoices::show_antialiasing(settings));
    fill(*m_coverage, InputCacheSettingsChoices::get_coverage_items(),
         InputCacheSettingsChoices::show_coverage(settings));
    // Kernel 1 throws here, and as this runs inside the constructor, no form comes into being for
    // such a property.
    InputCacheSettingsChoices::check_kernel(settings);
    fill(*m_jitter, InputCacheSettingsChoices::get_jitter_items(), InputCacheSettingsChoices::show_jitter(settings));
}

bool InputCacheSettingsForm::execute()
{
    get_form().center(false);
    // Any result other than RESULT_OK gives false, and the caller then has no new choice to take
    // from get_property.
    return show_modal() == RESULT_OK;
}

void InputCacheSettingsForm::write()
{
    // Each index is overwritten from its list, so the defaults of the choices do not reach the
    // property.
    InputCacheSettingsChoices chosen;
    chosen.antialiasing = m_antialiasing->get_selected_index();
    chosen.coverage = m_coverage->get_selected_index();
    chosen.jitter = m_jitter->get_selected_index();
    chosen.resolution = m_resolution->get_selected_index();
    m_property.set_settings(chosen.make_settings());
}

} // namespace PVN
