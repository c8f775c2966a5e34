#include "Application/OnlineLibrary/LoginPage.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/FinishPage.h"
#include "Application/OnlineLibrary/LicensePage.h"
#include "Application/OnlineLibrary/LoginPageRules.h"
#include "Application/OnlineLibrary/NewUpdatePage.h"
#include "Application/OnlineLibrary/ProtectedStorage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/ApplicationResources.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Library/FilterStorage.h"

namespace PVN
{

namespace
{

constexpr std::uint32_t TEXT_LIMIT = 200;

void place(Controls::ChildControl* control, double left, double top, double width, double height)
{
    control->set_bounds({left, top, left + width, top + height});
    control->set_anchors(3);
    control->set_visible(true);
}

} // namespace

void LoginPage::create()
{
    set_title(L"Log in with your account of the Parvane web site");
    m_login_label = new Controls::Label(m_panel);
    m_login_label->set_text(L"Login");
    m_login_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    place(m_login_label, 78, 80, 50, 20);
    m_password_label = new Controls::Label(m_panel);
    m_password_label->set_text(L"Password");
    m_password_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
    place(m_password_label, 78, 105, 50, 20);

    m_login_edit = new Controls::Edit(m_panel);
    place(m_login_edit, 133, 74, 120, 21);
    m_login_edit->set_max_length(TEXT_LIMIT);
    m_login_edit->set_focus_order(m_form.next_tab_index());
    Controls::EditOptions secure;
    secure.secure = true;
    secure.single_line = true;
    m_password_edit = new Controls::Edit(m_panel, secure);
    place(m_password_edit, 133, 99, 120, 21);
    m_password_edit->set_max_length(TEXT_LIMIT);
    m_password_edit->set_focus_order(m_form.next_tab_index());
    m_remember_box = new Controls::CheckBox(m_panel);
    m_remember_box->set_text(L"Remember me on this computer");
    place(m_remember_box, 133, 126, 250, 20);
    m_remember_box->set_focus_order(m_form.next_tab_index());

    m_create_account_link = create_link(L"Create an account", 166, &LoginPage::on_create_account_click);
    m_manage_account_link = create_link(L"Manage your account", 186, &LoginPage::on_manage_account_click);
    m_forgot_password_link = create_link(L"Forgot your password?", 206, &LoginPage::on_forgot_password_click);
}

Controls::LinkLabel* LoginPage::create_link(const std::wstring& text, double top,
                                            void (LoginPage::*handler)(const Controls::ControlNotificationEventArgs&))
{
    auto* link = new Controls::LinkLabel(m_panel, Controls::LINK_UNDERLINE_ON_HOVER);
    link->set_auto_size(true);
    place(link, 133, top, 50, 14);
    link->set_text(text);
    link->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, handler));
    return link;
}

PVNLib::LibraryStructure& LoginPage::library_structure() const
{
    return m_form.resources().get_filter_storage_visual().get_filter_storage().get_library_structure();
}

std::wstring LoginPage::get_login() const
{
    return m_login_edit->get_text();
}

std::wstring LoginPage::get_password() const
{
    return m_password_edit->get_text();
}

void LoginPage::activate()
{
    if (!m_load_pending)
        return;
    std::wstring login;
    std::wstring password;
    if (is_keychain_available())
    {
        m_remember_box->set_checked(
            load_remembered_login(m_form.get_protected_storage(), library_structure(), login, password));
        m_remember_box->set_enabled(true);
    }
    else
    {
        m_remember_box->set_checked(false);
        m_remember_box->set_enabled(false);
    }
    m_login_edit->set_text(login);
    m_password_edit->set_text(password);
    m_load_pending = false;
}

bool LoginPage::is_keychain_available() const
{
    return m_form.get_protected_storage().is_available();
}

void LoginPage::back()
{
    m_form.go_to_page(m_form.m_license_page);
}

void LoginPage::next()
{
    const std::wstring login = get_login();
    const std::wstring password = get_password();
    Controls::Form& window = m_form.get_form();
    if (login.empty() || password.empty())
    {
        show_message_box(get_window_handle(&window), L"Please enter your login and password.", MESSAGE_BUTTONS_OK,
                         MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }
    apply_remember_choice(m_form.get_protected_storage(), library_structure(), m_remember_box->is_checked(), login,
                          password);

    std::int32_t connected = 0;
    {
        ConnectServerForm connection(&window, m_form.services(), m_form.resources());
        Zelk::ReleaseGuard guard(connection);
        connected = connection.connect();
        guard.release();
    }
    switch (connected)
    {
    case ConnectServerResults::CONNECTED:
    {
        std::int32_t authorized = 0;
        {
            ConnectServerForm connection(&window, m_form.services(), m_form.resources());
            Zelk::ReleaseGuard guard(connection);
            authorized = connection.authorize(login, password);
            guard.release();
        }
        if (authorized == ConnectServerResults::ACCEPTED)
            m_form.go_to_page(m_form.m_new_update_page);
        else if (authorized == ConnectServerResults::NOT_ALLOWED)
        {
            m_form.m_finish_page->show_result(FinishPage::SUBMISSIONS_CLOSED);
            m_form.go_to_page(m_form.m_finish_page);
        }
        break;
    }
    case ConnectServerResults::OFFLINE:
        m_form.finish();
        break;
    case ConnectServerResults::NEEDS_NEWER_PROGRAM:
        m_form.finish();
        ConnectServerForm::offer_update(window.get_parent(), m_form.services(), m_form.resources(), get_product_name(),
                                        L"To submit filters, you must have a newer version\nof Parvane. Update now?");
        break;
    default:
        break;
    }
}

void LoginPage::on_create_account_click(const Controls::ControlNotificationEventArgs&)
{
    WizardPages::open_link(m_form, m_form.services().get_url_manager().get_tracked_url(UrlManager::ACCOUNT_SIGN_UP));
}

void LoginPage::on_manage_account_click(const Controls::ControlNotificationEventArgs&)
{
    WizardPages::open_link(m_form, m_form.services().get_url_manager().get_tracked_url(UrlManager::ACCOUNT_MANAGEMENT));
}

void LoginPage::on_forgot_password_click(const Controls::ControlNotificationEventArgs&)
{
    WizardPages::open_link(m_form, m_form.services().get_url_manager().get_tracked_url(UrlManager::FORGOTTEN_PASSWORD));
}

} // namespace PVN
