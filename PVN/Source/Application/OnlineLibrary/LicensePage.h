// The wizard's page with the upload agreement: what the user grants for the uploaded filter. Next stays
// disabled until the accept box is checked, and every visit starts unaccepted.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class MessageEventArgs;
class Panel;
class ScriptBasedControl;
} // namespace Controls

namespace PVN
{

class LicensePage : public WizardPage
{
public:
    explicit LicensePage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override;
    void activate() override;
    void back() override;
    void next() override;

    Controls::CheckBox& get_accept_box() const { return *m_accept_box; }
    Controls::ScriptBasedControl& get_text() const { return *m_text; }

private:
    void on_accept_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_link_click(const Controls::MessageEventArgs& arguments);

    Controls::Panel* m_frame = nullptr;
    Controls::ScriptBasedControl* m_text = nullptr;
    Controls::CheckBox* m_accept_box = nullptr;
};

} // namespace PVN
