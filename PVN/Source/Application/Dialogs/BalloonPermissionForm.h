// Asks whether the program may ask its server for updates, and how from now on: the option
// LibraryCheckType (0 check at start, 1 ask first, 2 never), written on OK only.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include <cstdint>

namespace Controls
{
class Bevel;
class ComboBox;
class ControlNotificationEventArgs;
class Label;
class PushButton;
} // namespace Controls

namespace PVN
{

class ServicesHost;

class BalloonPermissionForm : public ModalForm
{
public:
    // The services (options) stay the caller's and outlive the window.
    BalloonPermissionForm(Controls::Control* parent, ServicesHost& services);

    // Shows the question with the choice selected; the choice in the list comes back whatever the answer
    // (a LibraryCheckType value); true for OK.
    bool execute(std::int32_t& choice);

    Controls::ComboBox& get_choice_combo() { return *m_choice; }

private:
    // Cancel closes the form; OK stores the chosen value in the options, then closes the form.
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_ok(const Controls::ControlNotificationEventArgs& arguments);

    ServicesHost& m_services;
    Controls::Label* m_question = nullptr;
    Controls::ComboBox* m_choice = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::Bevel* m_separator = nullptr;
};

} // namespace PVN
