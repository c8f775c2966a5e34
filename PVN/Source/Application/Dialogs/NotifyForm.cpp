#include "Application/Dialogs/NotifyForm.h"

#include "Application/Services/HelpManager.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include <functional>

namespace PVN
{

namespace
{

constexpr std::int32_t DISCRETE_FILTERS_TOPIC = 21;

} // namespace

NotifyForm::NotifyForm(Controls::Control* parent, HelpManager& help)
    : ModalForm(parent, 371, 134, L""), m_help_manager(help)
{
    build([this](Controls::Panel& panel) {
        add_text({16, 16, 16 + 342, 16 + 64}, std::bind_front(&NotifyForm::on_link, this));
        add_separator(88);
        Controls::PushButton* ok = add_button(L"OK", {286, 100, 286 + 75, 100 + 24}, 1, RESULT_OK);
        ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyForm::on_ok));
        get_form().set_default_button(ok);
        m_check_box = new Controls::CheckBox(&panel);
        m_check_box->set_text(L"Don't show this message again");
        m_check_box->set_bounds({16, 104, 16 + 260, 104 + 17});
        m_check_box->set_focus_order(2);
        m_check_box->set_checked(true);
        m_check_box->set_visible(true);
    });
}

void NotifyForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    close(RESULT_OK);
}

void NotifyForm::on_link(const std::wstring&)
{
    // Whichever link was clicked: the notices link to the help page on discrete filters.
    m_help_manager.show_help(&get_form(), DISCRETE_FILTERS_TOPIC, L"", L"");
}

bool NotifyForm::run(const std::wstring& message)
{
    get_form().set_text(get_product_name());
    get_text().set_script(message);
    get_form().center(false);
    m_check_box->set_checked(false);
    show_modal();
    return !m_check_box->is_checked();
}

} // namespace PVN
