// The main window's drags in the library column: what a drag from the category tree or the filter list carries
// while it runs, and the tree's commands, context menus and drops. The form owns one and gives it the window's
// operations it runs (the column's menus and drags, the library's navigation, the previews, the project), the other
// areas it uses as their interfaces (the library column, the notices, the source images, the import into the
// project) and the records of the frame and the side tabs; the bodies are BrowserTreeCommands.cpp,
// BrowserContextMenus.cpp and BrowserDrops.cpp. UI thread only.
#pragma once

#include "Zelk_Core/Object.h"

#include <string>
#include <vector>

namespace Controls
{
class ContextMenuEventArgs;
class Control;
class DragGetDataArgs;
class DragOverQueryEventArgs;
class DragStartQueryEventArgs;
class DropEventArgs;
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
class LibraryColumn;
class LibraryNavigation;
class LibraryTreeCommands;
class NoticesArea;
class PreviewTabs;
class ProjectImport;
class ProjectOperations;
class SourceImages;
struct BrowserFrame;
struct BrowserSideTabs;
namespace CategoryMenus
{
struct Item;
}

class BrowserTreeArea : public virtual Zelk::Features::NonCopyable
{
public:
    // The form's interfaces, then the other areas', then the records.
    BrowserTreeArea(BrowserWindow& window, LibraryTreeCommands& commands, LibraryNavigation& navigation,
                    PreviewTabs& tabs, ProjectOperations& projects, LibraryColumn& library, NoticesArea& notices,
                    SourceImages& images, ProjectImport& import, BrowserFrame& frame, BrowserSideTabs& side)
        : m_window(window), m_commands(commands), m_navigation(navigation), m_tabs(tabs), m_projects(projects),
          m_library(library), m_notices(notices), m_images(images), m_import(import), m_frame(frame), m_side(side)
    {
    }

    void bind_drags();
    void report_refresh_problem();
    void drop_list_items(PVNLib::FilterCategory& target, bool option);
    // At a point of the control, or (-1, -1) from the keyboard.
    void show_tree_context_menu(const Zelk::NativePoint& point);
    void show_list_context_menu(const Zelk::NativePoint& point);
    // The handlers of the tree's and the list's context menus and of the drags over them.
    void on_tree_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_filter_list_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_tree_drag_start(Controls::DragStartQueryEventArgs& arguments);
    void on_tree_drag_get_data(Controls::DragGetDataArgs& arguments);
    void on_tree_drag_over(Controls::DragOverQueryEventArgs& arguments);
    void on_tree_drop(const Controls::DropEventArgs& arguments);
    void on_filter_list_drag_over(Controls::DragOverQueryEventArgs& arguments);

    // The dragged sub-folders and filters in order (not owned), the category they come from, and the control the
    // drag started in (the tree or the list; null while no drag of the column runs).
    std::vector<PVNLib::FilterCategoryItem*> drag_items;
    PVNLib::FilterCategory* drag_source = nullptr;
    const Controls::Control* drag_control = nullptr;

private:
    // A drag that started in the tree or the list.
    bool is_column_drag(const Zelk::Object* source) const;
    // Shows the items at the point of the control and runs the chosen one.
    void show_context_menu(const std::vector<CategoryMenus::Item>& items, Controls::Control& control,
                           const Zelk::NativePoint& at, bool from_list);

    BrowserWindow& m_window;
    LibraryTreeCommands& m_commands;
    LibraryNavigation& m_navigation;
    PreviewTabs& m_tabs;
    ProjectOperations& m_projects;
    LibraryColumn& m_library;
    NoticesArea& m_notices;
    SourceImages& m_images;
    ProjectImport& m_import;
    BrowserFrame& m_frame;
    BrowserSideTabs& m_side;
};

// The items of the list's marked rows in their order (none when nothing is marked).
std::vector<PVNLib::FilterCategoryItem*> marked_list_items(const Controls::ListBox& list);

} // namespace PVN
