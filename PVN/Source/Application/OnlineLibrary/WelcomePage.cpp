#include "Application/OnlineLibrary/WelcomePage.h"

#include "Application/OnlineLibrary/CheckPage.h"
#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

WelcomePage::WelcomePage(FilterSubmitForm& form) : WizardPage(form)
{
    m_text = WizardPages::create_text(m_panel, 68, 62, 472, 222, 100);
    m_text->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &WelcomePage::on_link_click));
}

void WelcomePage::create()
{
    set_title(L"Welcome to Submit Wizard");
}

void WelcomePage::activate()
{
    m_form.set_back_enabled(false);
    const std::wstring guidelines =
        m_form.services().get_url_manager().get_tracked_url(UrlManager::SUBMISSION_GUIDELINES);
    std::wstring text = L"This wizard will help you submit your filter ";
    text += WizardPages::literal(WizardPages::filter_name(m_form));
    text += L" to the Filter Library. Before proceeding, please read our ";
    text += Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), WizardPages::literal(guidelines).c_str(),
                                  L"filter submission guidelines");
    text += L". Following them will increase the chances that your filter will be approved.";
    text += Controls::ScriptBasedControl::get_format(1);
    text += L"[\rb]\rTo begin the submit process, click Next.[\r/b]\r";
    m_text->set_script(text);
}

void WelcomePage::next()
{
    m_form.go_to_page(m_form.m_check_page);
}

void WelcomePage::on_link_click(const Controls::MessageEventArgs& arguments)
{
    WizardPages::open_link(m_form, arguments.message);
}

} // namespace PVN
