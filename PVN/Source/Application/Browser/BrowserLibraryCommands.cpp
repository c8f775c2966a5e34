// The main window's commands on the filter library: Add to Favorites, Locate Category, Locate File and Folder,
// deleting the selected rows of the filter list, and the window's answer to a reload of the library.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/LibraryReloadedEvent.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Browser/Logic/DeleteQuestions.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Notify/NotifyManager.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/SystemServices.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Library/UserStorages.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Rendering/UIEvent.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Threading.h"

#include <algorithm>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

namespace
{

bool is_shortcut_kind(std::uint32_t kind)
{
    return kind >= PVNLib::CATEGORY_SHORTCUTS && kind <= PVNLib::CATEGORY_TRANSACTION_FILTERS;
}

// Deleting from these removes the items' files with them; elsewhere only the entries (a storage folder taken
// from the storage root is unlinked, its folder left alone).
bool deletes_files(std::uint32_t kind)
{
    return kind == PVNLib::CATEGORY_USER || kind == PVNLib::CATEGORY_USER_STORAGE || kind == PVNLib::CATEGORY_PROJECT ||
           kind == PVNLib::CATEGORY_PROJECT_ROOT || kind == PVNLib::CATEGORY_LIBRARY ||
           kind == PVNLib::CATEGORY_LIBRARY_GROUP;
}

bool is_protected(const PVNLib::FilterStorage& storage, const PVNLib::FilterCategoryItem* item)
{
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryUserRoot*>(storage.get_user_root()))
        if (item == root->get_default_category())
            return true;
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryFavoritesRoot*>(storage.get_favorites_root()))
        if (item == root->get_default_storage())
            return true;
    if (auto* root = dynamic_cast<PVNLib::FilterCategoryProjectRoot*>(storage.get_project_root()))
    {
        for (PVNLib::FilterCategory* category : root->get_subcategories())
            if (item == category && category == root->get_default_category())
                return true;
    }
    return false;
}

} // namespace

std::vector<PVNLib::FilterCategoryItem*> FilterBrowserForm::get_selected_items() const
{
    std::vector<PVNLib::FilterCategoryItem*> items;
    PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        return items;
    const std::uint32_t count = category->get_items_count(false);
    for (int index = 0; index < m_library.filter_list->get_item_count(); ++index)
        if (static_cast<std::uint32_t>(index) < count && m_library.filter_list->model().is_selected(index))
            items.push_back(category->get_item(static_cast<std::uint32_t>(index)));
    if (items.empty())
        if (PVNLib::FilterCategoryItem* current = find_current_item())
            items.push_back(current);
    return items;
}

void FilterBrowserForm::add_to_favorites()
{
    PVNLib::FilterCategory* current = get_current_category();
    if (current == nullptr)
        return;
    const std::vector<PVNLib::FilterCategoryItem*> items = get_selected_items();
    std::vector<PVNLib::FilterInfo*> filters;
    for (PVNLib::FilterCategoryItem* item : items)
    {
        auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
        if (filter == nullptr)
        {
            show_message_box(m_form->get_handle(), L"Only filters can be added to favotites.", MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            return;
        }
        filters.push_back(filter);
    }
    if (filters.size() >= 6 && show_message_box(m_form->get_handle(),
                                                format(L"Are you sure you want to add %d filters to Favorites?",
                                                       static_cast<int>(filters.size())),
                                                MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS,
                                                MESSAGE_DEFAULT_FIRST) != MESSAGE_RESULT_OK)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    auto* favorites = Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(storage.get_favorites_root());
    PVNLib::FilterCategoryShortcuts* target = favorites->get_default_storage();
    std::uint32_t added = 0;
    PVNLib::FilterInfo* last = nullptr;
    for (PVNLib::FilterInfo* filter : filters)
    {
        const std::uint32_t holder =
            storage.find_filter_category(filter) != nullptr ? storage.find_filter_category(filter)->get_type() : 0;
        if (target == nullptr || holder == PVNLib::CATEGORY_PROJECT || holder == PVNLib::CATEGORY_PROJECT_ROOT)
            continue;
        if (m_visual->add_to_favorites(*target, filter))
        {
            ++added;
            last = filter;
        }
    }
    if (added > 0 && target != nullptr)
        favorites->save();
    if (filters.empty())
    {
        select_category(current);
        return;
    }
    if (added > 0 && (current == favorites || storage.is_in_favorites(current)))
    {
        rebuild_category_tree();
        if (select_category(target))
            fill_filter_list(last);
    }
    else
    {
        rebuild_category_tree();
        select_category(current);
    }
    if (added > 0)
    {
        if (NotifyManager* notices = m_notices.active_notices())
            notices->remove_message(L"FavoritesMessageID");
        m_notices.add_notice(NoticeTexts::favorites_added(added));
    }
}

void FilterBrowserForm::locate_category()
{
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    PVNLib::FilterCategory* home = nullptr;
    if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item))
        home = storage.find_filter_category(filter);
    else
        home = Zelk::checked_cast<PVNLib::FilterCategory>(item)->get_parent();
    if (home == nullptr)
        return;
    storage.set_position(home, item);
    if (select_category(home))
        fill_filter_list(item);
}

