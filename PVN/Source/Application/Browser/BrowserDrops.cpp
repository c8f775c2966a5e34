// Drag and drop in the library column: categories dragged within the tree, rows of the filter list dragged onto
// tree entries or list folders (moved, copied with the Option key, added to favourites, copied as editable user
// filters), and files dropped on the window from the desktop.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/CallAdapter.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/DragRules.h"
#include "Application/Browser/Logic/NoticeTexts.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/BrowserApplication.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryFolder.h"
#include "PVNLib/Library/FilterCategoryShortcut.h"
#include "PVNLib/Library/FilterStorage.h"

#include <algorithm>
#include <functional>
#include <typeinfo>

namespace PVN
{

using Zelk::Strings::format;
using namespace BrowserFormParts;

namespace
{

constexpr const wchar_t* IDENTICAL = L"Error: unable to move or copy because the source and destination are identical.";
constexpr const wchar_t* INTO_ITSELF = L"Error: unable to move or copy a folder into itself.";
constexpr const wchar_t* DEFAULT_FAVORITE =
    L"Error: unable to move or copy because the selection includes a default favorite folder.";

bool option_of(const std::uint32_t* modifiers)
{
    return modifiers != nullptr && (*modifiers & OPTION_BIT) != 0;
}

int kind_of(const PVNLib::FilterCategory* category)
{
    return category != nullptr ? static_cast<int>(category->get_type()) : 0;
}

// The target is the folder or lies below it: in the library's structure, or by its place on disk.
bool lies_inside(const PVNLib::FilterCategory& target, const PVNLib::FilterCategory& folder)
{
    if (&target == &folder || folder.contains(&target, true))
        return true;
    const std::wstring target_path = target.get_path();
    const std::wstring folder_path = folder.get_path();
    return !target_path.empty() && !folder_path.empty() && DragRules::is_inside(target_path, folder_path);
}

PVNLib::FilterCategory* top_of(PVNLib::FilterCategory* category)
{
    while (category != nullptr && category->get_parent() != nullptr)
        category = category->get_parent();
    return category;
}

DragRules::ListDrag list_drag_of(const LibraryTreeCommands& folders, const BrowserTreeArea& drags,
                                 const PVNLib::FilterCategory& target)
{
    DragRules::ListDrag drag;
    drag.source_kind = kind_of(drags.drag_source);
    drag.target_kind = kind_of(&target);
    drag.items = static_cast<int>(drags.drag_items.size());
    drag.target_is_favorites_root = target.get_type() == PVNLib::CATEGORY_FAVORITES_ROOT;
    for (PVNLib::FilterCategoryItem* item : drags.drag_items)
    {
        if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
        {
            ++drag.folders;
            drag.folder_is_or_holds_target = drag.folder_is_or_holds_target || lies_inside(target, *folder);
            drag.default_favorites_out_of_root =
                drag.default_favorites_out_of_root ||
                (folders.is_default_folder(folder) && folder->get_type() == PVNLib::CATEGORY_SHORTCUTS);
        }
        else
        {
            ++drag.filters;
            const auto* filter = dynamic_cast<const PVNLib::FilterInfo*>(item);
            drag.all_library_filters = drag.all_library_filters && filter != nullptr && !filter->is_user_filter();
        }
    }
    return drag;
}

// A drop's questions and refusals carry the caution icon.
bool ask_drop(Controls::Form& form, const std::wstring& question)
{
    return show_message_box(form.get_handle(), question, MESSAGE_BUTTONS_OK_CANCEL, MESSAGE_ICON_CAUTION,
                            MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST) == PVNCommon::MESSAGE_RESULT_OK;
}

void refuse_drop(Controls::Form& form, const std::wstring& message)
{
    show_message_box(form.get_handle(), message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

PVNLib::FilterCategory* tree_entry_at(Controls::TreeView& tree, const Zelk::NativePoint& point)
{
    const double scroll = tree.get_scroll_position(Controls::SCROLL_VERTICAL);
    Controls::TreeView::Item* entry = tree.model().get_item_at(point.y + scroll);
    return entry != nullptr ? static_cast<PVNLib::FilterCategory*>(entry->data) : nullptr;
}


} // namespace

void FilterBrowserForm::begin_tree_drag()
{
    PVNLib::FilterCategory* category = get_current_category();
    m_tree.drag_items.clear();
    m_tree.drag_source = nullptr;
    m_tree.drag_control = nullptr;
    if (category == nullptr)
        return;
    m_tree.drag_items.push_back(category);
    m_tree.drag_source = category->get_parent();
    m_tree.drag_control = m_library.category_tree;
}

void FilterBrowserForm::begin_list_drag()
{
    m_tree.drag_items = marked_list_items(*m_library.filter_list);
    m_tree.drag_source = get_current_category();
    m_tree.drag_control = m_tree.drag_items.empty() ? nullptr : m_library.filter_list;
}

std::int32_t FilterBrowserForm::tree_drop_effect(const PVNLib::FilterCategory* target, bool option) const
{
    if (target == nullptr || m_tree.drag_items.empty())
        return 0;
    if (m_tree.drag_control == m_library.category_tree)
    {
        const auto* dragged = Zelk::checked_cast<PVNLib::FilterCategory>(m_tree.drag_items.front());
        DragRules::TreeDrag drag;
        drag.dragged_kind = kind_of(dragged);
        drag.target_kind = kind_of(target);
        drag.target_is_dragged = target == dragged;
        drag.target_inside_dragged = lies_inside(*target, *dragged);
        drag.dragged_is_default_favorites =
            is_default_folder(dragged) && drag.dragged_kind == PVNLib::CATEGORY_SHORTCUTS;
        return DragRules::tree_drag_effect(drag, option);
    }
    if (m_tree.drag_control == m_library.filter_list)
        return DragRules::list_drag_effect(list_drag_of(*this, m_tree, *target), option);
    return 0;
}

void FilterBrowserForm::drop_on_tree(PVNLib::FilterCategory* target, bool option)
{
    if (target == nullptr || m_tree.drag_items.empty())
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    const int target_kind = kind_of(target);
    const bool favorites_target =
        target_kind == PVNLib::CATEGORY_SHORTCUTS || target_kind == PVNLib::CATEGORY_FAVORITES_ROOT;
    if (m_tree.drag_control == m_library.category_tree)
    {
        auto* dragged = Zelk::checked_cast<PVNLib::FilterCategory>(m_tree.drag_items.front());
        if (target == dragged)
            return;
        // The kinds must fit; the refusals with a message come after that check.
        DragRules::TreeDrag kinds;
        kinds.dragged_kind = kind_of(dragged);
        kinds.target_kind = target_kind;
        if (DragRules::tree_drag_effect(kinds, true) == 0)
            return;
        if (favorites_target && !option && is_default_folder(dragged))
            return refuse_drop(*m_form, DEFAULT_FAVORITE);
        if (lies_inside(*target, *dragged))
            return refuse_drop(*m_form, INTO_ITSELF);
        PVNLib::FilterCategory* parent = dragged->get_parent();
        if (!option && target == parent)
            return;
        const bool done = run_reporting_failure(*m_form, [&] {
            if (option)
                target->copy_items({dragged}, storage);
            else
            {
                leave_filter();
                PVNLib::FilterCategoryItems moved{dragged};
                target->move_items(moved, parent, storage);
                if (!favorites_target)
                    m_library.filter_list->model().clear();
            }
            if (favorites_target)
                top_of(target)->save();
        });
        rebuild_category_tree();
        if (done)
            select_category(option ? dragged : target);
        return;
    }
    if (m_tree.drag_control != m_library.filter_list || tree_drop_effect(target, option) == 0)
        return;
    m_tree.drop_list_items(*target, option);
}

void BrowserTreeArea::drop_list_items(PVNLib::FilterCategory& target, bool option)
{
    PVNLib::FilterStorage& storage = m_window.get_visual().get_filter_storage();
    PVNLib::FilterCategory* source = drag_source;
    std::vector<PVNLib::FilterCategoryItem*> items = drag_items;
    const DragRules::ListDrag drag = list_drag_of(m_commands, *this, target);
    const int target_kind = drag.target_kind;
    const int source_kind = drag.source_kind;
    const bool user_target = target_kind == PVNLib::CATEGORY_USER || target_kind == PVNLib::CATEGORY_USER_STORAGE;
    const bool favorites_target =
        target_kind == PVNLib::CATEGORY_SHORTCUTS || target_kind == PVNLib::CATEGORY_FAVORITES_ROOT;
    const bool favorites_source =
        source_kind == PVNLib::CATEGORY_SHORTCUTS || source_kind == PVNLib::CATEGORY_FAVORITES_ROOT;
    const bool found_source = source_kind == PVNLib::CATEGORY_SHORTCUTS ||
                              source_kind == PVNLib::CATEGORY_SEARCH_RESULT || source_kind == PVNLib::CATEGORY_RECENT;

    // Library filters become editable copies in a user folder, after a question.
    if (user_target && (source_kind == PVNLib::CATEGORY_LIBRARY || (found_source && !favorites_target)))
    {
        const std::wstring question =
            drag.filters == 1 && drag.items == 1
                ? std::wstring(L"An editable copy of this library filter will be created. Continue?")
                : format(L"Editable copies of these %d library filters will be created. Continue?", drag.items);
        if (!ask_drop(m_window.get_form(), question))
            return;
        run_reporting_failure(m_window.get_form(), [&] { target.copy_items(items, storage); });
        if (drag.folders > 0)
            m_navigation.rebuild_category_tree();
        m_navigation.select_category(source);
        return;
    }
    // Favourite shortcuts added from anywhere else.
    if (target_kind == PVNLib::CATEGORY_SHORTCUTS && !favorites_source)
    {
        auto* folder = Zelk::checked_cast<PVNLib::FilterCategoryShortcuts>(&target);
        std::uint32_t added = 0;
        for (PVNLib::FilterCategoryItem* item : items)
            if (auto* filter = dynamic_cast<PVNLib::FilterInfo*>(item))
                added += folder->add_shortcut(filter) ? 1 : 0;
        if (added > 0)
            top_of(&target)->save();
        m_navigation.rebuild_category_tree();
        m_navigation.select_category(&target);
        if (added > 0)
        {
            if (NotifyManager* notices = m_notices.active_notices())
                notices->remove_message(L"FavoritesMessageID");
            m_notices.add_notice(
                {added == 1 ? L"The filter has been added to Favorites." : L"The filters have been added to Favorites.",
                 L"FavoritesMessageID", 30000});
        }
        return;
    }
    // One filter dropped on a project folder from outside the project becomes the project's copy, as Import into
    // Project makes it; a library filter only after the question.
    const bool project_source = source_kind == PVNLib::CATEGORY_PROJECT || source_kind == PVNLib::CATEGORY_PROJECT_ROOT;
    if (target_kind == PVNLib::CATEGORY_PROJECT && !project_source)
    {
        auto* filter = items.size() == 1 ? dynamic_cast<PVNLib::FilterInfo*>(items.front()) : nullptr;
        const bool user_source = source_kind == PVNLib::CATEGORY_USER || source_kind == PVNLib::CATEGORY_USER_STORAGE;
        if (filter == nullptr || (!user_source && source_kind != PVNLib::CATEGORY_LIBRARY && !found_source))
            return;
        if (!user_source &&
            (filter->is_user_filter() ||
             !ask_drop(m_window.get_form(), L"An editable copy of this library filter will be created. Continue?")))
            return;
        m_import.set_apply_to_artboard(true);
        run_reporting_failure(m_window.get_form(),
                              [&] { m_projects.import_filter_into_project(&target, filter, false); });
        return;
    }
    // A filter of the project dropped on a user folder is copied there without the project's pictures.
    if (user_target && source_kind == PVNLib::CATEGORY_PROJECT)
    {
        auto* filter = items.size() == 1 ? dynamic_cast<PVNLib::FilterInfo*>(items.front()) : nullptr;
        if (filter == nullptr)
            return;
        std::vector<std::wstring> images;
        if (const XProject* project = m_window.application().get_project())
            project->get_image_file_names(images);
        PVNLib::FilterInfo* copy = nullptr;
        run_reporting_failure(m_window.get_form(), [&] {
            copy = Zelk::checked_cast<PVNLib::FilterCategoryUser>(&target)->export_filter(*filter, storage, images);
        });
        if (copy == nullptr)
            return;
        m_navigation.select_category(&target);
        // The copy is chosen as a click on its row chooses it, and stays the folder's row.
        m_navigation.select_filter_in_list(copy);
        m_navigation.update_selection_state();
        m_tabs.select_filter(copy);
        if (m_side.lighting != nullptr)
            m_side.lighting->rebuild_environment_list(false);
        return;
    }
    const bool same_family =
        (user_target && (source_kind == PVNLib::CATEGORY_USER || source_kind == PVNLib::CATEGORY_USER_STORAGE)) ||
        (favorites_target && favorites_source) ||
        ((target_kind == PVNLib::CATEGORY_PROJECT || target_kind == PVNLib::CATEGORY_PROJECT_ROOT) &&
         (source_kind == PVNLib::CATEGORY_PROJECT || source_kind == PVNLib::CATEGORY_PROJECT_ROOT));
    if (!same_family)
        return;
    for (PVNLib::FilterCategoryItem* item : items)
        if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
        {
            if (favorites_target && !option && m_commands.is_default_folder(folder))
                return refuse_drop(m_window.get_form(), DEFAULT_FAVORITE);
            if (folder == &target)
                return refuse_drop(m_window.get_form(), IDENTICAL);
            if (lies_inside(target, *folder))
                return refuse_drop(m_window.get_form(), INTO_ITSELF);
        }
    if (favorites_target && target_kind == PVNLib::CATEGORY_FAVORITES_ROOT && drag.filters > 0)
        return;
    if (!option && &target == source)
        return;
    run_reporting_failure(m_window.get_form(), [&] {
        if (option)
            target.copy_items(items, storage);
        else
        {
            m_tabs.leave_filter();
            target.move_items(items, source, storage);
        }
        if (favorites_target)
            top_of(&target)->save();
    });
    if (drag.folders > 0)
    {
        m_navigation.rebuild_category_tree();
        m_navigation.select_category(source);
    }
    else
        m_navigation.fill_filter_list(storage.get_position(source));
}

void FilterBrowserForm::drop_on_list(PVNLib::FilterCategoryItem* row, bool copy)
{
    PVNLib::FilterCategory* current = get_current_category();
    if (current == nullptr || m_tree.drag_items.empty() || m_tree.drag_control == nullptr)
        return;
    const int kind = kind_of(current);
    if (kind != PVNLib::CATEGORY_USER && kind != PVNLib::CATEGORY_USER_STORAGE && kind != PVNLib::CATEGORY_SHORTCUTS &&
        kind != PVNLib::CATEGORY_FAVORITES_ROOT && kind != PVNLib::CATEGORY_PROJECT &&
        kind != PVNLib::CATEGORY_PROJECT_ROOT)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    std::vector<PVNLib::FilterCategoryItem*> items = m_tree.drag_items;
    PVNLib::FilterCategory* source = m_tree.drag_source != nullptr ? m_tree.drag_source : current;
    auto* folder = dynamic_cast<PVNLib::FilterCategory*>(row);
    if (folder != nullptr && std::find(items.begin(), items.end(), row) != items.end())
        return refuse_drop(*m_form, IDENTICAL);
    if (folder != nullptr)
        for (PVNLib::FilterCategoryItem* item : items)
            if (auto* dragged = dynamic_cast<PVNLib::FilterCategory*>(item);
                dragged != nullptr && lies_inside(*folder, *dragged))
                return refuse_drop(*m_form, INTO_ITSELF);
    PVNLib::FilterCategory* target = folder != nullptr ? folder : current;
    if (!copy && target == source)
        return;
    // Told before the move: a moved folder is deleted in its source, so its entry must not be looked at after.
    const bool folders = std::any_of(items.begin(), items.end(), [](PVNLib::FilterCategoryItem* item) {
        return dynamic_cast<PVNLib::FilterCategory*>(item) != nullptr;
    });
    run_reporting_failure(*m_form, [&] {
        if (copy)
            target->copy_items(items, storage);
        else
        {
            leave_filter();
            target->move_items(items, source, storage);
        }
        if (kind == PVNLib::CATEGORY_SHORTCUTS || kind == PVNLib::CATEGORY_FAVORITES_ROOT)
            top_of(target)->save();
    });
    if (folders)
        rebuild_category_tree();
    select_category(current);
    fill_filter_list(storage.get_position(current));
}

void FilterBrowserForm::open_dropped_files(const std::vector<std::wstring>& paths)
{
    Zelk::OS::Environment& environment = m_services.get_environment();
    for (const std::wstring& path : paths)
        switch (DragRules::classify_dropped_file(path))
        {
        case DragRules::DroppedFile::Filter:
            // A file that cannot be read (gone, a folder, too large) is told and the others still open.
            run_reporting_failure(*m_form, [&] {
                environment.post_event(PVNCommon::ExternalFilterLoadEvent(
                    path, PVNCommon::ExternalRequestsManager::read_whole_file(path)));
            });
            break;
        case DragRules::DroppedFile::Project:
            environment.post_event(PVNCommon::ExternalProjectLoadEvent(path));
            break;
        case DragRules::DroppedFile::Unknown:
            break;
        }
    process_pending_requests();
}

void FilterBrowserForm::on_files_dropped(const Controls::SystemDropEventArgs& arguments)
{
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] { open_dropped_files(arguments.paths); });
}

// ---- The controls' drag and drop events ----

bool BrowserTreeArea::is_column_drag(const Zelk::Object* source) const
{
    return source == m_library.get_tree() || source == m_library.get_list();
}

void BrowserTreeArea::on_tree_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    m_window.count_handled_event();
    show_tree_context_menu(arguments.point);
}

