#include "Application/Dialogs/ModalForm.h"

#include "Application/Dialogs/DialogLayout.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

ModalForm::ModalForm(Controls::Control* parent, double width, double height, const std::wstring& title,
                     std::uint32_t style, Client client, DialogLayout::LanguageEdit language_edit)
    : m_width(width), m_height(height)
{
    m_form = DialogLayout::create_form(parent, title, width, height, style, language_edit);
    releasing_on_failure([&] {
        if (client == Client::panel)
            m_panel = DialogLayout::create_client_panel(*m_form, width, height);
        m_client = m_panel != nullptr ? static_cast<Controls::Control*>(m_panel) : m_form.get();
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ModalForm::on_key));
        m_form->m_after_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ModalForm::on_after_show));
    });
}

void ModalForm::on_after_show(const Controls::ShowEventArgs&)
{
    if (m_focus_first_field)
        focus_first_field();
}

void ModalForm::focus_first_field()
{
    DialogLayout::focus_first_field(*m_form);
}

ModalForm::~ModalForm()
{
    prepare_destruction();
}

void ModalForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

Controls::ScriptBasedControl& ModalForm::get_text()
{
    if (m_text == nullptr)
        throw Zelk::StateError(L"The dialog has no text.");
    return *m_text;
}

void ModalForm::build(const std::function<void(Controls::Panel& panel)>& controls, Centre centre)
{
    releasing_on_failure([&] {
        if (m_panel == nullptr)
            throw Zelk::StateError(L"The dialog has no client panel.");
        controls(*m_panel);
        if (centre == Centre::at_build)
            DialogLayout::finish_form(*m_form, m_width, m_height);
        else
            m_form->set_client_rect({0, 0, m_width, m_height});
    });
}

void ModalForm::build_on_form(const std::function<void()>& controls)
{
    releasing_on_failure([&] {
        controls();
        DialogLayout::finish_form(*m_form, m_width, m_height);
    });
}

Controls::ScriptBasedControl* ModalForm::add_text(const Controls::ControlRect& bounds,
                                                  std::function<void(const std::wstring& target)> on_link)
{
    m_text = new Controls::ScriptBasedControl(m_client);
    m_text->set_bounds(bounds);
    m_text->set_background_blend(100);
    m_on_link = std::move(on_link);
    m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ModalForm::on_link));
    m_text->set_visible(true);
    return m_text;
}

ModalForm::OkCancelButtons ModalForm::add_ok_cancel(double width, double top, const std::wstring& ok_caption,
                                                    std::int32_t ok_result, std::function<void()> on_ok)
{
    const double cancel_left = width - 10 - DialogLayout::BUTTON_WIDTH;
    const double ok_left = cancel_left - DialogLayout::BUTTON_STEP;
    const double bottom = top + DialogLayout::BUTTON_HEIGHT;
    OkCancelButtons buttons;
    buttons.ok = add_button(ok_caption, {ok_left, top, ok_left + DialogLayout::BUTTON_WIDTH, bottom}, 1, ok_result,
                            std::move(on_ok));
    m_form->set_default_button(buttons.ok);
    buttons.cancel =
        add_button(L"Cancel", {cancel_left, top, cancel_left + DialogLayout::BUTTON_WIDTH, bottom}, 2, RESULT_CANCEL);
    return buttons;
}

Controls::Bevel* ModalForm::add_separator(double top)
{
    return DialogLayout::create_separator(m_client, m_width, top);
}

Controls::PushButton* ModalForm::add_button(const std::wstring& caption, const Controls::ControlRect& bounds,
                                            std::uint32_t focus_order, std::int32_t result,
                                            std::function<void()> on_click)
{
    Controls::PushButton* button = DialogLayout::create_button(m_client, caption, bounds, focus_order);
    m_buttons.push_back({button, result, std::move(on_click)});
    button->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ModalForm::on_button));
    return button;
}

bool ModalForm::is_cancel_enabled() const
{
    bool has_cancel = false;
    for (const Button& button : m_buttons)
    {
        if (button.result != RESULT_CANCEL)
            continue;
        if (button.control->is_enabled())
            return true;
        has_cancel = true;
    }
    return !has_cancel;
}

void ModalForm::on_button(const Controls::ControlNotificationEventArgs& arguments)
{
    for (const Button& button : m_buttons)
    {
        if (button.control != arguments.sender)
            continue;
        if (button.on_click)
            button.on_click();
        if (button.result != 0)
            close(button.result);
        return;
    }
}

void ModalForm::on_link(const Controls::MessageEventArgs& arguments)
{
    if (m_on_link)
        m_on_link(arguments.message);
}

void ModalForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (!DialogLayout::is_plain_escape(arguments) || !is_cancel_enabled())
        return;
    if (m_on_escape)
        m_on_escape();
    else
        close(RESULT_CANCEL);
}

void ModalForm::releasing_on_failure(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

} // namespace PVN