void FilterBrowserForm::locate_file()
{
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr)
        return;
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item);
    const std::wstring path =
        filter != nullptr ? filter->get_path() : Zelk::checked_cast<PVNLib::FilterCategory>(item)->get_path();
    if (!Controls::Utils::reveal_in_finder(path))
        show_message_box(m_form->get_handle(),
                         format(L"Cannot locate %ls %ls.", filter != nullptr ? L"filter" : L"Category Folder",
                                item->get_name().c_str()),
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void FilterBrowserForm::locate_folder(PVNLib::FilterCategory* category)
{
    if (category == nullptr ||
        (category->get_type() != PVNLib::CATEGORY_USER && category->get_type() != PVNLib::CATEGORY_USER_STORAGE))
        return;
    if (!Controls::Utils::reveal_in_finder(category->get_path()))
        show_message_box(m_form->get_handle(),
                         format(L"Cannot locate Category Folder %ls.", category->get_name().c_str()),
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

void FilterBrowserForm::remove_from_library(const std::function<void()>& removal)
{
    // A thumbnail queued or rendering may be of a filter about to go: its result would name the freed filter.
    drop_thumbnail_work();
    DocumentsViewControl* view = m_documents.documents_view;
    if (view == nullptr)
    {
        removal();
        return;
    }
    // The other tabs stop rendering while the library loses items; afterwards every tab looks its filter up again,
    // so a tab of a removed filter lets go of it (no tab keeps the freed filter), and the others render on.
    view->stop_background_rendering();
    view->begin_update();
    Zelk::DeferredException deferred;
    deferred.run(removal);
    deferred.run([&] { view->refresh_filters(&m_visual->get_filter_storage()); });
    deferred.run([&] { view->end_update(); });
    deferred.run([&] { view->restart_background_rendering(); });
    deferred.raise_if_any();
}

void FilterBrowserForm::in_library_batch(const std::function<void()>& work)
{
    // The library's changed event is held back for the batch: the command tells the windows once at its end.
    PVNLib::UIEvent& changed = m_visual->on_changed();
    const bool before = changed.is_muted();
    changed.set_muted(true);
    try
    {
        work();
    }
    catch (...)
    {
        changed.set_muted(before);
        throw;
    }
    changed.set_muted(before);
}

void FilterBrowserForm::delete_selected_items()
{
    // A rename in progress ends first, with the typed name taken as leaving its field takes it: the deletion may
    // take the renamed item, which the edit must not go on holding.
    m_library.leave_rename(true);
    PVNLib::FilterCategory* current = get_current_category();
    const std::vector<PVNLib::FilterCategoryItem*> items = get_selected_items();
    if (current == nullptr || items.empty() || current->get_type() == PVNLib::CATEGORY_SEARCH_RESULT ||
        current->get_items_count(false) == 0)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    for (const PVNLib::FilterCategoryItem* item : items)
        if (is_protected(storage, item))
            return;
    const std::uint32_t kind = current->get_type();
    DeleteQuestions::Selection selection;
    for (PVNLib::FilterCategoryItem* item : items)
    {
        if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
        {
            ++selection.folders;
            selection.holds_filters = selection.holds_filters || folder->get_filters_count(true) != 0;
        }
        else
            ++selection.filters;
    }
    selection.name = items.front()->get_name();
    const DeleteQuestions::Question question = DeleteQuestions::for_selection(kind, selection);
    if (!question.text.empty() &&
        show_message_box(m_form->get_handle(), question.text, MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_INFORMATION,
                         MESSAGE_NO_FLAGS,
                         question.ok_default ? MESSAGE_DEFAULT_FIRST : MESSAGE_DEFAULT_SECOND) != MESSAGE_RESULT_OK)
    {
        process_pending_requests();
        return;
    }

    in_library_batch([&] {
        // The row after the last selected one takes the selection, else the last row that is not selected.
        const auto is_selected = [&](const PVNLib::FilterCategoryItem* row) {
            return std::find(items.begin(), items.end(), row) != items.end();
        };
        PVNLib::FilterCategoryItem* after = nullptr;
        const std::uint32_t count = current->get_items_count(false);
        std::uint32_t last_selected = 0;
        for (std::uint32_t index = 0; index < count; ++index)
            if (is_selected(current->get_item(index)))
                last_selected = index;
        if (last_selected + 1 < count)
            after = current->get_item(last_selected + 1);
        else
            for (std::uint32_t index = count; index-- > 0 && after == nullptr;)
                if (!is_selected(current->get_item(index)))
                    after = current->get_item(index);
        // Where the list was scrolled and how many categories the library had: a delete that takes no category
        // leaves the list where the user had it.
        const double scroll = m_library.filter_list->get_scroll_position(Controls::SCROLL_VERTICAL);
        const std::uint32_t categories = storage.get_roots_count(true);
        // The category shown when no row takes the selection: these stay on themselves, the others hand over to
        // the neighbour that takes their place.
        const bool stays = kind == PVNLib::CATEGORY_SEARCH_ROOT || kind == PVNLib::CATEGORY_USER ||
                           kind == PVNLib::CATEGORY_PROJECT || kind == PVNLib::CATEGORY_RECENT ||
                           kind == PVNLib::CATEGORY_RECENT_ROOT;
        PVNLib::FilterCategory* next = stays ? current : storage.get_next_category(current);
        if (m_documents.active != nullptr && m_documents.active->get_filter() != nullptr)
            for (PVNLib::FilterCategoryItem* item : items)
                if (item == m_documents.active->get_filter())
                {
                    leave_filter();
                    break;
                }

        const bool shortcuts = is_shortcut_kind(kind);
        const bool with_files = deletes_files(kind);
        bool folders = false;
        remove_from_library([&] {
            for (auto item = items.rbegin(); item != items.rend(); ++item)
            {
                if (!(*item)->is_removable())
                {
                    show_message_box(
                        m_form->get_handle(),
                        format(L"Item %ls cannot be deleted from filter storage.", (*item)->get_name().c_str()),
                        MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
                    after = *item;
                    continue;
                }
                auto* filter = dynamic_cast<PVNLib::FilterInfo*>(*item);
                folders = folders || filter == nullptr;
                if (filter != nullptr && !shortcuts)
                {
                    if (kind != PVNLib::CATEGORY_PROJECT && kind != PVNLib::CATEGORY_PROJECT_ROOT &&
                        m_library.get_search())
                        m_library.get_search()->remove_filter(*filter);
                    // A project's copy shares its identifier with the library's filter, whose settings stay.
                    const bool project_copy = m_documents.active != nullptr &&
                                              m_documents.active->get_artboard() != nullptr &&
                                              storage.is_project_filter(filter);
                    if (!project_copy)
                        m_documents.filter_sessions.erase(filter->get_offline_id());
                }
                m_visual->remove_item(**item, current, shortcuts, with_files);
            }
            if (shortcuts)
            {
                // Shortcut lists live in their root's file.
                PVNLib::FilterCategory* root = current;
                while (root->get_parent() != nullptr)
                    root = root->get_parent();
                root->save();
            }
        });
        const auto show_next = [&] {
            if (next == nullptr || !select_category(next))
                select_category(current);
            fill_filter_list(storage.get_position(get_current_category()));
        };
        const bool same_count = storage.get_roots_count(true) == categories;
        if (same_count)
        {
            select_category(current);
            if (after != nullptr)
                fill_filter_list(kind == PVNLib::CATEGORY_RECENT_ROOT || kind == PVNLib::CATEGORY_SEARCH_ROOT ? nullptr
                                                                                                              : after);
            else if (kind == PVNLib::CATEGORY_USER)
                show_next();
            else
                fill_filter_list(nullptr);
        }
        else
        {
            const bool library = kind == PVNLib::CATEGORY_LIBRARY || kind == PVNLib::CATEGORY_LIBRARY_ROOT;
            if (folders || (library && current->get_items_count(false) == 0))
                rebuild_category_tree();
            if (storage.is_empty())
            {
                // Nothing is left to list anywhere.
                select_category(current);
                m_library.filter_list->begin_update();
                m_library.filter_list->model().clear();
                m_library.filter_list->end_update();
            }
            else if (after != nullptr)
            {
                PVNLib::FilterCategory* home = current;
                if (!shortcuts)
                {
                    if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(after))
                        home = storage.find_filter_category(filter);
                    else
                        home = Zelk::checked_cast<PVNLib::FilterCategory>(after)->get_parent();
                }
                if (home == nullptr || !select_category(home))
                    select_category(current);
                fill_filter_list(after);
            }
            else
                show_next();
        }
        // The side pages follow the row that took the selection (its filter is shown), or tell that none is
        // selected: they never go on telling of a filter that went.
        update_selection_state();
        if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(find_current_item()))
            select_filter(filter);
        if (m_documents.documents_view != nullptr)
            m_documents.documents_view->invalidate();
        (current->get_items_count(false) == 0 ? static_cast<Controls::Control*>(m_library.category_tree)
                                              : static_cast<Controls::Control*>(m_library.filter_list))
            ->set_focus();
        // Last: showing the row's filter and taking the focus scroll the row into view.
        if (after != nullptr && same_count)
            m_library.filter_list->set_scroll_position(Controls::SCROLL_VERTICAL, scroll);
    });
    process_pending_requests();
}

void FilterBrowserForm::on_library_reloaded(const Zelk::Events::BaseEventArgs&)
{
    Zelk::OS::Environment& environment = m_services.get_environment();
    // The library client reads the library again on its own thread: the controls and the window's state are
    // the window thread's.
    if (!pthread_equal(environment.get_owner_thread(), Zelk::Threading::get_current_thread()))
    {
        environment.post_event(LibraryReloadedEvent());
        return;
    }
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] { show_reloaded_library(); });
}

