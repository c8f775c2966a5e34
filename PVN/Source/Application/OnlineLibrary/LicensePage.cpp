#include "Application/OnlineLibrary/LicensePage.h"

#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/LoginPage.h"
#include "Application/OnlineLibrary/WelcomePage.h"
#include "Application/OnlineLibrary/UploadAgreement.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

void LicensePage::create()
{
    set_title(L"Parvane\u2122 Upload License Agreement");
    m_frame = new Controls::Panel(m_panel, Controls::PANEL_SOFT_FRAME);
    m_frame->set_bounds({78, 60, 432, 228});
    m_frame->set_visible(true);
    const Controls::ControlRect inside = m_frame->get_client_rect();
    m_text = WizardPages::create_text(m_frame, inside.left, inside.top, inside.right, inside.bottom, 0);
    m_text->set_anchors(15);
    m_text->set_margins(8, 4, 8, 10);
    m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &LicensePage::on_link_click));
    m_accept_box = new Controls::CheckBox(m_panel);
    m_accept_box->set_bounds({78, 235, 451, 255});
    m_accept_box->set_anchors(15);
    m_accept_box->set_text(L"I accept this agreement  ");
    m_accept_box->set_focus_order(m_form.next_tab_index());
    m_accept_box->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &LicensePage::on_accept_click));
    m_accept_box->set_visible(true);
}

void LicensePage::on_first_show()
{
    const UrlManager& urls = m_form.services().get_url_manager();
    AgreementLinks links;
    links.site = urls.get_tracked_url(UrlManager::HOME_PAGE);
    links.site_text = urls.get_url(UrlManager::HOME_PAGE, true);
    links.contact = urls.get_tracked_url(UrlManager::CONTACT);
    links.contact_text = urls.get_url(UrlManager::CONTACT, true);
    links.privacy = urls.get_tracked_url(UrlManager::PRIVACY_POLICY);
    links.privacy_text = urls.get_url(UrlManager::PRIVACY_POLICY, true);
    m_text->set_script(compose_upload_agreement(links));
}

void LicensePage::activate()
{
    m_accept_box->set_checked(false);
    m_form.set_next_enabled(false);
}

void LicensePage::on_accept_click(const Controls::ControlNotificationEventArgs&)
{
    m_form.set_next_enabled(m_accept_box->is_checked());
}

void LicensePage::back()
{
    m_form.go_to_page(m_form.m_welcome_page);
}

void LicensePage::next()
{
    m_form.go_to_page(m_form.m_login_page);
}

void LicensePage::on_link_click(const Controls::MessageEventArgs& arguments)
{
    WizardPages::open_link(m_form, arguments.message);
}

} // namespace PVN
