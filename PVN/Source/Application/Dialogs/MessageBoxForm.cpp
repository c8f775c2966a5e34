#include "Application/Dialogs/MessageBoxForm.h"

#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Dialogs/MessageTextArea.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_UI/SessionResponder.h"

#include <vector>

namespace PVN
{

namespace
{

constexpr double ROW_TOP = MessageBoxForm::HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM + 12;
constexpr double RIGHT_BUTTON = MessageBoxForm::WIDTH - 10 - DialogLayout::BUTTON_WIDTH;
constexpr double NEXT_BUTTON = RIGHT_BUTTON - DialogLayout::BUTTON_STEP;

Controls::ControlRect button_at(double left, double width = DialogLayout::BUTTON_WIDTH)
{
    return {left, ROW_TOP, left + width, ROW_TOP + DialogLayout::BUTTON_HEIGHT};
}

} // namespace

MessageBoxForm::MessageBoxForm(Controls::Control* parent, std::int32_t kind) : m_kind(kind)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT);
    try
    {
        m_form->set_text(L"");
        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &MessageBoxForm::on_key_down));
        m_panel = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);
        m_separator = DialogLayout::create_separator(m_panel, WIDTH, HEIGHT - DialogLayout::SEPARATOR_FROM_BOTTOM);
        m_help_link = new Controls::LinkLabel(m_panel, Controls::LINK_UNDERLINE_ON_HOVER);

        if (MessageBoxKinds::is_valid(kind))
        {
            const bool single = MessageBoxKinds::get_negative_caption(kind) == nullptr;
            m_accept_button = DialogLayout::create_button(m_panel, MessageBoxKinds::get_affirmative_caption(kind),
                                                          button_at(single ? RIGHT_BUTTON : NEXT_BUTTON), 1);
            m_accept_button->click_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &MessageBoxForm::on_accept));
            if (!single)
            {
                m_cancel_button = DialogLayout::create_button(m_panel, MessageBoxKinds::get_negative_caption(kind),
                                                              button_at(RIGHT_BUTTON), 2);
                m_cancel_button->click_event.set_handler(
                    Zelk::Events::make_invoke_adapter(this, &MessageBoxForm::on_cancel));
            }
            if (MessageBoxKinds::has_dont_save(kind))
            {
                m_dont_save_button = DialogLayout::create_button(m_panel, L"Don't Save",
                                                                 button_at(16, DialogLayout::BUTTON_WIDTH * 1.5), 3);
                m_dont_save_button->click_event.set_handler(
                    Zelk::Events::make_invoke_adapter(this, &MessageBoxForm::on_dont_save));
            }
        }
        m_help_link->set_visible(!MessageBoxKinds::has_dont_save(kind));

        m_message_label = std::make_unique<MessageTextArea>(m_panel, Controls::ControlRect{16, 16, 16 + 352, 16 + 55});
        m_help_link->set_auto_size(true);
        m_help_link->set_bounds({16, ROW_TOP + 6, 16 + 200, ROW_TOP + 6 + 14});
        m_help_link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &MessageBoxForm::on_help));
        if (m_accept_button != nullptr)
            m_form->set_default_button(m_accept_button);
        m_form->set_client_rect({0, 0, WIDTH, HEIGHT});
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

MessageBoxForm::~MessageBoxForm()
{
    prepare_destruction();
}

void MessageBoxForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

std::int32_t MessageBoxForm::execute(const std::wstring& message)
{
    m_form->set_text(get_product_name());
    m_message_label->set_text(message);
    std::int32_t code = 2;
    if (answer_from_session(message, code))
        return code;
    m_form->center(false);
    return m_form->show_modal(Controls::SHOW_NORMAL) == ModalForm::RESULT_OK ? m_result : 2;
}

std::int32_t MessageBoxForm::execute(const std::wstring& message, const std::wstring& link_text,
                                     std::int32_t help_topic)
{
    m_help_link->set_text(link_text);
    m_help_topic = help_topic;
    return execute(message);
}

bool MessageBoxForm::answer_from_session(const std::wstring& message, std::int32_t& code) const
{
    Zelk::SessionResponder* responder = Zelk::SessionResponder::instance();
    if (responder == nullptr)
        return false;
    std::vector<std::wstring> captions;
    std::vector<std::int32_t> codes;
    if (MessageBoxKinds::is_valid(m_kind))
    {
        captions.push_back(MessageBoxKinds::get_affirmative_caption(m_kind));
        codes.push_back(MessageBoxKinds::get_affirmative_code(m_kind));
        if (const wchar_t* negative = MessageBoxKinds::get_negative_caption(m_kind))
        {
            captions.push_back(negative);
            codes.push_back(MessageBoxKinds::get_negative_code(m_kind));
        }
        if (MessageBoxKinds::has_dont_save(m_kind))
        {
            captions.push_back(L"Don't Save");
            codes.push_back(MessageBoxKinds::RESULT_DONT_SAVE);
        }
    }
    const std::size_t chosen = responder->answer_message(message, captions, 0);
    code = chosen < codes.size() ? codes[chosen] : 2;
    return true;
}

void MessageBoxForm::on_accept(const Controls::ControlNotificationEventArgs&)
{
    if (MessageBoxKinds::is_valid(m_kind))
        m_result = MessageBoxKinds::get_affirmative_code(m_kind);
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void MessageBoxForm::cancel()
{
    if (!MessageBoxKinds::is_valid(m_kind))
        return;
    m_result = MessageBoxKinds::get_negative_code(m_kind);
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void MessageBoxForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    cancel();
}

void MessageBoxForm::on_dont_save(const Controls::ControlNotificationEventArgs&)
{
    if (MessageBoxKinds::has_dont_save(m_kind))
        m_result = MessageBoxKinds::RESULT_DONT_SAVE;
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void MessageBoxForm::on_key_down(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        cancel();
}

void MessageBoxForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    ServicesHost::get().get_help_manager().show_help(m_form.get(), m_help_topic, L"", L"");
}

std::int32_t run_message_box_form(Controls::Control* parent, const std::wstring& message, std::int32_t kind)
{
    MessageBoxForm box(parent, kind);
    Zelk::ReleaseGuard guard(box);
    const std::int32_t code = box.execute(message);
    guard.release();
    return code;
}

} // namespace PVN
