// What the main window's first show tells and asks on its own: the note about the default source image, the
// library check (a silent handshake, or a question and then the check under connection windows) and the
// question whether to send the usage statistics, each question at most once a day; and the answers of the
// silent handshake and of the update checks as they arrive.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Browser/Logic/StartupQuestions.h"
#include "Application/Dialogs/BalloonPermissionForm.h"
#include "Application/Dialogs/UsageStatsPermissionForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/ServicesHost.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

constexpr const wchar_t* STARTER_NOTICE = L"EmptyStarterFiltersMessageID";

StartupQuestions::Statistics statistics_of(const PVNLib::LibraryStructure& structure)
{
    StartupQuestions::Statistics statistics;
    statistics.download_count = structure.get_download_filter_count();
    statistics.first_download_day = structure.get_download_filter_first_day();
    statistics.last_check_question_day = structure.get_last_balloon_permission_form_displayed_day();
    statistics.last_usage_question_day = structure.get_last_usage_permission_form_displayed_day();
    return statistics;
}

} // namespace

void FilterBrowserForm::run_start_checks(std::uint32_t today)
{
    ServicesHost& services = m_services;
    PVNCommon::Preferences& preferences = services.get_preferences();
    NotifyManager* notices = m_notices.active_notices();
    const bool starter_notice = notices != nullptr && notices->has_message(STARTER_NOTICE);

    // The note about the program's own source image, until the user has opened three images, seven times at most.
    if (m_standalone && !starter_notice && preferences.can_show_new_open_images_tip() &&
        preferences.get_new_open_images_count() <= 2 && m_documents.active != nullptr &&
        m_documents.active->get_data_exchange() != nullptr)
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        m_documents.active->get_data_exchange()->get_working_image_size(width, height);
        m_notices.add_notice(NoticeTexts::default_image(width, height));
        preferences.count_new_open_images_tip();
    }

    PVNCommon::Options& options = services.get_options();
    PVNLib::DownloadStorage& client = m_visual->get_download_storage();
    PVNLib::LibraryStructure& structure = m_visual->get_filter_storage().get_library_structure();
    const StartupQuestions::Statistics statistics = statistics_of(structure);
    if (options.get_library_check_type() == 0)
        client.handshake(true);
    else if (options.get_library_check_type() == 1 && StartupQuestions::ask_library_check(statistics, today))
    {
        structure.set_last_balloon_permission_form_displayed_day(today);
        std::int32_t choice = 1;
        bool confirmed = false;
        {
            BalloonPermissionForm form(m_form.get(), m_services);
            Zelk::ReleaseGuard guard(form);
            confirmed = form.execute(choice);
        }
        if (confirmed && choice != 1)
            structure.set_last_balloon_permission_form_displayed_day(0);
        if (confirmed && choice != 2)
        {
            m_notices.report_no_updates = true;
            if (m_notices.online_library != nullptr)
                m_notices.online_library->check_library_updates(m_form.get());
        }
    }

    if (options.get_usage_stats_sending_type() == 1 &&
        StartupQuestions::ask_usage_statistics(statistics, today, client.is_usage_stats_due()))
    {
        structure.set_last_usage_permission_form_displayed_day(today);
        std::uint32_t mode = 1;
        bool confirmed = false;
        {
            UsageStatsPermissionForm form(m_form.get(), m_services);
            Zelk::ReleaseGuard guard(form);
            confirmed = form.run(mode);
        }
        if (confirmed && mode == 2)
            structure.set_last_usage_permission_form_displayed_day(0);
        else if (confirmed)
        {
            if (m_notices.online_library != nullptr && m_notices.online_library->send_usage_statistics(m_form.get()))
            {
                NotifyManager* shown = m_notices.active_notices();
                if (shown == nullptr || !shown->has_message(STARTER_NOTICE))
                    m_notices.add_notice(NoticeTexts::usage_statistics_sent());
            }
            if (mode == 0)
                structure.set_last_usage_permission_form_displayed_day(0);
        }
    }
}

bool FilterBrowserForm::on_handshake(Zelk::OS::Environment&, const PVNLib::HandshakeEvent& event)
{
    ++m_handled_events;
    // Only the start's own silent handshake; the connection windows take theirs.
    if (event.m_silent == 0)
        return true;
    run_reporting_failure(*m_form, [&] {
        if (event.m_result.m_status == PVNLib::DownloadResult::STATUS_OK)
            m_visual->get_download_storage().check_filter_updates(true);
        else if (event.m_result.m_status == PVNLib::DownloadResult::STATUS_ERROR && event.m_version_mismatch &&
                 PVNLib::get_application_version() < event.m_service_version)
        {
            // Only a newer service announces a newer program; an older one is merely out of reach.
            NotifyManager* notices = m_notices.active_notices();
            if (notices == nullptr || !notices->has_message(STARTER_NOTICE))
                m_notices.add_notice(NoticeTexts::program_update_available());
        }
    });
    return true;
}

void BrowserTreeArea::report_refresh_problem()
{
    PVNLib::Version required;
    const std::int32_t problem = m_window.get_visual().get_filter_storage().get_problem(required);
    m_notices.add_notice(NoticeTexts::load_problem(problem));
}

bool FilterBrowserForm::on_check_updates_ready(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event)
{
    ++m_handled_events;
    if (m_notices.update_check_handled)
        return true;
    m_notices.update_check_handled = true;
    if (event.m_silent != 0)
        return true;
    NotifyManager* notices = m_notices.active_notices();
    if ((notices != nullptr && notices->has_message(STARTER_NOTICE)) ||
        event.m_result.m_status != PVNLib::DownloadResult::STATUS_OK)
        return true;
    run_reporting_failure(*m_form, [&] {
        switch (event.m_code)
        {
        case PVNLib::CheckUpdatesReadyEvent::CODE_REVISION_CHANGED:
        case PVNLib::CheckUpdatesReadyEvent::CODE_FILTER_WITHDRAWN:
            m_notices.add_notice(NoticeTexts::library_changed(event.m_code));
            break;
        case PVNLib::CheckUpdatesReadyEvent::CODE_OFFERS_READY:
        {
            std::uint32_t in_library = 0, updates = 0;
            m_visual->get_download_storage().count_unseen(in_library, updates);
            if (updates > 0)
                m_notices.add_notice(NoticeTexts::filter_updates_available(updates));
            else if (m_notices.report_no_updates)
            {
                m_notices.add_notice(NoticeTexts::no_updates_found());
                m_notices.report_no_updates = false;
            }
            break;
        }
        default:
            break;
        }
    });
    return true;
}

} // namespace PVN
