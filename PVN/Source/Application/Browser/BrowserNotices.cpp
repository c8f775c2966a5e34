// The main window's notices: a click on a link of a notice, the web pages of the Help menu, HDRI Import, and the
// hand-over to the online library's windows when they are given.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Services/BrowserApplication.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/NoticeLinks.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Dialogs/HDRIImportForm.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Options/OptionsForm.h"
#include "Application/Panels/FilterControlsParts.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

void FilterBrowserForm::set_online_library(BrowserOnlineLibrary* library)
{
    m_notices.online_library = library;
    m_notices.offer_library_windows();
    // The menu items that lead to the library follow at once, not at the next change of the selection.
    update_commands();
}

void FilterBrowserForm::set_url_opener(std::function<bool(const std::wstring&)> opener)
{
    m_notices.url_opener = std::move(opener);
}

bool FilterBrowserForm::open_web_address(const std::wstring& address)
{
    // Only web pages leave the program this way: an address that the site's host preference or a message turned
    // into a file, a mail or a program argument is logged and dropped.
    if (!NoticeLinks::is_web_address(address))
    {
        Zelk::Kernel::log_message(format(L"Not opened: '%ls' is not a web address.\n", address.c_str()));
        return false;
    }
    if (m_notices.url_opener)
        return m_notices.url_opener(address);
    return open_url(address, m_form->get_handle(), false);
}

bool FilterBrowserForm::open_web_page(std::int32_t page_type)
{
    return open_web_address(m_services.get_url_manager().get_tracked_url(page_type));
}

NotifyManager* BrowserNoticesArea::active_notices() const
{
    DocumentView* view = m_tabs.active_view();
    auto* notices = view != nullptr ? dynamic_cast<NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    return notices != nullptr ? &notices->get_strip() : nullptr;
}

void BrowserNoticesArea::add_notice(const NoticeTexts::Notice& notice)
{
    if (notice.text.empty())
        return;
    if (NotifyManager* notices = active_notices())
        notices->add_message(notice.text, notice.id, notice.timeout);
}

void BrowserNoticesArea::on_notice_link(const Controls::MessageEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_links.on_link_clicked(arguments.message); });
}

void FilterBrowserForm::on_link_clicked(const std::wstring& id)
{
    using Action = NoticeLinks::Action;
    const NoticeLinks::Link link = NoticeLinks::parse(id);
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    switch (link.action)
    {
    case Action::ScriptsOptions:
        show_options(OptionsForm::PAGE_SCRIPTS);
        break;
    case Action::GammaOptions:
        show_options(OptionsForm::PAGE_GAMMA);
        break;
    case Action::DownloadPage:
        open_web_page(UrlManager::PROGRAM_DOWNLOAD);
        break;
    case Action::FilterUpdates:
        run_library_window(true);
        break;
    case Action::EditReadyFilter:
        if (!m_documents.is_render_ready())
            break;
        [[fallthrough]];
    case Action::EditFilter:
        if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(find_current_item()))
            edit_filter(2 - (filter->is_user_filter() ? 1 : 0), filter);
        break;
    case Action::OpenFilter:
        if (PVNLib::FilterInfo* filter = storage.find_filter(link.filter_id))
        {
            new_tab();
            if (select_category(storage.find_filter_category(filter)))
                fill_filter_list(filter);
            select_filter(filter);
        }
        break;
    case Action::ProgramUpdates:
    case Action::UpdateProgram:
        if (NotifyManager* notices = m_notices.active_notices(); notices != nullptr && !m_documents.no_documents)
            notices->remove_message(L"ToolsUpdates");
        if (m_notices.online_library != nullptr)
            m_notices.online_library->check_program_updates(m_form.get());
        else
            say(L"program updates: the library connection is not available");
        // Requests from outside that waited while the connection window ran are opened now.
        process_pending_requests();
        break;
    case Action::UpdateCategoryStructure:
    case Action::SynchronizeFilterList:
        update_library_structure(link.action == Action::UpdateCategoryStructure ? L"Updating the category structure"
                                                                                : L"Synchronizing the filter list");
        process_pending_requests();
        break;
    case Action::ImportedImages:
        show_imported_images();
        break;
    case Action::SelectFilterToProject:
        select_filter_into_artboard(storage.find_filter(link.filter_id));
        break;
    case Action::OpenImage:
        open_source_image(0);
        break;
    case Action::None:
        break;
    }
}

void FilterBrowserForm::on_hdri_import_menu()
{
    if (m_documents.is_render_ready())
        m_documents.active->get_rendering_manager()->stop_rendering();
    bool imported = false;
    {
        HDRIImportForm form(m_form.get(), m_services, m_application);
        Zelk::ReleaseGuard guard(form);
        imported = form.execute();
        guard.release();
    }
    if (imported)
    {
        show_message_box_titled(m_form->get_handle(), L"Import successful \u2013 see the Lighting tab.", L"HDRI Import",
                                MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        // The Lighting page lists the new environment. Without a filter to take it, the page's report of an
        // environment it had to replace has nobody to reach.
        if (m_side.lighting != nullptr)
        {
            if (m_documents.is_render_ready() && m_documents.active->get_filter() != nullptr)
                m_side.lighting->rebuild_environment_list(false);
            else
                FilterControlsParts::muted(m_side.lighting->m_on_change,
                                           [&] { m_side.lighting->rebuild_environment_list(false); });
        }
    }
    if (m_documents.is_render_ready())
        restart_preview(false);
    process_pending_requests();
}

} // namespace PVN
