#include "Application/Dialogs/HelpForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

namespace PVN
{

namespace
{

constexpr double WIDTH = 393;
constexpr double HEIGHT = 127;

} // namespace

HelpForm::HelpForm(Controls::Control* parent, const std::wstring& address) : m_address(address)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(get_product_name());
        Controls::Panel* panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        auto* text = new Controls::ScriptBasedControl(panel);
        text->set_bounds({16, 16, 16 + 367, 16 + 64});
        text->set_background_blend(100);
        text->set_script(L"Help is not ready yet, but you can see the in-progress version of this help page on our "
                         L"website \u2013 click the Show Help button.");
        text->set_visible(true);
        DialogLayout::create_separator(panel, WIDTH, 81);
        Controls::PushButton* cancel = DialogLayout::create_button(panel, L"Cancel", {308, 93, 308 + 75, 93 + 24}, 2);
        cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &HelpForm::on_cancel));
        Controls::PushButton* show = DialogLayout::create_button(panel, L"Show Help", {204, 93, 204 + 97, 93 + 24}, 1);
        show->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &HelpForm::on_show_help));
        m_dont_show = new Controls::CheckBox(panel);
        m_dont_show->set_bounds({16, 97, 16 + 185, 97 + 17});
        m_dont_show->set_text(L"Don't show this message again");
        m_dont_show->set_focus_order(3);
        m_dont_show->set_visible(true);
        m_form->set_default_button(show);
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &HelpForm::on_key));
        m_form->m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &HelpForm::on_after_show));
        DialogLayout::finish_form(*m_form, WIDTH, HEIGHT);
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

HelpForm::~HelpForm()
{
    prepare_destruction();
}

void HelpForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

bool HelpForm::execute()
{
    return m_form->show_modal(Controls::SHOW_NORMAL) == ModalForm::RESULT_OK;
}

bool HelpForm::get_show_again() const
{
    return !m_dont_show->is_checked();
}

void HelpForm::on_show_help(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
    open_url(m_address, m_form->get_handle(), true);
}

void HelpForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void HelpForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void HelpForm::on_after_show(const Controls::ShowEventArgs&)
{
    // The focus starts where the focus order does: on Show Help.
    m_form->focus_next(nullptr, true);
}

bool show_help_prompt(Controls::Control* parent, const std::wstring& address)
{
    HelpForm form(parent, address);
    Zelk::ReleaseGuard guard(form);
    const bool shown = form.execute();
    const bool again = shown ? form.get_show_again() : true;
    guard.release();
    return again;
}

} // namespace PVN
