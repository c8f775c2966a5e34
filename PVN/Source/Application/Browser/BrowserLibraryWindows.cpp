// The main window's hand-over to the online library's windows: "Download More Filters", "Submit To Library",
// the program update check, and the library's notifications around an update or a download, after which the
// library column lists what the library holds now.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Dialogs/AboutPanel.h"

#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Dialogs/LibraryUpdatesSource.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/InvalidPreviewException.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/Label.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/StandardImages.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/StandardImages.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"

#include <optional>
#include <utility>

namespace PVN
{

using namespace BrowserFormParts;

void BrowserNoticesArea::offer_library_windows()
{
    const bool offered = online_library != nullptr;
    for (Controls::LinkLabel* link : {m_documents.get_download_filters_link(), m_documents.get_filter_library_link()})
        if (link != nullptr)
            link->set_enabled(offered);
    // The released window has let go of the library.
    if (m_window.is_released())
        return;
    if (offered)
    {
        m_window.get_visual().on_library_changing().subscribe(
            Zelk::Events::make_invoke_adapter(&m_links, &LibraryLinks::on_library_changing));
        m_window.get_visual().on_library_updated().subscribe(
            Zelk::Events::make_invoke_adapter(&m_links, &LibraryLinks::on_library_updated));
    }
    else
    {
        m_window.get_visual().on_library_changing().subscribe(nullptr);
        m_window.get_visual().on_library_updated().subscribe(nullptr);
    }
}

void BrowserNoticesArea::on_library_link(const Controls::ControlNotificationEventArgs&)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] { m_links.open_filter_library(); });
}

void FilterBrowserForm::open_filter_library()
{
    if (m_services.get_options().get_use_web_library())
        open_library_website(0);
    else
        run_library_window(false);
}

void FilterBrowserForm::open_library_website(std::int32_t library_category)
{
    if (NotifyManager* notices = m_notices.active_notices())
        for (const wchar_t* id : {L"ToolsFilterUpdates", L"EmptyStarterFiltersMessageID"})
            notices->remove_message(id);
    const UrlManager& urls = m_services.get_url_manager();
    // The number goes in as text: the address comes from a preference and is never used as a format.
    std::wstring address = urls.get_url(UrlManager::ONLINE_LIBRARY, true);
    const std::size_t place = address.find(L"%i");
    if (place != std::wstring::npos)
        address.replace(place, 2, std::to_wstring(library_category));
    open_web_address(urls.get_redirect_url(address));
}

void FilterBrowserForm::run_library_window(bool filter_updates)
{
    if (!filter_updates && m_notices.online_library == nullptr)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    DocumentsViewControl& view = *m_documents.documents_view;
    // An active tab that cannot render leaves the list without a filter unless the reselection finds its own.
    const bool keep_empty = m_documents.no_documents ? false : !m_documents.is_render_ready();
    view.begin_update();
    m_library.filter_list->begin_update();
    // The favourites folder is remembered by its path: the download reads the library again, favourites and
    // all, and the old folder object goes with it.
    std::optional<std::wstring> favourites;
    std::wstring key;
    if (!m_documents.no_documents)
    {
        if (NotifyManager* notices = m_notices.active_notices())
            notices->remove_message(L"ToolsFilterUpdates");
        if (m_documents.is_render_ready())
        {
            PVNLib::FilterCategory* selected = get_current_category();
            if (selected != nullptr && storage.is_in_favorites(selected))
                favourites = selected == storage.get_favorites_root() ? std::wstring() : selected->get_path();
            if (PVNLib::FilterCategoryItem* item = find_current_item())
            {
                if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item))
                    key = filter->get_shortcut_id();
                else if (auto* category = dynamic_cast<PVNLib::FilterCategory*>(item))
                    key = category->get_path();
            }
        }
    }
    const auto remembered_favourites = [&]() -> PVNLib::FilterCategory* {
        PVNLib::FilterCategoryRoot* root = storage.get_favorites_root();
        if (!favourites || root == nullptr)
            return nullptr;
        return favourites->empty() ? root : root->find_category(*favourites);
    };
    bool list_held = true;
    const auto end_list_update = [&] {
        if (std::exchange(list_held, false))
            m_library.filter_list->end_update();
    };
    // The other tabs, the thumbnails of the list, and the renderers of the tabs and the list come back however
    // the window ends.
    const auto restore = [&](Zelk::DeferredException& deferred) {
        deferred.run([&] {
            if (m_library.thumbnails_renderer)
                m_library.thumbnails_renderer->set_enabled(true);
        });
        deferred.run([&] { view.refresh_filters(&storage); });
        deferred.run(end_list_update);
        deferred.run([&] { view.end_update(); });
        deferred.run([&] { view.restart_background_rendering(); });
    };
    try
    {
        if (!m_documents.no_documents)
        {
            view.stop_background_rendering();
            leave_filter();
            suspend_thumbnails();
        }
        if (filter_updates)
        {
            m_library.redraw_pending = true;
            const std::uint32_t updated = run_filter_updates(m_form.get(), m_services, nullptr);
            if (updated > 0)
                m_notices.add_notice(NoticeTexts::filter_updates_downloaded(updated));
        }
        else
        {
            m_external.ignore_external_commands = true;
            m_library.redraw_pending = true;
            try
            {
                m_notices.online_library->run_library_window(m_form.get(), false);
                m_external.ignore_external_commands = false;
            }
            catch (const InvalidPreviewException&)
            {
                m_external.ignore_external_commands = false;
                show_message_box(m_form->get_handle(), L"Invalid default preview image.", MESSAGE_BUTTONS_OK,
                                 MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            }
        }
        // The relisting of the library after the window replaces whatever a notification remembered.
        m_notices.library_reselect_id.clear();
        const bool shows_artboard = m_documents.active != nullptr && m_documents.active->get_artboard() != nullptr;
        if (m_documents.no_documents || shows_artboard)
        {
            new_tab();
            reselect_filter(std::wstring(), remembered_favourites(), false);
        }
        else
            reselect_filter(key, remembered_favourites(), keep_empty);
        finish_library_redraw();
        reindex_library();
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        m_external.ignore_external_commands = false;
        deferred.run([&] { reselect_filter(key, remembered_favourites(), keep_empty); });
        deferred.run(end_list_update);
        deferred.run([&] { finish_library_redraw(); });
        restore(deferred);
        deferred.raise_if_any();
        throw;
    }
    Zelk::DeferredException deferred;
    restore(deferred);
    deferred.raise_if_any();
    process_pending_requests();
}