void BrowserTreeArea::on_filter_list_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    m_window.count_handled_event();
    show_list_context_menu(arguments.point);
}

void BrowserTreeArea::on_tree_drag_start(Controls::DragStartQueryEventArgs& arguments)
{
    arguments.allowed = true;
}

void BrowserTreeArea::on_tree_drag_get_data(Controls::DragGetDataArgs& arguments)
{
    m_commands.begin_tree_drag();
    arguments.data = this;
}

void BrowserTreeArea::on_tree_drag_over(Controls::DragOverQueryEventArgs& arguments)
{
    arguments.effect = is_column_drag(arguments.source)
                           ? m_commands.tree_drop_effect(tree_entry_at(*m_library.get_tree(), arguments.point),
                                                         option_of(arguments.modifiers))
                           : 0;
}

void BrowserTreeArea::on_tree_drop(const Controls::DropEventArgs& arguments)
{
    m_window.count_handled_event();
    if (is_column_drag(arguments.source))
    {
        PVNLib::FilterCategory* target = tree_entry_at(*m_library.get_tree(), arguments.point);
        run_reporting_failure(m_window.get_form(),
                              [&] { m_commands.drop_on_tree(target, option_of(arguments.modifiers)); });
    }
    drag_control = nullptr;
}

void BrowserTreeArea::on_filter_list_drag_over(Controls::DragOverQueryEventArgs& arguments)
{
    arguments.effect = DragRules::filter_list_drag_effect(is_column_drag(arguments.source) && drag_control != nullptr,
                                                          option_of(arguments.modifiers));
}

