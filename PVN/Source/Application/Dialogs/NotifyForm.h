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

class NotifyForm : public ModalForm
{
public:
    explicit NotifyForm(Controls::Control* parent);

    // Shows the notice; true when it is to be shown again (the box was left clear), whichever way it closed.
    bool run(const std::wstring& message);

    Controls::CheckBox& get_check_box() { return *m_check_box; }

private:
    void on_link(const std::wstring& target);
    void on_ok(const Controls::ControlNotificationEventArgs& arguments);

    Controls::CheckBox* m_check_box = nullptr;
};

} // namespace PVN
