// The context menus of the category tree and the filter list: their items from the current category's kind and the
// list's selection, where they open, and the command each item runs.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Browser/Logic/CategoryMenus.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/DocumentsHeaderItem.h"

#include "Controls/ChildControl.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"

#include <algorithm>
#include <memory>

namespace PVN
{

using namespace BrowserFormParts;
namespace Ids = BrowserMenuIds;

namespace
{

// Gives the client point for a menu opened from the keyboard, so callers must still convert it to
// the screen, as show_context_menu does. The row's top is in content units; the scroll offset and
// the client height go along so that keyboard_menu_y can work out the height from what is in view.
Zelk::NativePoint keyboard_menu_point(double row_top, double scroll, double height)
{
    return {CategoryMenus::KEYBOARD_MENU_X, CategoryMenus::keyboard_menu_y(row_top, scroll, height)};
}

// Reduces a library category to the plain values that the menu rules read, so that CategoryMenus
// needs no library objects. Both menus go through here, so a new rule about the current category
// needs its value filled in here.
CategoryMenus::Category category_of(const FilterBrowserForm& form, const PVNLib::FilterCategory& category)
{
    CategoryMenus::Category current;
    const PVNLib::FilterCategory* parent = category.get_parent();
    current.kind = static_cast<int>(category.get_type());
    // A category without a parent leaves both parent flags false.
    current.below_favorites_root = parent != nullptr && parent->get_type() == PVNLib::CATEGORY_FAVORITES_ROOT;
    current.is_default = form.is_default_folder(&category);
    current.parent_is_project_root = parent != nullptr && parent->get_type() == PVNLib::CATEGORY_PROJECT_ROOT;
    current.holds_filters = category.get_filters_count(true) != 0;
    return current;
}

// The item of the submission wizard is enabled once the online library is given; those of commands that come later
// stay disabled until the program offers them.
std::vector<CategoryMenus::Item> with_offered_commands(std::vector<CategoryMenus::Item> items, bool online_library)
{
    // The list came in by value, so the caller's items stay as they are. Each step here can only
    // switch an item off: one that the menu rules disabled stays disabled even when the online
    // library is given and its command is offered.
    for (CategoryMenus::Item& item : items)
    {
        // Items are recognised by their caption. A caption changed in the menu rules must change
        // here and in run_context_item too, or the item loses its check and its command.
        if (item.text == L"Submit To Library...")
            item.enabled = item.enabled && online_library;
        const std::uint32_t id =
            item.text == L"Submit To Library..."     ? static_cast<std::uint32_t>(Ids::SUBMIT_TO_LIBRARY)
            : item.text == L"Import into Project..." ? static_cast<std::uint32_t>(Ids::IMPORT_INTO_PROJECT)
                                                     : 0;
        // Id 0 marks an item without an entry in the window's command table; its state stays as
        // the menu rules set it.
        if (id != 0)
        {
            const auto* row = FilterBrowserForm::commands().find(id);
            // A command missing from the table counts as one not offered.
            item.enabled = item.enabled && row != nullptr && row->offered();
        }
    }
    return items;
}

} // namespace

// Collects the library items behind the marked rows. The result can be shorter than the list of
// marked rows, because a row without item data is skipped. The pointers are plain ones, and
// nothing here takes them over.
std::vector<PVNLib::FilterCategoryItem*> marked_list_items(const Controls::ListBox& list)
{
    std::vector<PVNLib::FilterCategoryItem*> items;
    // Item data is untyped, so the cast holds only if the rows were given FilterCategoryItem
    // pointers; a pointer stored as another type would be misread.
    for (const int index : list.model().get_marked_indices())
        if (void* data = list.model().get_item_data(index))
            items.push_back(static_cast<PVNLib::FilterCategoryItem*>(data));
    return items;
}

// Without a current category the result is empty, and show_context_menu then opens nothing.
std::vector<CategoryMenus::Item> FilterBrowserForm::tree_menu_items() const
{
    const PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        return {};
    return with_offered_commands(CategoryMenus::tree_menu(category_of(*this, *category)),
                                 m_notices.online_library != nullptr);
}

// Sums up the marked rows for the menu rules, which get counts and flags and never the items
// themselves.
std::vector<CategoryMenus::Item> FilterBrowserForm::list_menu_items() const
{
    const PVNLib::FilterCategory* category = get_current_category();
    if (category == nullptr)
        return {};
    CategoryMenus::Selection selection;
    // Two marked folders, one of them the default, and one filter give count 3, folders 2, filters
    // 1 and holds_default_folder true.
    for (PVNLib::FilterCategoryItem* item : marked_list_items(*m_library.filter_list))
    {
        ++selection.count;
        if (auto* folder = dynamic_cast<PVNLib::FilterCategory*>(item))
        {
            ++selection.folders;
            const bool is_default = is_default_folder(folder);
            selection.holds_default_folder = selection.holds_default_folder || is_default;
            // Each folder overwrites this flag, so after the loop it speaks for the last folder
            // only; the test below the loop keeps it just for a single marked row.
            selection.single_folder_is_default = is_default;
            selection.holds_filters = selection.holds_filters || folder->get_filters_count(true) != 0;
        }
        else
            ++selection.filters;
    }
    // With a filter and the default folder marked, the loop leaves the flag true although the
    // selection is no single folder, so it is cleared here.
    if (selection.count != 1)
        selection.single_folder_is_default = false;
    CategoryMenus::Context context;
    context.project_open = has_project();
    context.library_has_filters = !m_visual->get_filter_storage().is_empty();
    return with_offered_commands(CategoryMenus::list_menu(category_of(*this, *category), selection, context),
                                 m_notices.online_library != nullptr);
}

// Runs a menu item by its caption. from_list tells which menu it came from, and for_selection
// whether it acts on the marked rows or on the current category. A caption that matches no branch
// does nothing, so a new menu item needs its branch here.
void FilterBrowserForm::run_context_item(const std::wstring& text, bool from_list, bool for_selection)
{
    PVNLib::FilterCategory* category = get_current_category();
    // The list's folder items act on the current row when it is a folder, else on the current category.
    PVNLib::FilterCategory* target = category;
    // The tree's menu, and list items that are not for the selection, keep the current category as
    // their target. So does a current row that is a filter, since the cast then gives null.
    if (from_list && for_selection)
        if (auto* row = dynamic_cast<PVNLib::FilterCategory*>(find_current_item()))
            target = row;
    // These captions name one action for different kinds of category, so they share a branch; the
    // two delete methods take no caption and must tell the kinds apart by themselves.
    const bool deletes = text == L"Delete..." || text == L"Unlink..." || text == L"Remove from List" ||
                         text == L"Clear..." || text == L"Remove from History";
    if (deletes)
    {
        // Both flags are needed: a delete item of the list's menu that is not for the selection
        // removes the current category, not the marked rows.
        if (from_list && for_selection)
            delete_selected_items();
        else
            delete_current_category();
    }
    else if (text == L"New Folder...")
        new_folder(from_list);
    else if (text == L"Rename...")
        from_list ? start_list_rename() : start_tree_rename();
    else if (text == L"Set as Default")
        set_as_default(target, from_list);
    else if (text == L"Properties...")
        edit_storage_folder(target);
    else if (text == L"Add Storage Folder...")
        add_storage_folder();
    else if (text == L"Refresh")
        refresh_storage_folders();
    else if (text == L"Locate Folder")
        locate_folder(target);
    else if (text == L"Locate File")
        locate_file();
    else if (text == L"Locate Category")
        locate_category();
    else if (text == L"Add to Favorites")
        add_to_favorites();
    else if (text == L"Edit")
        on_edit_filter();
    else if (text == L"New Filter")
    {
        // on_new_filter takes no target, so a folder chosen in the list has to become the current
        // category before it is called.
        if (target != category)
            select_category(target);
        on_new_filter();
    }
    else if (text == L"Download More Filters...")
    {
        // The web page opens at the library category chosen: the list's current row, else the tree's category;
        // a filter and any category outside the library choose none.
        PVNLib::FilterCategoryItem* chosen = category;
        // Several rows marked, or none, are no current row.
        if (PVNLib::FilterCategoryItem* current = from_list ? find_current_item() : nullptr)
            chosen = current;
        // The cast gives null for a filter as well as for no item, which is why the next test
        // looks at chosen itself too.
        const auto* folder = dynamic_cast<const PVNLib::FilterCategory*>(chosen);
        // No chosen item and the library's root both open the site with id 0. A FilterCategoryLib
        // opens it with its own id, and anything else opens no page.
        if (chosen == nullptr || (folder != nullptr && folder->get_type() == PVNLib::CATEGORY_LIBRARY_ROOT))
            open_library_website(0);
        else if (const auto* library = dynamic_cast<const PVNLib::FilterCategoryLib*>(chosen))
            open_library_website(library->get_library_id());
    }
    else if (text == L"Submit To Library...")
        run_command(Ids::SUBMIT_TO_LIBRARY);
    else if (text == L"Import into Project...")
        run_command(Ids::IMPORT_INTO_PROJECT);
}

void FilterBrowserForm::on_preview_context_menu(Controls::ContextMenuEventArgs& arguments)
{
    // Counted before the work starts, so an event whose work fails is counted as well.
    ++m_handled_events;
    run_reporting_failure(*m_form, [&] { show_preview_context_menu(arguments.point); });
}

// Builds a popup that mirrors part of the main menu and runs the picked command once the popup is
// gone. It reads captions and states from the main menu, so update_commands has to come before the
// items are built.
void FilterBrowserForm::show_preview_context_menu(const Zelk::NativePoint& point)
{
    Controls::FilterPreview* preview = active_preview();
    if (preview == nullptr || m_documents.no_documents)
        return;
    // The items are the main menu's, in the state it gives them now; Paste Image asks the clipboard.
    update_commands();
    Controls::MainMenu& main = m_form->get_main_menu();
    struct Entry
    {
        std::uint32_t id;
        // The id of the submenu item that holds the entry, or 0 for the top level.
        std::uint32_t submenu;
    };
    // Zero also stands for no choice in chosen below, so no real command in the table may have
    // this id.
    static constexpr std::uint32_t SEPARATOR_ENTRY = 0;
    // Order matters: PREVIEW_SIZE must stand before the entries that name it as their submenu.
    // Until its item exists they would be added to the top level instead.
    static constexpr Entry entries[] = {
        {Ids::COPY_IMAGE, 0},
        {Ids::PASTE_IMAGE, 0},
        {SEPARATOR_ENTRY, 0},
        {Ids::ZOOM_IN, 0},
        {Ids::ZOOM_OUT, 0},
        {Ids::ACTUAL_PIXELS, 0},
        {Ids::ZOOM_TO_FIT, 0},
        {SEPARATOR_ENTRY, 0},
        {Ids::SHOW_BORDER, 0},
        {Ids::SHOW_ORIGINAL, 0},
        {SEPARATOR_ENTRY, 0},
        {Ids::PREVIEW_SIZE, 0},
        {Ids::PREVIEW_ACTUAL, Ids::PREVIEW_SIZE},
        {Ids::PREVIEW_REDUCED, Ids::PREVIEW_SIZE},
        {SEPARATOR_ENTRY, Ids::PREVIEW_SIZE},
        {Ids::HIDE_SIZE_NOTICE, Ids::PREVIEW_SIZE},
    };
    // Lives outside the block so that the id outlasts the menu and the command runs with the menu
    // already closed.
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        Controls::MenuItem* size = nullptr;
        for (const Entry& entry : entries)
        {
            // There is one submenu pointer, so any entry with a submenu id lands under
            // PREVIEW_SIZE; a second submenu would need a pointer of its own. The casts give both
            // branches the common type Menu.
            Controls::Menu& into = entry.submenu != 0 && size != nullptr ? static_cast<Controls::Menu&>(*size)
                                                                         : static_cast<Controls::Menu&>(menu);
            if (entry.id == SEPARATOR_ENTRY)
            {
                into.add_separator();
                continue;
            }
            // The caption and state are read from this item, so each id in the table must also be
            // in the main menu.
            const Controls::MenuItem* source = main.get_item(entry.id);
            // The two size modes exclude each other and so share radio group 1; the other items
            // are plain ones in group 0.
            const bool radio = entry.id == Ids::PREVIEW_ACTUAL || entry.id == Ids::PREVIEW_REDUCED;
            Controls::MenuItem* item = into.add_item(source->get_caption(), L"", entry.id, radio, radio ? 1 : 0);
            if (entry.id == Ids::PREVIEW_SIZE)
            {
                // The submenu's own item takes no enabled or checked state from the main menu;
                // only the entries inside it do.
                size = item;
                continue;
            }
            // The zoom commands need a preview that holds an image.
            const bool zoom = entry.id == Ids::ZOOM_IN || entry.id == Ids::ZOOM_OUT || entry.id == Ids::ACTUAL_PIXELS ||
                              entry.id == Ids::ZOOM_TO_FIT;
            // Paste Image ignores the main menu's state and asks can_paste_image. A zoom command
            // needs both conditions: Zoom In enabled in the main menu is still disabled here while
            // the preview is not interactive.
            item->set_enabled(entry.id == Ids::PASTE_IMAGE
                                  ? can_paste_image()
                                  : source->is_enabled() && (!zoom || preview->is_interactive()));
            item->set_checked(source->is_checked());
        }
        // From the keyboard the menu opens over the middle of the preview.
        Zelk::NativePoint at = point;
        // The point (-1, -1) marks a menu asked for from the keyboard. A client area of 400 by 300
        // then gives the client point (200, 150), which is converted to the screen as popup is
        // given screen points.
        if (point.x == -1 && point.y == -1)
        {
            const Controls::ControlRect client = preview->get_client_rect();
            at = preview->client_to_screen({client.width() / 2, client.height() / 2});
        }
        // The id is copied while the menu still exists, because the picked item belongs to it. A
        // menu closed without a choice leaves chosen at 0.
        if (const Controls::MenuItem* picked = menu.popup(at.x, at.y))
            chosen = picked->get_identifier();
    }
    if (chosen != 0)
        run_command(chosen);
}

