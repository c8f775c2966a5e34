#include "Application/Panels/FilterEditRequestForm.h"

#include "Application/Dialogs/DialogLayout.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

FilterEditRequestForm::FilterEditRequestForm(Controls::Control* parent)
    : ModalForm(parent, WIDTH, HEIGHT, L"Filter Editor")
{
    build([this](Controls::Panel& panel) {
        const auto option = [&](double top, std::uint32_t focus_order) {
            auto* button = new Controls::RadioButton(&panel);
            button->set_bounds({20, top, WIDTH - 20, top + 20});
            button->set_focus_order(focus_order);
            button->double_click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &FilterEditRequestForm::on_option_double_click));
            button->set_visible(true);
            return button;
        };
        m_edit_option = option(16, 3);
        m_new_option = option(42, 4);
        m_new_option->set_text(L"Create a new filter");
        add_separator(HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM);
        // "Open Filter Editor" at the left of the row, "Cancel" at the right.
        const double top = HEIGHT - 12 - DialogLayout::BUTTON_HEIGHT;
        const double bottom = top + DialogLayout::BUTTON_HEIGHT;
        m_open_button = add_button(L"Open Filter Editor", {10, top, 150, bottom}, 1, RESULT_OK);
        get_form().set_default_button(m_open_button);
        m_cancel_button =
            add_button(L"Cancel", {WIDTH - 10 - DialogLayout::BUTTON_WIDTH, top, WIDTH - 10, bottom}, 2, RESULT_CANCEL);
    });
}

bool FilterEditRequestForm::execute(std::int32_t& mode)
{
    for (Controls::RadioButton* button : {m_new_option, m_edit_option})
    {
        button->set_checked(false);
        button->set_enabled(true);
    }
    if (mode < 1 || mode > 3)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid mode %i.", mode));
    m_edit_option->set_text(mode == 2 ? L"Edit this filter (a copy will be created)" : L"Edit this filter");
    if (mode == 3)
    {
        m_edit_option->set_enabled(false);
        m_new_option->set_checked(true);
    }
    else
        m_edit_option->set_checked(true);
    get_form().center(false);
    if (show_modal() != RESULT_OK)
        return false;
    if (m_new_option->is_checked())
        mode = 3;
    else if (!m_edit_option->is_checked())
        throw Zelk::StateError(L"Undetermined mode in filter edit request.");
    return true;
}

void FilterEditRequestForm::on_option_double_click(const Controls::MouseEventArgs& arguments)
{
    if (arguments.event.button == 1)
        close(RESULT_OK);
}

} // namespace PVN
