// The main window's open requests from other starts and from the desktop: library filters by family number,
// filter files and project files. They wait in the application's requests manager until the window can take
// them (enabled, first shown, not refreshing after an edit session) and are then opened in that order.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/HeldThumbnails.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/Edit.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <mutex>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

namespace
{

// The missing library filters from the online library, with the list's thumbnails held meanwhile.
BrowserOnlineLibrary::FamilyDownload download_families(BrowserOnlineLibrary& library,
                                                       PVNLib::RenderingManager* thumbnails, Controls::Control* parent,
                                                       const std::vector<std::int32_t>& missing)
{
    const HeldThumbnails held(thumbnails);
    return library.download_families(parent, missing);
}

} // namespace

void BrowserExternalRequests::remove_external_request_handlers()
{
    Zelk::OS::Environment& environment = m_window.services().get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) { remove_if_registered(environment, handler); };
    remove(RequestHandler<PVNCommon::ExternalCommandEvent>(&BrowserExternalRequests::on_external_command, this));
    remove(RequestHandler<PVNCommon::ExternalFilterLoadEvent>(&BrowserExternalRequests::on_external_filter_load, this));
    remove(
        RequestHandler<PVNCommon::ExternalProjectLoadEvent>(&BrowserExternalRequests::on_external_project_load, this));
    handlers_registered = false;
}

// The events only wake the window: the application's handler has already queued what they ask for.
bool BrowserExternalRequests::on_external_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent&)
{
    m_window.count_handled_event();
    // A hidden window, or one not shown yet, leaves the requests waiting.
    if (ignore_external_commands || !m_window.get_form().is_visible() || !ready_for_requests)
        return true;
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"outside command");
        m_commands.bring_to_front();
        m_commands.process_pending_requests();
    });
    return true;
}

bool BrowserExternalRequests::on_external_filter_load(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"outside filter");
        m_commands.bring_to_front();
        m_commands.process_pending_requests();
    });
    return true;
}

bool BrowserExternalRequests::on_external_project_load(Zelk::OS::Environment&,
                                                       const PVNCommon::ExternalProjectLoadEvent&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        m_window.probe_work(L"outside project");
        m_commands.bring_to_front();
        m_commands.process_pending_requests();
    });
    return true;
}

void FilterBrowserForm::process_pending_requests()
{
    // Taken, never waited for: a call while another thread holds it does nothing; a nested call of this
    // thread (from a window a step shows) passes and is held back by the checks.
    std::unique_lock<std::recursive_mutex> lock(m_external.lock, std::try_to_lock);
    if (!lock.owns_lock() || m_released || !m_form->is_enabled() || !m_external.ready_for_requests ||
        m_external.edit_refresh_depth > 0)
        return;
    // Requests that arrive during a step are taken by the next pass.
    PVNCommon::ExternalRequestsManager& manager = m_application.get_external_requests_manager();
    while (manager.family_ids_begin() != manager.family_ids_end() ||
           manager.filter_loads_begin() != manager.filter_loads_end() ||
           manager.projects_begin() != manager.projects_end())
    {
        probe_work(L"pending requests");
        m_external.open_requested_library_filters();
        m_external.add_requested_filter_files();
        m_external.open_requested_projects();
        if (!m_form->is_enabled() || !m_external.ready_for_requests || m_external.edit_refresh_depth > 0)
            return;
    }
}

