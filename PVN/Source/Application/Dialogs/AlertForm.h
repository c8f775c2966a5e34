// The application's alert: the shared services' message box shown as a window of the control library. A
// caution or information mark, the title in bold, the message below it (scrolling when long) and the buttons
// of the request, the first at the right; Return presses the default button, Escape and the close box take
// the safest one (Cancel, else No, else the only button).
#pragma once

#include "PVNCommon/MessageBox.h"

#include "Controls/Form.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <memory>
#include <vector>

namespace Controls
{
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class PaintEventArgs;
class PushButton;
} // namespace Controls

namespace PVN
{

class MessageTextArea;

class AlertForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Built on the environment (which runs its modal run) over the parent window, or none.
    AlertForm(Zelk::OS::Environment& environment, Controls::Control* parent,
              const PVNCommon::MessageBoxRequest& request);
    ~AlertForm() override;
    void release() override;
    void dispose() override {}

    // Shows the alert modally; the index of the chosen button.
    std::size_t execute();
    // The button Escape and the close box choose.
    static std::size_t get_escape_button(const PVNCommon::MessageBoxRequest& request);

    Controls::Form& get_form() { return *m_form; }
    const std::vector<Controls::PushButton*>& get_buttons() const { return m_buttons; }

private:
    void on_button(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_paint_mark(const Controls::PaintEventArgs& arguments);

    PVNCommon::MessageBoxRequest m_request;
    std::unique_ptr<Controls::Form> m_form;
    std::unique_ptr<MessageTextArea> m_text;
    std::vector<Controls::PushButton*> m_buttons;
    std::size_t m_chosen = 0;
    bool m_answered = false;
};

} // namespace PVN
