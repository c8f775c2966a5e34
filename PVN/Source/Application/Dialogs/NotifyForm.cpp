#include "Application/Dialogs/NotifyForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Services/HelpManager.h"
#include "Application/Startup/BuildInfo.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 371;
constexpr double HEIGHT = 134;
constexpr std::int32_t DISCRETE_FILTERS_TOPIC = 21;

} // namespace

NotifyForm::NotifyForm(Controls::Control* parent)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(L"");
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_text = new Controls::ScriptBasedControl(panel);
        m_text->set_bounds({16, 16, 16 + 342, 16 + 64});
        m_text->set_background_blend(100);
        m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyForm::on_link));
        m_text->set_visible(true);
        DialogLayout::create_separator(panel, WIDTH, 88);
        Controls::PushButton* ok = DialogLayout::create_button(panel, L"OK", {286, 100, 286 + 75, 100 + 24}, 1);
        ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyForm::on_ok));
        m_check_box = new Controls::CheckBox(panel);
        m_check_box->set_text(L"Don't show this message again");
        m_check_box->set_bounds({16, 104, 16 + 260, 104 + 17});
        m_check_box->set_focus_order(2);
        m_check_box->set_checked(true);
        m_check_box->set_visible(true);
        m_form->set_default_button(ok);
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyForm::on_key));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

NotifyForm::~NotifyForm()
{
    prepare_destruction();
}

void NotifyForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

bool NotifyForm::run(const std::wstring& message)
{
    m_form->set_text(get_product_name());
    m_text->set_script(message);
    m_form->center(false);
    m_check_box->set_checked(false);
    m_form->show_modal(Controls::SHOW_NORMAL);
    return !m_check_box->is_checked();
}

void NotifyForm::on_ok(Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(1);
}

void NotifyForm::on_key(Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(2);
}

void NotifyForm::on_link(Controls::MessageEventArgs&)
{
    LocalApplication::get_instance().get_help_manager().show_help(m_form.get(), DISCRETE_FILTERS_TOPIC, L"", L"");
}

} // namespace PVN