bool FilterBrowserForm::on_library_reloaded_posted(Zelk::OS::Environment&, const LibraryReloadedEvent&)
{
    ++m_handled_events;
    if (m_released)
        return true;
    // A library window still runs: the client may still be changing the library, and the window lists it
    // again when it ends; the searches run then.
    if (m_library.redraw_pending)
        m_library.searches_pending = true;
    else
        run_reporting_failure(*m_form, [&] { show_reloaded_library(); });
    return true;
}

void FilterBrowserForm::show_reloaded_library()
{
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    // Nothing of the library read before is there any more: the thumbnails in the making stop, the tabs take their
    // filters from the new library, and the tree and the list are built over it.
    if (m_library.thumbnails_renderer && m_library.thumbnails_renderer->has_rendering_storage())
    {
        m_library.thumbnails_renderer->stop_rendering();
        m_library.thumbnails_storage->clear();
    }
    if (m_documents.documents_view != nullptr)
        m_documents.documents_view->refresh_filters(&storage);
    m_library.quietly([&] {
        rebuild_category_tree();
        m_library.filter_list->begin_update();
        m_library.filter_list->model().clear();
        m_library.filter_list->end_update();
    });
    // The side pages showed the tab's filter as the library read before held it: it is shown again, in its
    // category.
    if (!m_documents.no_documents && m_documents.is_render_ready() && m_documents.active->get_filter() != nullptr)
    {
        const std::wstring id = m_documents.active->get_filter()->get_offline_id();
        leave_filter();
        reselect_filter(id, nullptr, true);
    }
    rerun_saved_searches();
}

void FilterBrowserForm::rerun_saved_searches()
{
    // The answers fill the saved searches as they come (the library's own search handler).
    if (PVNLib::FilterSearch::FilterSearchIndexer* search = m_library.get_search())
        if (Zelk::OS::Environment* environment = search->get_environment())
            m_visual->get_filter_storage().start_search(*environment);
}

} // namespace PVN
