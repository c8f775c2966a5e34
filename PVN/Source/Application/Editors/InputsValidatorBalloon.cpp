#include "Application/Editors/InputsValidatorBalloon.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Editors/InputsValidatorBalloonControl.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/Widgets/ActiveImage.h"


namespace PVN
{

InputsValidatorBalloon::InputsValidatorBalloon(Controls::Control* parent, ServicesHost& services)
{
    m_form = std::make_unique<Controls::Form>(&services.get_environment(), Controls::FORM_NO_TITLE, parent);
    try
    {
        m_form->set_font({Controls::get_default_font_name(), 14});
        m_form->set_text(get_product_name());
        m_control = new InputsValidatorBalloonControl(m_form.get(), services);
        m_control->get_cross().click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &InputsValidatorBalloon::on_close));
        m_control->set_visible(true);
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &InputsValidatorBalloon::on_key));
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

InputsValidatorBalloon::~InputsValidatorBalloon()
{
    prepare_destruction();
}

void InputsValidatorBalloon::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

bool InputsValidatorBalloon::is_visible() const
{
    return m_form->is_visible();
}

void InputsValidatorBalloon::show(const Zelk::NativePoint& anchor, const std::wstring& text)
{
    m_control->set_text(text);
    move_to(anchor);
    // Shown already: the modal run under way keeps it; otherwise the run returns when the balloon is closed.
    if (m_form->is_visible())
        m_form->bring_to_front();
    else
        m_form->show_modal(Controls::SHOW_NORMAL);
}

void InputsValidatorBalloon::move_to(const Zelk::NativePoint& anchor)
{
    const Controls::ControlRect client = m_form->get_client_rect();
    const double left = anchor.x - InputsValidatorBalloonControl::BEAK_X;
    m_form->set_client_rect({left, anchor.y, left + client.width(), anchor.y + client.height()});
}

void InputsValidatorBalloon::hide()
{
    if (m_form->is_visible())
        m_form->set_modal_result(Controls::MODAL_RESULT_CANCEL);
}

void InputsValidatorBalloon::on_close(const Controls::ControlNotificationEventArgs&)
{
    hide();
}

void InputsValidatorBalloon::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        hide();
}

} // namespace PVN