// Finds the tab meant, makes it the tab that the window's commands act on while the menu is open
// and its command runs, and then undoes that.
void FilterBrowserForm::show_tab_context_menu(const Zelk::NativePoint& point)
{
    DocumentsViewControl& tabs = *m_documents.documents_view;
    const bool from_keyboard = point.x == -1 && point.y == -1;
    // A keyboard request has no position to convert; the search then goes by the hot tab and never
    // reads this point.
    const Zelk::NativePoint at = from_keyboard ? Zelk::NativePoint{} : tabs.screen_to_client(point);
    const auto under = [&](const DocumentsHeaderItem& item) {
        if (from_keyboard)
            return item.hot;
        const Zelk::Graphics::Rect& tab = item.tab_rect;
        // The right and bottom edges are excluded, so neighbouring tabs do not both match: with
        // tabs from 0 to 100 and from 100 to 200, x = 100 belongs to the second.
        return at.x >= tab.left.get_value() && at.x < tab.right.get_value() && at.y >= tab.top.get_value() &&
               at.y < tab.bottom.get_value();
    };
    const auto found = std::find_if(tabs.get_items().begin(), tabs.get_items().end(),
                                    [&](const std::unique_ptr<DocumentsHeaderItem>& item) { return under(*item); });
    // A header item without a view stands for no document, so it gets no menu.
    if (found == tabs.get_items().end() || (*found)->view == nullptr)
        return;
    // The header item belongs to the tabs' list, and a command such as Close Tab may remove it. It
    // must not be read after run_command.
    DocumentsHeaderItem& item = **found;
    // The menu's items are the window's tab commands for this tab: their rules enable them and the table runs the
    // one chosen on it.
    struct TabScope
    {
        FilterBrowserForm& form;
        // Runs on every way out, exceptions included, and after run_command, since scope is
        // declared in the function's outer block. Clearing the tab before the update makes the
        // main menu's states follow the usual tab again.
        ~TabScope()
        {
            form.m_documents.menu_tab = nullptr;
            form.update_commands();
        }
    } scope{*this};
    // Has to be set before update_commands, whose rules read it, and the menu items below copy the
    // states that this update gives.
    m_documents.menu_tab = &item;
    update_commands();
    struct Entry
    {
        std::uint32_t id;
        const wchar_t* caption;
    };
    static constexpr std::uint32_t SEPARATOR_ENTRY = 0;
    // The captions are the menu's own; only the ids and enabled states come from the main menu.
    static constexpr Entry entries[] = {
        {Ids::RENAME_TABS, L"Rename..."},
        {Ids::DUPLICATE_TAB, L"Duplicate Tab"},
        {SEPARATOR_ENTRY, L""},
        {Ids::CLOSE_TAB, L"Close Tab"},
    };
    std::uint32_t chosen = 0;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        for (const Entry& entry : entries)
        {
            if (entry.id == SEPARATOR_ENTRY)
            {
                menu.add_separator();
                continue;
            }
            const Controls::MenuItem* source =
                Controls::CommandTable<FilterBrowserForm>::find_item(m_form->get_main_menu(), entry.id);
            // An id that the main menu does not have gives a disabled item.
            menu.add_item(entry.caption, entry.id)->set_enabled(source != nullptr && source->is_enabled());
        }
        // From the keyboard the menu opens below the tab.
        const Zelk::NativePoint where =
            from_keyboard ? tabs.client_to_screen({item.tab_rect.left.get_value(), item.tab_rect.bottom.get_value()})
                          : point;
        if (const Controls::MenuItem* picked = menu.popup(where.x, where.y))
            chosen = picked->get_identifier();
    }
    // The command takes the tab; the main menu's Close Tab then follows the count of tabs left.
    if (chosen != 0)
        run_command(chosen);
}

