// The main window's library column: renaming categories and filters in place.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/InPlaceRename.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Services/MessageBoxes.h"

#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/Edit.h"

#include "PVNCommon/MessageBox.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

using namespace BrowserFormParts;

// The two edits differ only in which handlers they get, and both pairs forward to the same
// on_rename_key and on_rename_focus. The position given here is temporary: start_tree_rename and
// start_list_rename set new bounds each time an edit is opened.
Controls::Edit* BrowserLibraryColumn::make_rename_edit(Controls::Control* parent, bool tree)
{
    using Zelk::Events::make_invoke_adapter;
    Controls::EditOptions options;
    auto* edit = place(new Controls::Edit(parent, options), {0, 0, RENAME_WIDTH, RENAME_HEIGHT}, L | T, false);
    edit->set_max_length(100);
    edit->key_down_event.set_handler(tree ? make_invoke_adapter(this, &BrowserLibraryColumn::on_tree_rename_key)
                                          : make_invoke_adapter(this, &BrowserLibraryColumn::on_filter_rename_key));
    edit->focus_event.set_handler(tree ? make_invoke_adapter(this, &BrowserLibraryColumn::on_tree_rename_focus)
                                       : make_invoke_adapter(this, &BrowserLibraryColumn::on_filter_rename_focus));
    return edit;
}

void BrowserLibraryColumn::on_tree_rename_key(const Controls::KeyboardEventArgs& arguments)
{
    on_rename_key(arguments);
}

void BrowserLibraryColumn::on_filter_rename_key(const Controls::KeyboardEventArgs& arguments)
{
    on_rename_key(arguments);
}

void BrowserLibraryColumn::on_tree_rename_focus(const Controls::FocusEventArgs& arguments)
{
    on_rename_focus(arguments);
}

void BrowserLibraryColumn::on_filter_rename_focus(const Controls::FocusEventArgs& arguments)
{
    on_rename_focus(arguments);
}

void BrowserLibraryColumn::on_tree_scrolled(const Controls::ControlNotificationEventArgs& arguments)
{
    on_rename_scrolled(arguments);
}

void BrowserLibraryColumn::on_filter_list_scrolled(const Controls::ControlNotificationEventArgs& arguments)
{
    on_rename_scrolled(arguments);
}

// Returns false and changes nothing when no entry is selected, the entry carries no category or
// the category may not be renamed. Otherwise the edit is open and focused on return, and the typed
// name arrives later through commit_tree_rename.
bool FilterBrowserForm::start_tree_rename()
{
    Controls::TreeView::Item* item = m_library.category_tree->model().get_selected_item();
    // The static_cast checks nothing, so an entry's data has to be either null or a
    // FilterCategory.
    auto* category = item != nullptr ? static_cast<PVNLib::FilterCategory*>(item->data) : nullptr;
    if (category == nullptr || !InPlaceRename::is_renamable_category(*category))
        return false;
    // Drops a rename that is still open without committing it. It has to come before the new
    // target is set, because end_rename clears rename_target. The form does not take the focus,
    // since the edit takes it below.
    m_library.end_rename(false);
    // This may scroll the tree, so it has to run before the scroll position is read for the edit's
    // place. If the scrolling raises a notification, both edits are already hidden and
    // on_rename_scrolled finds nothing to end.
    m_library.category_tree->model().ensure_visible(item);
    // The entry's name sits below the gap of an entry that opens a group.
    const double gap =
        item->separator_above ? std::floor(m_library.category_tree->model().get_separator_height(true)) : 0.0;
    // Turns the entry's place in the tree's content into one in the visible area: an entry at 400
    // without a gap, in a tree scrolled by 300, gives 100.
    const double top = m_library.category_tree->model().get_item_top(item) + gap -
                       m_library.category_tree->get_scroll_position(Controls::SCROLL_VERTICAL);
    // Over the entry's name: the tree indents the row, and the entry's drawing indents its expander, picture
    // and name once more.
    const double left =
        TREE_TEXT_INDENT + 2 * Controls::TreeModel::INDENT * m_library.category_tree->model().get_depth(item);
    const double row = m_library.category_tree->model().get_line_height();
    // Centres the edit on the row at a whole offset. A row 3 higher than the edit moves it down by
    // 1; a row 3 lower gives -1.5, floored to -2, so the edit starts above the row.
    const double edit_top = top + std::floor((row - RENAME_HEIGHT) / 2);
    // A narrow tree keeps the whole edit in view.
    const double room = m_library.category_tree->get_client_rect().width() - left - 2;
    // The lower bound is itself capped at RENAME_WIDTH because std::clamp needs its lower bound
    // not to exceed the upper one. With a RENAME_WIDTH of at least 60, a room of 40 still gives an
    // edit 60 wide.
    const double width = std::clamp(room, std::min(RENAME_WIDTH, 60.0), RENAME_WIDTH);
    m_library.tree_rename_edit->set_bounds({left, edit_top, left + width, edit_top + RENAME_HEIGHT});
    m_library.tree_rename_edit->set_text(category->get_name());
    // Set before the edit is shown and focused, because on_rename_key and leave_rename do nothing
    // while the target is null.
    m_library.rename_target = category;
    m_library.tree_rename_edit->set_visible(true);
    m_library.tree_rename_edit->set_focus();
    m_library.tree_rename_edit->select_all(true);
    return true;
}