void BrowserTreeArea::bind_drags()
{
    using Zelk::Events::make_invoke_adapter;
    Controls::TreeView& tree = *m_library.get_tree();
    Controls::ListBox& list = *m_library.get_list();
    const auto ours = [this](const Zelk::Object* source) { return is_column_drag(source); };
    tree.set_allow_drag(true);
    list.set_allow_drag(true);
    tree.m_context_menu_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_tree_context_menu));
    list.m_context_menu_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_filter_list_context_menu));
    tree.m_drag_start_query_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_tree_drag_start));
    tree.m_drag_data_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_tree_drag_get_data));
    tree.m_drag_over_query_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_tree_drag_over));
    tree.m_drop_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_tree_drop));
    list.m_drag_start_query_event.set_handler(call<Controls::DragStartQueryEventArgs>(
        [this](auto& arguments) { arguments.allowed = !m_library.get_list()->model().get_marked_indices().empty(); }));
    list.m_drag_data_event.set_handler(call<Controls::DragGetDataArgs>([this](auto& arguments) {
        m_commands.begin_list_drag();
        arguments.data = this;
    }));
    list.m_drag_over_query_event.set_handler(make_invoke_adapter(this, &BrowserTreeArea::on_filter_list_drag_over));
    list.m_drop_event.set_handler(call<const Controls::DropEventArgs>([this, ours](auto& arguments) {
        m_window.count_handled_event();
        if (ours(arguments.source))
        {
            const int index = m_library.get_list()->model().get_item_at(arguments.point.y);
            auto* row =
                index >= 0
                    ? static_cast<PVNLib::FilterCategoryItem*>(m_library.get_list()->model().get_item_data(index))
                    : nullptr;
            run_reporting_failure(m_window.get_form(),
                                  [&] { m_commands.drop_on_list(row, option_of(arguments.modifiers)); });
        }
        drag_control = nullptr;
    }));
    // The artboards list reorders its own rows.
    Controls::ListBox& artboards = *m_frame.artboards_list;
    artboards.set_allow_drag(true);
    artboards.m_drag_start_query_event.set_handler(call<Controls::DragStartQueryEventArgs>(
        [this](auto& arguments) { arguments.allowed = !m_projects.get_selected_artboards().empty(); }));
    artboards.m_drag_data_event.set_handler(
        call<Controls::DragGetDataArgs>([this](auto& arguments) { arguments.data = m_frame.artboards_list; }));
    artboards.m_drag_over_query_event.set_handler(call<Controls::DragOverQueryEventArgs>(
        [this](auto& arguments) { arguments.effect = arguments.source == m_frame.artboards_list ? 1 : 0; }));
    artboards.m_drop_event.set_handler(call<const Controls::DropEventArgs>([this](auto& arguments) {
        m_window.count_handled_event();
        if (arguments.source == m_frame.artboards_list)
            run_reporting_failure(m_window.get_form(), [&] {
                m_projects.move_selected_artboards(m_frame.artboards_list->model().get_item_at(arguments.point.y));
            });
    }));
}

} // namespace PVN