void BrowserExternalRequests::open_requested_library_filters()
{
    PVNCommon::ExternalRequestsManager& manager = m_window.application().get_external_requests_manager();
    const std::vector<std::int32_t> numbers(manager.family_ids_begin(), manager.family_ids_end());
    if (numbers.empty())
        return;
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    std::wstring reselect;
    PVNLib::FilterCategory* favourites = nullptr;
    // A folder row as the current item leaves nothing to choose again: the request opens its filters all the
    // same (failing on it would keep the request waiting and failing at every pass until a filter row is chosen).
    if (!m_documents.has_no_documents() && m_documents.is_render_ready())
        if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(m_navigation.find_current_item()))
        {
            reselect = filter->get_offline_id();
            if (storage.is_in_favorites(m_navigation.get_current_category()))
                favourites = m_navigation.get_current_category();
        }
    std::vector<std::wstring> found;
    std::vector<std::int32_t> missing;
    for (const std::int32_t number : numbers)
    {
        if (PVNLib::LibraryFilterInfo* filter = storage.get_library_filter(number))
        {
            if (!storage.is_new_filter(filter))
                storage.set_new_filter(filter, true);
            found.push_back(filter->get_offline_id());
        }
        else
            missing.push_back(number);
    }
    if (!found.empty())
    {
        reselect = found.back();
        favourites = nullptr;
    }
    manager.clear_family_ids();
    // A download reads the whole library again: meanwhile the other tabs stop rendering and the documents and the
    // filter list hold their updates; afterwards every tab looks its filter up in the new library, so that none
    // keeps a filter of the old one, and the other tabs render on.
    DocumentsViewControl& view = *m_documents.get_view();
    Controls::ListBox& list = *m_library.get_list();
    view.begin_update();
    list.begin_update();
    view.stop_background_rendering();
    bool list_held = true;
    bool refreshed = false;
    const auto release_list = [&] {
        if (list_held)
            list.end_update();
        list_held = false;
    };
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (!missing.empty())
        {
            // A failed connection, list or program check fails the batch: nothing of it is announced or selected.
            if (m_notices.get_online_library() == nullptr)
            {
                // Without the online library the batch fails as a failed connection does.
                std::wstring text;
                for (const std::int32_t number : missing)
                    text += (text.empty() ? L"" : L", ") + std::to_wstring(number);
                Zelk::Kernel::log_message(
                    format(L"The library filters %ls are not opened: the library connection is not available.\n",
                           text.c_str()));
                say(L"library filters not opened: " + text);
                return;
            }
            const BrowserOnlineLibrary::FamilyDownload download = download_families(
                *m_notices.get_online_library(), m_library.get_thumbnails_renderer(), &m_window.get_form(), missing);
            if (download.failed)
                return;
            PVNLib::FilterSearch::KeySet downloaded;
            for (const std::int32_t number : download.downloaded)
            {
                found.push_back(format(L"Library_%d", number));
                downloaded.insert(format(L"%d", number));
            }
            // The download read the library again: the remembered favourites folder is gone with it.
            favourites = nullptr;
            if (download.last != 0 && storage.find_filter(format(L"Library_%d", download.last)) != nullptr)
                reselect = format(L"Library_%d", download.last);
            // The search finds the new filters without indexing the whole library again.
            if (!downloaded.empty() && m_library.get_search() != nullptr)
                m_library.get_search()->update_filters(downloaded, downloaded);
        }
        release_list();
        view.refresh_filters(&storage);
        refreshed = true;
        announce_requested_filters(found);
        if (!start_queued_import() && !m_documents.has_no_documents() && !shows_artboard() && !reselect.empty())
            m_navigation.reselect_filter(reselect, favourites, false);
    });
    deferred.run(release_list);
    if (!refreshed)
        deferred.run([&] { view.refresh_filters(&storage); });
    deferred.run([&] { view.end_update(); });
    deferred.run([&] { view.restart_background_rendering(); });
    deferred.raise_if_any();
}

void BrowserExternalRequests::add_requested_filter_files()
{
    PVNCommon::ExternalRequestsManager& manager = m_window.application().get_external_requests_manager();
    if (manager.filter_loads_begin() == manager.filter_loads_end())
        return;
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    storage.clear_problem();
    std::vector<std::wstring> added;
    // The list is taken first: a file whose unsafe-script question runs a nested loop may bring more.
    std::vector<std::unique_ptr<PVNCommon::ExternalRequestsManager::PendingFilterLoad>> loads;
    for (auto load = manager.filter_loads_begin(); load != manager.filter_loads_end(); ++load)
        loads.push_back(std::make_unique<PVNCommon::ExternalRequestsManager::PendingFilterLoad>(**load));
    manager.clear_filter_loads();
    // The files change the library: meanwhile the documents hold their updates and the other tabs stop rendering;
    // afterwards every tab looks its filter up in the library again and the other tabs render on.
    DocumentsViewControl& view = *m_documents.get_view();
    m_window.pause_library_redraw();
    view.begin_update();
    view.stop_background_rendering();
    bool refreshed = false;
    Zelk::DeferredException deferred;
    deferred.run([&] {
        // Each file enters once: a file added on the first pass is not imported again after the update.
        std::vector<bool> entered(loads.size(), false);
        const auto add_pending = [&] {
            for (std::size_t index = 0; index < loads.size(); ++index)
            {
                if (entered[index])
                    continue;
                const std::wstring id = storage.import_filter(loads[index]->path, loads[index]->data);
                if (!id.empty())
                {
                    entered[index] = true;
                    added.push_back(id);
                }
            }
        };
        add_pending();
        if (m_links.report_load_problem_and_update() == BrowserOnlineLibrary::CONNECTED)
        {
            // The updated library may know the files now: those not added are added again, and one it still does
            // not list is told as a filter outside the library.
            storage.clear_problem();
            add_pending();
            PVNLib::Version version;
            if (storage.get_problem(version) == PVNLib::LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE)
            {
                storage.clear_problem();
                storage.report_problem(PVNLib::LOAD_PROBLEM_NOT_LIBRARY_FILTER, PVNLib::Version(),
                                       storage.get_folder());
                m_links.report_load_problem_and_update();
            }
        }
        storage.clear_problem();
        PVNLib::FilterSearch::KeySet keys;
        for (const std::wstring& id : added)
            if (const PVNLib::FilterInfo* filter = storage.find_filter(id))
                keys.insert(PVNLib::FilterSearch::FilterSearchIndexer::get_filter_key(*filter));
        if (!keys.empty() && m_library.get_search() != nullptr)
            m_library.get_search()->update_filters(keys, keys);
        announce_requested_filters(added);
        if (!added.empty())
            m_navigation.rebuild_category_tree();
        // An import into the project takes the filter over; the tabs look their filters up once it has ended.
        if (start_queued_import())
        {
            refreshed = true;
            return;
        }
        if (!added.empty() && !m_documents.has_no_documents() && !shows_artboard())
            m_navigation.reselect_filter(added.back(), nullptr, false);
        m_window.finish_library_redraw();
        view.refresh_filters(&storage);
        refreshed = true;
    });
    if (!refreshed)
        deferred.run([&] { view.refresh_filters(&storage); });
    // The pause ends on every way out.
    deferred.run([&] { m_window.finish_library_redraw(); });
    deferred.run([&] { view.end_update(); });
    deferred.run([&] { view.restart_background_rendering(); });
    deferred.raise_if_any();
}