// Opens the edit over the list's current row, which may be a folder or a filter. Exactly one row
// has to be marked, and the renaming rules look at the category being shown as well as the row. A
// false result leaves an open rename as it was.
bool FilterBrowserForm::start_list_rename()
{
    PVNLib::FilterCategoryItem* item = find_current_item();
    if (item == nullptr || m_library.filter_list->model().get_marked_indices().size() != 1 ||
        !InPlaceRename::is_renamable_row(*item, get_current_category()))
        return false;
    m_library.end_rename(false);
    const int index = m_library.filter_list->get_selected_index();
    // As in the tree, the row is brought into view before its top and the scroll position are
    // read.
    m_library.filter_list->model().ensure_visible(index);
    const double top = m_library.filter_list->model().get_item_top(index) -
                       m_library.filter_list->get_scroll_position(Controls::SCROLL_VERTICAL);
    // Over the row's name: the folder's name in the middle, the filter's on its upper line.
    const bool folder = dynamic_cast<PVNLib::FilterCategory*>(item) != nullptr;
    const double edit_top = folder ? top + std::floor((LIST_ROW_HEIGHT - RENAME_HEIGHT) / 2) : top + 6;
    m_library.filter_rename_edit->set_bounds(
        {LIST_TEXT_LEFT - 3, edit_top, LIST_TEXT_LEFT - 3 + RENAME_WIDTH, edit_top + RENAME_HEIGHT});
    const auto* category = dynamic_cast<PVNLib::FilterCategory*>(item);
    // A row that is not a folder is taken to be a filter without a null check, so is_renamable_row
    // must let through no other kind of item.
    m_library.filter_rename_edit->set_text(category != nullptr ? category->get_name()
                                                               : dynamic_cast<PVNLib::FilterInfo*>(item)->get_name());
    m_library.rename_target = item;
    m_library.filter_rename_edit->set_visible(true);
    m_library.filter_rename_edit->set_focus();
    m_library.filter_rename_edit->select_all(true);
    return true;
}

// Closes whichever edit is open and keeps nothing of its text; committing is the caller's work. It
// may be called with no rename open. Pass false when the focus is about to go elsewhere or should
// stay where it is.
void BrowserLibraryColumn::end_rename(bool focus_window)
{
    rename_target = nullptr;
    // Hiding a focused edit moves the focus: that is no second commit.
    for (Controls::Edit* edit : {tree_rename_edit, filter_rename_edit})
    {
        edit->focus_event.set_suppressed(true);
        edit->set_visible(false);
        edit->focus_event.set_suppressed(false);
    }
    if (focus_window)
        m_window.get_form().set_focus();
}

