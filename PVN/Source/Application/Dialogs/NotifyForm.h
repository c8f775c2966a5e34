// A notice with "Don't show this message again": the text in the control library's mark-up (its link opens
// the help page on discrete filters), an OK button and the box. The caller keeps the answer.
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class NotifyForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    explicit NotifyForm(Controls::Control* parent);
    ~NotifyForm() override;
    void release() override;
    void dispose() override {}

    // Shows the notice; true when it is to be shown again (the box was left clear), whichever way it closed.
    bool run(const std::wstring& message);

    Controls::Form& get_form() { return *m_form; }
    Controls::CheckBox& get_check_box() { return *m_check_box; }
    Controls::ScriptBasedControl& get_text() { return *m_text; }

private:
    void on_ok(Controls::ControlNotificationEventArgs& arguments);
    void on_key(Controls::KeyboardEventArgs& arguments);
    void on_link(Controls::MessageEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::CheckBox* m_check_box = nullptr;
};

} // namespace PVN
