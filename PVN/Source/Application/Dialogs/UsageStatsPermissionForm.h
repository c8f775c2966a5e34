// Asks whether the usage stats package may be sent, with links to the pages that explain it, and lets the
// user choose how it is sent from now on (the option UsageStatsSendingType, written on OK).
#pragma once

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>

namespace Controls
{
class ComboBox;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class MessageEventArgs;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class UsageStatsPermissionForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    explicit UsageStatsPermissionForm(Controls::Control* parent);
    ~UsageStatsPermissionForm() override;
    void release() override;
    void dispose() override {}

    // Shows the question with the mode selected; the mode chosen comes back whatever the answer; true for OK.
    bool run(std::uint32_t& mode);

    Controls::Form& get_form() { return *m_form; }
    Controls::ComboBox& get_mode_combo() { return *m_mode; }
    Controls::ScriptBasedControl& get_text() { return *m_text; }

private:
    void on_ok(Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(Controls::ControlNotificationEventArgs& arguments);
    void on_key(Controls::KeyboardEventArgs& arguments);
    void on_link(Controls::MessageEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::ComboBox* m_mode = nullptr;
};

} // namespace PVN
