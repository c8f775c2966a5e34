// A notice with "Don't show this message again": the text in the control library's mark-up (its link opens
// the help page on discrete filters), an OK button and the box. The caller keeps the answer.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <string>

namespace Controls
{
class CheckBox;
} // namespace Controls

namespace PVN
{

class HelpManager;

class NotifyForm : public ModalForm
{
public:
    NotifyForm(Controls::Control* parent, HelpManager& help);

    // Shows the notice; true when it is to be shown again (the box was left clear), whichever way it closed.
    bool run(const std::wstring& message);

    Controls::CheckBox& get_check_box() { return *m_check_box; }

private:
    HelpManager& m_help_manager;
    void on_link(const std::wstring& target);
    void on_ok(const Controls::ControlNotificationEventArgs& arguments);

    Controls::CheckBox* m_check_box = nullptr;
};

} // namespace PVN
