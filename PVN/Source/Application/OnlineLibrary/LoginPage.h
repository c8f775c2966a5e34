// The wizard's login page: the library account, optionally remembered on this computer (protected, never in
// the clear), the connection and the authorisation for submitting.
#pragma once

#include "Application/OnlineLibrary/WizardPage.h"

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class Edit;
class Label;
class LinkLabel;
} // namespace Controls

namespace PVNLib
{
class LibraryStructure;
}

namespace PVN
{

class LoginPage : public WizardPage
{
public:
    explicit LoginPage(FilterSubmitForm& form) : WizardPage(form) {}

    void create() override;
    void on_first_show() override { m_load_pending = true; }
    void activate() override;
    void back() override;
    void next() override;

    Controls::Edit& get_login_edit() const { return *m_login_edit; }
    Controls::Edit& get_password_edit() const { return *m_password_edit; }
    Controls::CheckBox& get_remember_box() const { return *m_remember_box; }
    // The account as typed, for the later requests of the run.
    std::wstring get_login() const;
    std::wstring get_password() const;
    // Whether logins can be remembered here (the form's protected storage works).
    bool is_keychain_available() const;

private:
    PVNLib::LibraryStructure& library_structure() const;
    Controls::LinkLabel* create_link(const std::wstring& text, double top,
                                     void (LoginPage::*handler)(const Controls::ControlNotificationEventArgs&));
    void on_create_account_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_manage_account_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_forgot_password_click(const Controls::ControlNotificationEventArgs& arguments);

    Controls::Label* m_login_label = nullptr;
    Controls::Label* m_password_label = nullptr;
    Controls::Edit* m_login_edit = nullptr;
    Controls::Edit* m_password_edit = nullptr;
    Controls::CheckBox* m_remember_box = nullptr;
    Controls::LinkLabel* m_create_account_link = nullptr;
    Controls::LinkLabel* m_manage_account_link = nullptr;
    Controls::LinkLabel* m_forgot_password_link = nullptr;
    bool m_load_pending = true;
};

} // namespace PVN
