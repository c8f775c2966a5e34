#include "Application/Dialogs/BalloonPermissionForm.h"

#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Options.h"

#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

namespace PVN
{

BalloonPermissionForm::BalloonPermissionForm(Controls::Control* parent)
    : ModalForm(parent, 359, 104, get_product_name())
{
    build([this](Controls::Panel& panel) {
        auto* question = new Controls::Label(&panel);
        question->set_auto_size(true);
        question->set_text(L"Check the Parvane server for updates?");
        question->set_bounds({16, 16, 17, 30});
        question->set_visible(true);
        add_separator(58);
        add_button(L"Cancel", {274, 70, 349, 94}, 2, RESULT_CANCEL);
        get_form().set_default_button(add_button(L"OK", {192, 70, 267, 94}, 1, 0, [this] {
            // A value the options refuse leaves the form open with the options' error.
            ServicesHost::get().get_options().set_library_check_type(
                static_cast<std::uint32_t>(m_choice->get_selected_index()));
            close(RESULT_OK);
        }));
        m_choice = new Controls::ComboBox(&panel, 1, 0);
        for (const wchar_t* item : {L"Auto-check on startup", L"Always ask before checking", L"Don't check anymore"})
            m_choice->add_item(item);
        m_choice->set_selected_index(1);
        m_choice->set_bounds({11, 71, 184, 95});
        m_choice->set_focus_order(3);
        m_choice->set_visible(true);
    });
}

bool BalloonPermissionForm::execute(std::int32_t& choice)
{
    get_form().center(false);
    m_choice->set_selected_index(choice);
    const std::int32_t result = show_modal();
    choice = m_choice->get_selected_index();
    return result == RESULT_OK;
}

} // namespace PVN
