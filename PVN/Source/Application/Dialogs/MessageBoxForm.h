// The application's own question box, for decisions whose buttons carry verbs (Overwrite, Delete, Save and
// Don't Save, Continue, Import) or whose message needs a help link: a fixed-size window with the message (which
// scrolls inside its area when long), a separator, the kind's buttons and an optional help link. It answers a
// result code of MessageBoxKinds; closing the window answers 2.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Controls
{
class Bevel;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class LinkLabel;
class Panel;
class PushButton;
} // namespace Controls

namespace PVN
{

class MessageTextArea;

class MessageBoxForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    static constexpr double WIDTH = 406;
    static constexpr double HEIGHT = 126;

    // A kind outside 0 to 7 builds no button: only closing the window ends its run.
    MessageBoxForm(Controls::Control* parent, std::int32_t kind);
    ~MessageBoxForm() override;
    void release() override;
    void dispose() override {}

    std::int32_t execute(const std::wstring& message);
    // With a help link under the message that opens the topic.
    std::int32_t execute(const std::wstring& message, const std::wstring& link_text, std::int32_t help_topic);

    Controls::Form& get_form() { return *m_form; }
    Controls::PushButton* get_accept_button() const { return m_accept_button; }
    Controls::PushButton* get_cancel_button() const { return m_cancel_button; }
    Controls::PushButton* get_dont_save_button() const { return m_dont_save_button; }
    Controls::LinkLabel* get_help_link() const { return m_help_link; }
    MessageTextArea& get_message_area() { return *m_message_label; }

private:
    void on_accept(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_dont_save(const Controls::ControlNotificationEventArgs& arguments);
    void on_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void cancel();
    // The answer of a session's scripted responder, when one drives the program.
    bool answer_from_session(const std::wstring& message, std::int32_t& code) const;

    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_panel = nullptr;
    Controls::PushButton* m_accept_button = nullptr;
    Controls::PushButton* m_cancel_button = nullptr;
    Controls::PushButton* m_dont_save_button = nullptr;
    Controls::Bevel* m_separator = nullptr;
    std::unique_ptr<MessageTextArea> m_message_label;
    Controls::LinkLabel* m_help_link = nullptr;
    std::int32_t m_kind;
    std::int32_t m_result = 2;
    std::int32_t m_help_topic = 0;
};

// Builds a box of the kind, runs it with the message and answers its code.
std::int32_t run_message_box_form(Controls::Control* parent, const std::wstring& message, std::int32_t kind);

} // namespace PVN