void FilterBrowserForm::update_library_structure(const std::wstring& progress_text, bool connected)
{
    if (m_notices.online_library == nullptr)
    {
        say(L"library structure update: the library connection is not available");
        return;
    }
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // The favourites folder by its path: the update reads the library again, and the old folder goes with it.
    std::optional<std::wstring> favourites;
    std::wstring id;
    if (m_documents.is_render_ready() && has_current_item())
    {
        const PVNLib::FilterInfo* filter = Zelk::checked_cast<PVNLib::FilterInfo>(get_current_item());
        PVNLib::FilterCategory* selected = get_current_category();
        if (selected != nullptr && storage.is_in_favorites(selected))
            favourites = selected == storage.get_favorites_root() ? std::wstring() : selected->get_path();
        id = filter->get_offline_id();
    }
    const auto reselect = [&] {
        // The window's own choice replaces what the library's change notification remembered.
        m_notices.library_reselect_id.clear();
        PVNLib::FilterCategory* category = nullptr;
        if (PVNLib::FilterCategoryRoot* root = storage.get_favorites_root(); favourites && root != nullptr)
            category = favourites->empty() ? root : root->find_category(*favourites);
        reselect_filter(id, category, false);
    };
    const auto enable_thumbnails = [&] {
        if (m_library.thumbnails_renderer)
            m_library.thumbnails_renderer->set_enabled(true);
    };
    leave_filter();
    suspend_thumbnails();
    try
    {
        if (connected)
            m_notices.online_library->run_structure_update(m_form.get(), progress_text);
        else
            m_notices.online_library->update_library_structure(m_form.get(), progress_text);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        deferred.run(reselect);
        deferred.run(enable_thumbnails);
        deferred.raise_if_any();
        throw;
    }
    reselect();
    enable_thumbnails();
}

void FilterBrowserForm::suspend_thumbnails()
{
    PVNLib::RenderingManager* renderer = m_library.thumbnails_renderer.get();
    if (renderer == nullptr)
        return;
    if (renderer->has_rendering_storage())
        renderer->stop_rendering();
    if (m_library.thumbnails_storage)
        m_library.thumbnails_storage->clear();
    renderer->set_enabled(false);
}

void FilterBrowserForm::pause_library_redraw()
{
    m_library.redraw_pending = true;
}

void FilterBrowserForm::finish_library_redraw()
{
    if (!std::exchange(m_library.redraw_pending, false))
        return;
    m_library.filter_list->invalidate();
    m_library.category_tree->invalidate();
    // The library was read again meanwhile; the window has listed it again, its saved searches run now.
    if (std::exchange(m_library.searches_pending, false))
        rerun_saved_searches();
}

void FilterBrowserForm::reindex_library()
{
    // The search finds what the library window downloaded.
    if (m_library.get_search())
        m_library.get_search()->synchronize();
}