void BrowserExternalRequests::open_requested_projects()
{
    PVNCommon::ExternalRequestsManager& manager = m_window.application().get_external_requests_manager();
    const std::vector<std::wstring> projects(manager.projects_begin(), manager.projects_end());
    manager.clear_projects();
    // A project that fails to open is told and leaves no failure behind: the requests after it still open.
    for (const std::wstring& path : projects)
        run_reporting_failure(m_window.get_form(), [&] { m_projects.open_project_file(path); });
}

void BrowserExternalRequests::announce_requested_filters(const std::vector<std::wstring>& ids)
{
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    for (const std::wstring& id : ids)
    {
        PVNLib::FilterInfo* filter = storage.find_filter(id);
        if (filter == nullptr)
            continue;
        storage.add_to_recent(filter);
        // With a project the filter waits for its import into the project when no tab or an artboard's tab is
        // shown; without one and without documents the notice offers it in a new tab; otherwise the reselection
        // shows it.
        if (m_projects.has_project())
        {
            if (m_documents.has_no_documents() || shows_artboard())
                m_import.queue_import(filter->get_offline_id());
        }
        else if (m_documents.has_no_documents())
            m_notices.add_notice(NoticeTexts::filter_added(filter->get_name(), filter->get_offline_id()));
    }
}

bool BrowserExternalRequests::start_queued_import()
{
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    while (const std::optional<std::wstring> id = m_import.take_queued_import())
    {
        PVNLib::FilterInfo* filter = storage.find_filter(*id);
        if (filter == nullptr)
            continue;
        // An artboard that has no filter yet takes the first imported one.
        const Artboard* artboard = shows_artboard() && !m_documents.has_no_documents()
                                       ? m_documents.get_active_document()->get_artboard()
                                       : nullptr;
        m_import.set_apply_to_artboard(artboard != nullptr && artboard->get_filter_id().empty());
        m_projects.import_filter_into_project(m_import.default_project_folder(), filter,
                                              !m_documents.has_no_documents());
        m_documents.get_view()->refresh_filters(&storage);
        return true;
    }
    return false;
}

bool BrowserExternalRequests::shows_artboard() const
{
    return m_documents.get_active_document() != nullptr && m_documents.get_active_document()->get_artboard() != nullptr;
}

void FilterBrowserForm::reselect_filter(const std::wstring& id, PVNLib::FilterCategory* category, bool keep_empty)
{
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    if (storage.get_filters_count() == 0)
    {
        update_selection_state();
        return;
    }
    rebuild_category_tree();
    PVNLib::FilterInfo* filter = storage.find_filter(id);
    if (filter == nullptr && !keep_empty)
        filter = storage.get_filter(0);
    if (filter != nullptr)
    {
        PVNLib::FilterCategory* holder = storage.find_filter_category(filter);
        if (holder != nullptr || !keep_empty)
        {
            if (!select_category_showing(holder, filter))
                m_library.category_tree->model().select_item(nullptr);
        }
        else
            m_external.select_first_tree_entry();
        // The row is selected quietly: the filter is shown below, and a new filter keeps its mark.
        m_library.quietly([&] { fill_filter_list(filter); });
        select_filter(filter);
    }
    else
        m_external.select_first_tree_entry();
    update_selection_state();
    if (category != nullptr && filter != nullptr)
    {
        select_category_showing(category, filter);
        // The search box's text is set again as it stands, with the spaces the user typed around it.
        Controls::Edit& search = *m_library.search_edit;
        const bool trims = search.get_trim_spaces();
        search.set_trim_spaces(false);
        struct Restore
        {
            Controls::Edit& search;
            bool trims;
            ~Restore() { search.set_trim_spaces(trims); }
        } restore{search, trims};
        search.set_text(search.get_text());
    }
}

void BrowserExternalRequests::select_first_tree_entry()
{
    Controls::TreeView& view = *m_library.get_tree();
    Controls::TreeModel& tree = view.model();
    if (Controls::TreeView::Item* first = tree.get_first_item())
        tree.select_item(first);
    // The tree shows the part the tab had in view when it was last left.
    if (const DocumentView* document = m_documents.find_active_view())
        view.set_scroll_position(Controls::SCROLL_VERTICAL, document->tree_position);
}

} // namespace PVN
