#include "Application/OnlineLibrary/CheckPage.h"

#include "Application/OnlineLibrary/FilterSubmitForm.h"
#include "Application/OnlineLibrary/LicensePage.h"
#include "Application/OnlineLibrary/WizardPages.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Form.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Online/SubmissionProblems.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr std::int32_t HELP_TOPIC_FIXING_PROBLEMS = 13;

} // namespace

void CheckPage::create()
{
    set_title(L"Problems found!");
    m_list_panel = new Controls::Panel(m_panel, Controls::PANEL_SOFT_FRAME);
    m_list_panel->set_bounds({78, 60, 432, 178});
    m_list_panel->set_anchors(15);
    m_list_panel->set_visible(true);
    m_problem_list = new Controls::ListBox(m_list_panel, 0, false);
    m_problem_list->set_bounds(m_list_panel->get_client_rect());
    m_problem_list->set_anchors(15);
    m_problem_list->model().set_show_selection(false);
    m_problem_list->set_visible(true);
    m_notice = WizardPages::create_text(m_panel, 68, 188, 442, 238, 100);
    m_notice->set_anchors(13);
    m_notice->set_script(
        std::wstring(L"Unfortunately, we cannot accept this filter because of the above problems. "
                     L"Click Finish to close the Wizard, fix these problems and resubmit the "
                     L"filter. ") +
        Zelk::Strings::format(Controls::ScriptBasedControl::get_format(5), L"", L"Help: Fixing Filter Problems."));
    m_notice->message_event.set_handler(Zelk::Events::make_invoke_adapter(this, &CheckPage::on_help_link_click));
}

void CheckPage::activate()
{
    const std::vector<std::int32_t>& problems = m_form.get_problems();
    if (problems.empty())
    {
        m_form.go_to_page(m_form.m_license_page);
        return;
    }
    m_problem_list->model().clear();
    for (const std::int32_t problem : problems)
        m_problem_list->add_item(PVNLib::get_submission_problem_text(static_cast<PVNLib::SubmissionProblem>(problem)));
    m_form.set_back_enabled(false);
    m_form.set_finish_mode(true);
    m_form.set_cancel_enabled(false);
}

void CheckPage::back()
{
    throw Zelk::LogicError(L"Unexpected backing on check page screen.");
}

void CheckPage::next()
{
    throw Zelk::LogicError(L"Unexpected nexting on check page screen.");
}

void CheckPage::on_help_link_click(const Controls::MessageEventArgs&)
{
    m_form.services().get_help_manager().show_help(&m_form.get_form(), HELP_TOPIC_FIXING_PROBLEMS, L"", L"");
}

} // namespace PVN
