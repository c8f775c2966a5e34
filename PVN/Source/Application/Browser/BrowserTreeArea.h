// The main window's drags in the library column: what a drag from the category tree or the filter list carries
// while it runs, and the tree's commands, context menus and drops. The form owns one; it reaches the form's library
// column and documents through the form; the bodies are BrowserTreeCommands.cpp, BrowserContextMenus.cpp and
// BrowserDrops.cpp. UI thread only.
#pragma once

#include "Zelk_Core/Object.h"

#include <vector>

namespace Controls
{
class Control;
class ListBox;
} // namespace Controls

namespace Zelk
{
struct NativePoint;
}

namespace PVNLib
{
class FilterCategory;
class FilterCategoryItem;
} // namespace PVNLib

namespace PVN
{

class BrowserWindow;
class FilterBrowserForm;

class BrowserTreeArea : public virtual Zelk::Features::NonCopyable
{
public:
    BrowserTreeArea(BrowserWindow& window, FilterBrowserForm& browser) : m_window(window), m_browser(browser) {}

    void bind_drags();
    void report_refresh_problem();
    void drop_list_items(PVNLib::FilterCategory& target, bool option);
    // At a point of the control, or (-1, -1) from the keyboard.
    void show_tree_context_menu(const Zelk::NativePoint& point);
    void show_list_context_menu(const Zelk::NativePoint& point);

    // The dragged sub-folders and filters in order (not owned), the category they come from, and the control the
    // drag started in (the tree or the list; null while no drag of the column runs).
    std::vector<PVNLib::FilterCategoryItem*> drag_items;
    PVNLib::FilterCategory* drag_source = nullptr;
    const Controls::Control* drag_control = nullptr;

private:
    BrowserWindow& m_window;
    FilterBrowserForm& m_browser;
};

// The items of the list's marked rows in their order (none when nothing is marked).
std::vector<PVNLib::FilterCategoryItem*> marked_list_items(const Controls::ListBox& list);

} // namespace PVN