// Ends a rename the user walked away from, by a lost focus or by scrolling. Unlike the Enter key,
// it closes the edit even when the commit refuses the name, so the old name then stands.
void BrowserLibraryColumn::leave_rename(bool commit)
{
    // A commit that succeeded has already cleared the target, so a late focus notification stops
    // here.
    if (rename_target == nullptr)
        return;
    // Committing can show a message box, which takes the focus from the edit. Without the
    // suppression that loss would come back through on_rename_focus and start a second commit.
    for (Controls::Edit* edit : {tree_rename_edit, filter_rename_edit})
        edit->focus_event.set_suppressed(true);
    // An exception from the commit is held back until the focus events work again and the edit is
    // closed, and is raised after that.
    Zelk::DeferredException deferred;
    if (commit)
        deferred.run([&] {
            // Starting a rename hides both edits first, so the visible one tells which kind of
            // rename is open.
            if (tree_rename_edit->is_visible())
                m_commands.commit_tree_rename();
            else
                m_commands.commit_list_rename(true);
        });
    for (Controls::Edit* edit : {tree_rename_edit, filter_rename_edit})
        edit->focus_event.set_suppressed(false);
    end_rename(true);
    deferred.raise_if_any();
}

// Enter commits and Escape abandons; other keys go on to the edit untouched. After a refused name,
// Enter leaves the edit open with its target still set, so the user can correct the text.
void BrowserLibraryColumn::on_rename_key(const Controls::KeyboardEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        if (rename_target == nullptr)
            return;
        const std::int32_t key = arguments.event.key;
        if (key != ESCAPE_KEY && key != RETURN_KEY)
            return;
        arguments.event.set_handled();
        arguments.event.propagate = false;
        auto* edit = dynamic_cast<Controls::Edit*>(arguments.sender);
        // Both outcomes can take the focus from the edit, by hiding it or by showing a message.
        // Unsuppressed, that would commit again, and after Escape it could save a name the user
        // gave up.
        edit->focus_event.set_suppressed(true);
        Zelk::DeferredException deferred;
        deferred.run([&] {
            if (key == ESCAPE_KEY)
                end_rename(true);
            else if (edit == tree_rename_edit)
                m_commands.commit_tree_rename();
            else
                m_commands.commit_list_rename(false);
        });
        edit->focus_event.set_suppressed(false);
        deferred.raise_if_any();
    });
}

// Gaining the focus needs no action. Losing it commits, so a click elsewhere keeps the typed name
// if the name is accepted.
void BrowserLibraryColumn::on_rename_focus(const Controls::FocusEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        if (!arguments.event.focused)
            leave_rename(true);
    });
}

// The edit sits at a fixed place worked out when it was opened, so after scrolling it would lie
// over a different row. Only the edit of the control that scrolled counts: scrolling the tree
// leaves a rename in the list open.
void BrowserLibraryColumn::on_rename_scrolled(const Controls::ControlNotificationEventArgs& arguments)
{
    m_window.count_handled_event();
    run_reporting_failure(m_window.get_form(), [&] {
        const bool from_tree = arguments.sender == category_tree;
        if ((from_tree ? tree_rename_edit : filter_rename_edit)->is_visible())
            leave_rename(true);
    });
}

// Each return without end_rename leaves the edit open: on_rename_key lets it stay for another try,
// while leave_rename closes it afterwards.
void FilterBrowserForm::commit_tree_rename()
{
    auto* category = dynamic_cast<PVNLib::FilterCategory*>(m_library.rename_target);
    if (category == nullptr || !InPlaceRename::is_renamable_category(*category))
        return;
    // The text is cleaned before the comparison, so a difference that cleaning removes counts as
    // no change and the library is not asked to rename.
    const std::wstring name = InPlaceRename::clean_name(m_library.tree_rename_edit->get_text());
    if (name == category->get_name())
    {
        m_library.end_rename(true);
        return;
    }
    // A refused name (empty, a forbidden character, "." or "..", taken) is explained by the library; the edit
    // stays open for another try.
    bool renamed = false;
    run_reporting_failure(*m_form, [&] { renamed = category->rename(name, m_visual->get_filter_storage()); });
    if (!renamed)
        return;
    // The local pointer carries the category from here on, because end_rename clears
    // rename_target.
    m_library.end_rename(true);
    if (Controls::TreeView::Item* entry = m_library.category_tree->model().find_item_by_data(category))
        entry->text = category->get_name();
    m_library.category_tree->invalidate();
    say(L"category renamed: " + category->get_name());
}