// Opens the menu at a client point of the control, runs the chosen item and then settles the
// focus. The chosen item is a pointer into items, so that vector must live until the call returns;
// the temporaries passed by the two callers do.
void BrowserTreeArea::show_context_menu(const std::vector<CategoryMenus::Item>& items, Controls::Control& control,
                                        const Zelk::NativePoint& at, bool from_list)
{
    if (items.empty())
        return;
    const CategoryMenus::Item* chosen = nullptr;
    {
        Controls::PopupMenu menu;
        Zelk::ReleaseGuard guard(menu);
        // Ids start at 1 and count separators too, so an id less one is the item's index. For New
        // Folder, a separator and Rename the ids are 1, 2 and 3, and picking 3 gives items[2].
        std::uint32_t id = 1;
        for (const CategoryMenus::Item& item : items)
        {
            // An item with empty text stands for a separator.
            if (item.text.empty())
                menu.add_separator();
            else
                menu.add_item(item.text, id)->set_enabled(item.enabled);
            ++id;
        }
        const Zelk::NativePoint screen = control.client_to_screen(at);
        if (const Controls::MenuItem* picked = menu.popup(screen.x, screen.y))
            chosen = &items[picked->get_identifier() - 1];
    }
    Controls::ListBox& list = *m_library.get_list();
    if (chosen == nullptr)
    {
        // A list menu closed without a choice hands the focus back to the list; the tree's menu
        // leaves the focus alone.
        if (from_list)
            list.set_focus();
        return;
    }
    run_reporting_failure(m_window.get_form(),
                          [&] { m_commands.run_context_item(chosen->text, from_list, chosen->for_selection); });
    // The in-place edits keep the focus; every other item gives it back to the list (the tree while the current
    // category is empty).
    if (from_list && chosen->text != L"New Folder..." && chosen->text != L"Rename...")
    {
        // Read again after the command, which may have selected, removed or emptied a category.
        const PVNLib::FilterCategory* current = m_navigation.get_current_category();
        if (current != nullptr && current->get_items_count(false) == 0)
            m_library.get_tree()->set_focus();
        else
            list.set_focus();
    }
}