void FilterBrowserForm::on_library_changing(const Zelk::Events::BaseEventArgs&)
{
    ++m_handled_events;
    // The library is read again on the client's thread: nothing of the old one stays shown or rendered.
    PVNLib::FilterCategoryItem* item = find_current_item();
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    m_notices.library_reselect_id = filter != nullptr ? filter->get_offline_id() : std::wstring();
    leave_filter();
    // The thumbnails in the making render filters of the old library, which goes once this returns: their
    // workers end first (a stop without waiting would leave them reading it).
    if (m_library.thumbnails_renderer && m_library.thumbnails_renderer->has_rendering_storage())
    {
        m_library.thumbnails_renderer->stop_rendering();
        m_library.thumbnails_storage->clear();
    }
    m_library.filter_list->begin_update();
    m_library.filter_list->model().clear();
    m_library.filter_list->end_update();
    m_library.category_tree->model().begin_update();
    m_library.category_tree->model().clear();
    m_library.category_tree->model().end_update();
}

void FilterBrowserForm::on_library_updated(const Zelk::Events::BaseEventArgs&)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] {
        rebuild_category_tree();
        PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
        PVNLib::FilterInfo* filter =
            m_notices.library_reselect_id.empty() ? nullptr : storage.find_filter(m_notices.library_reselect_id);
        m_notices.library_reselect_id.clear();
        if (filter != nullptr && select_category(storage.find_filter_category(filter)))
        {
            fill_filter_list(filter);
            select_filter(filter);
        }
        else
        {
            // The library read again changes no tab's filter: the list shows the tab's filter selected, or nothing.
            PVNLib::FilterInfo* shown = m_documents.active != nullptr ? m_documents.active->get_filter() : nullptr;
            if (!select_category_showing(storage.get_new_filters_root(), shown))
                select_category_showing(get_first_start_category(), shown);
        }
    });
}

void FilterBrowserForm::on_submit_to_library()
{
    if (m_notices.online_library == nullptr)
        return;
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr)
        throw Zelk::LogicError(L"Unexpected filter submission. Could not find current filter info.");
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    if (filter == nullptr)
        throw Zelk::LogicError(L"Unexpected filter submission. Could not submit category.");
    if (!filter->is_user_filter())
        throw Zelk::LogicError(L"Unexpected filter submission. Current filter info is not editable.");
    // The service compares the previews with its own copies of the built-in pictures: a changed picture makes
    // every submission useless.
    if (!are_standard_image_files_intact(m_application.get_application_path(L"")))
    {
        show_message_box(m_form->get_handle(),
                         L"The Submit Wizard cannot proceed because some of Parvane's default preview pictures are "
                         L"modified or corrupted. Please reinstall the program.",
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return;
    }

    // The filter's type and its problems come from the filter as the active document renders it.
    std::int32_t filter_type = static_cast<std::int32_t>(PVNLib::FilterType::EFFECT);
    std::vector<std::int32_t> problems;
    if (m_documents.is_render_ready())
    {
        const PVNLib::ComponentManager& manager = m_documents.active->get_rendering_manager()->get_component_manager();
        filter_type = static_cast<std::int32_t>(manager.get_filter_type().get_id());
        for (const std::uint32_t problem :
             filter->get_submission_problems(m_application.get_environment_storage(), get_standard_image_ids()))
            problems.push_back(static_cast<std::int32_t>(problem));
        for (const std::int32_t warning : manager.get_submission_warnings())
            problems.push_back(warning);
    }
    // Where the window comes back to: the filter the active document shows, in the favourites folder the tree
    // shows when it shows one. The folder is kept by its path: the wizard may save the filter and so relist the tree.
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    std::wstring identifier;
    std::optional<std::wstring> favourites;
    if (m_documents.is_render_ready())
    {
        identifier = filter->get_offline_id();
        if (PVNLib::FilterCategory* selected = get_current_category();
            selected != nullptr && storage.is_in_favorites(selected))
            favourites = selected == storage.get_favorites_root() ? std::wstring() : selected->get_path();
    }
    const auto remembered_favourites = [&]() -> PVNLib::FilterCategory* {
        PVNLib::FilterCategoryRoot* root = storage.get_favorites_root();
        if (!favourites || root == nullptr)
            return nullptr;
        return favourites->empty() ? root : root->find_category(*favourites);
    };
    leave_filter();
    suspend_thumbnails();
    m_visual->get_download_storage().abort();
    m_library.redraw_pending = true;
    const auto resume = [this](Zelk::DeferredException& deferred) {
        deferred.run([&] { finish_library_redraw(); });
        deferred.run([&] {
            if (m_library.thumbnails_renderer)
                m_library.thumbnails_renderer->set_enabled(true);
        });
    };
    try
    {
        m_notices.online_library->submit_filter(m_form.get(), *filter, filter_type, problems);
        reselect_filter(identifier, remembered_favourites(), false);
        if (auto* current = dynamic_cast<PVNLib::FilterInfo*>(find_current_item()))
            m_side.about_panel->set_filter_info(current);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        resume(deferred);
        throw;
    }
    Zelk::DeferredException deferred;
    resume(deferred);
    deferred.raise_if_any();
    process_pending_requests();
}

} // namespace PVN