// Commits the list's edit for a folder or a filter. The leaving flag is true when the user has
// moved away: the filter branch then shows no message for an empty name and does not call the
// focus back to the form. The folder branch ignores the flag.
void FilterBrowserForm::commit_list_rename(bool leaving)
{
    if (m_library.rename_target == nullptr)
        return;
    PVNLib::FilterStorage& storage = m_visual->get_filter_storage();
    const std::wstring name = InPlaceRename::clean_name(m_library.filter_rename_edit->get_text());
    if (auto* category = dynamic_cast<PVNLib::FilterCategory*>(m_library.rename_target))
    {
        if (!InPlaceRename::is_renamable_category(*category))
            return;
        if (name == category->get_name())
        {
            m_library.end_rename(true);
            return;
        }
        bool renamed = false;
        run_reporting_failure(*m_form, [&] { renamed = category->rename(name, storage); });
        if (!renamed)
        {
            // The rename is still open here. Both callers suppress the edit's focus event around
            // the commit, so moving the focus does not commit the refused name again.
            m_form->set_focus();
            return;
        }
        m_library.end_rename(true);
        if (Controls::TreeView::Item* entry = m_library.category_tree->model().find_item_by_data(category))
            entry->text = category->get_name();
        m_library.category_tree->invalidate();
        // The list is filled again only if the renamed folder lies directly in the category being
        // shown.
        if (category->get_parent() == get_current_category())
            fill_filter_list(category);
        say(L"category renamed: " + category->get_name());
        return;
    }
    auto* filter = dynamic_cast<PVNLib::FilterInfo*>(m_library.rename_target);
    if (filter == nullptr)
        return;
    if (name == filter->get_name())
    {
        m_library.end_rename(!leaving);
        return;
    }
    // With Enter, an empty name is explained and the edit stays open. When leaving, the filter
    // quietly keeps its name and leave_rename closes the edit.
    if (name.empty())
    {
        if (!leaving)
        {
            show_message_box(m_form->get_handle(), L"Please specify the filter name.", MESSAGE_BUTTONS_OK,
                             MESSAGE_ICON_INFORMATION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
            m_form->set_focus();
        }
        return;
    }
    Zelk::LocalizedString localized = filter->get_localized_name();
    localized.set_value(name);
    // Has to be read before the rename, because the search needs the key the filter was known by
    // as well as its new one.
    const std::wstring former_key = PVNLib::FilterSearch::FilterSearchIndexer::get_filter_key(*filter);
    PVNLib::FilterCategory* category = get_current_category();
    // Project filters are renamed by a storage call of their own, and the search is not told of
    // their new names.
    const bool is_project_folder = category != nullptr && (category->get_type() == PVNLib::CATEGORY_PROJECT ||
                                                           category->get_type() == PVNLib::CATEGORY_PROJECT_ROOT);
    // A name the file system refuses (too long for it, say) keeps the filter's name and file: the reason is
    // shown and the edit stays for another try.
    const bool renamed = run_reporting_failure(
        *m_form,
        [&] {
            if (is_project_folder)
                storage.rename_project_filter(*filter, localized);
            else
                storage.rename_user_filter(*filter, localized);
        },
        Zelk::Strings::format(L"The filter cannot be renamed to '%ls'", name.c_str()));
    // The rename calls give no result of their own, so success here means that none of them threw.
    // The folder branch also checks the value returned by rename.
    if (!renamed)
    {
        if (!leaving)
            m_form->set_focus();
        return;
    }
    if (m_library.get_search() && !is_project_folder)
        m_library.get_search()->update_filters({former_key},
                                               {PVNLib::FilterSearch::FilterSearchIndexer::get_filter_key(*filter)});
    m_library.end_rename(!leaving);
    fill_filter_list(filter);
    m_library.category_tree->invalidate();
    // The filter's description is shown again only when the active document uses the renamed
    // filter.
    if (m_documents.active != nullptr && m_documents.active->get_filter() == filter)
        show_about(filter);
    say(L"filter renamed: " + filter->get_name() + L" in " + filter->get_path());
}

} // namespace PVN