void BrowserTreeArea::show_tree_context_menu(const Zelk::NativePoint& point)
{
    // A command of the menu never runs while a source image is being read.
    m_images.wait_for_load();
    // The entry is settled before the menu is built: tree_menu_items describes the current
    // category, so a clicked entry has to be selected first.
    Controls::TreeModel& model = m_library.get_tree()->model();
    const double scroll = m_library.get_tree()->get_scroll_position(Controls::SCROLL_VERTICAL);
    Zelk::NativePoint at;
    if (point.x == -1 && point.y == -1)
    {
        // From the keyboard the menu belongs to the selected entry; with none selected there is
        // nothing to open it for.
        Controls::TreeView::Item* selected = model.get_selected_item();
        if (selected == nullptr)
            return;
        at =
            keyboard_menu_point(model.get_item_top(selected), scroll, m_library.get_tree()->get_client_rect().height());
    }
    else
    {
        // Entries are looked up in content units, so the scroll offset is added to the client
        // height: a click at y = 30 with the tree scrolled by 200 looks for the entry at 230.
        at = m_library.get_tree()->screen_to_client(point);
        // A click on an entry makes it the current one; with none under the pointer the selected entry counts.
        if (Controls::TreeView::Item* entry = model.get_item_at(at.y + scroll))
            m_navigation.select_category(static_cast<PVNLib::FilterCategory*>(entry->data));
        else if (model.get_selected_item() == nullptr)
            return;
    }
    show_context_menu(m_commands.tree_menu_items(), *m_library.get_tree(), at, false);
}

// Unlike in the tree, a click here changes neither the selection nor the current category; the
// items follow the rows already marked, and with none marked the menu still opens on the current
// category's items.
void BrowserTreeArea::show_list_context_menu(const Zelk::NativePoint& point)
{
    m_images.wait_for_load();
    Zelk::NativePoint at;
    if (point.x == -1 && point.y == -1)
    {
        // Several rows may be marked; the keyboard menu opens at the first one the model reports.
        const std::vector<int> marked = m_library.get_list()->model().get_marked_indices();
        if (marked.empty())
            return;
        at = keyboard_menu_point(m_library.get_list()->model().get_item_top(marked.front()),
                                 m_library.get_list()->get_scroll_position(Controls::SCROLL_VERTICAL),
                                 m_library.get_list()->get_client_rect().height());
    }
    else
        at = m_library.get_list()->screen_to_client(point);
    show_context_menu(m_commands.list_menu_items(), *m_library.get_list(), at, true);
}

} // namespace PVN
