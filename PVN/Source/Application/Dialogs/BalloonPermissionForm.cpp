#include "Application/Dialogs/BalloonPermissionForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Options.h"

#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 359;
constexpr double HEIGHT = 104;
constexpr double SEPARATOR_TOP = 58;
// The choice list: a pop-up list.
constexpr std::int32_t COMBO_TYPE = 1;
constexpr std::uint32_t COMBO_STYLE = 0;
// Ask before each check: the list's first selection.
constexpr std::int32_t ASK_FIRST = 1;

} // namespace

BalloonPermissionForm::BalloonPermissionForm(Controls::Control* parent, ServicesHost& services)
    : ModalForm(parent, WIDTH, HEIGHT, get_product_name(), Controls::FORM_CLOSABLE, Client::form), m_services(services)
{
    build_on_form([this] {
        Controls::Form& form = get_form();
        m_question = new Controls::Label(&form);
        m_question->set_bounds({16, 16, 17, 30});
        m_question->set_auto_size(true);
        m_question->set_text(L"Check the Parvane server for updates?");
        m_question->set_visible(true);
        m_separator = DialogLayout::create_separator(&form, WIDTH, SEPARATOR_TOP);
        m_cancel = DialogLayout::create_button(&form, L"Cancel", {274, 70, 349, 94}, 2);
        m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &BalloonPermissionForm::on_cancel));
        m_ok = DialogLayout::create_button(&form, L"OK", {192, 70, 267, 94}, 1);
        m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &BalloonPermissionForm::on_ok));
        m_choice = new Controls::ComboBox(&form, COMBO_TYPE, COMBO_STYLE);
        m_choice->set_bounds({11, 71, 184, 95});
        for (const wchar_t* item : {L"Auto-check on startup", L"Always ask before checking", L"Don't check anymore"})
            m_choice->add_item(item);
        m_choice->set_selected_index(ASK_FIRST);
        m_choice->set_focus_order(3);
        m_choice->set_visible(true);
        form.set_default_button(m_ok);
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

void BalloonPermissionForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    close(RESULT_CANCEL);
}

void BalloonPermissionForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    // A value the options refuse leaves the form open with the options' error.
    m_services.get_options().set_library_check_type(static_cast<std::uint32_t>(m_choice->get_selected_index()));
    close(RESULT_OK);
}

} // namespace PVN
