// The main window's library column: the category tree, the filter list with its thumbnails, the search, renaming
// in place and the history buttons. The form owns one and binds it as it builds the column; the other areas use
// what it offers them through LibraryColumn; the window's operations it runs (the library's navigation, the
// column's commands, the previews) and the areas it uses (the documents, the import) are given to it as
// their interfaces; the bodies are BrowserLibraryColumn.cpp, BrowserLibraryColumnSearch.cpp and
// BrowserLibraryColumnRename.cpp. UI thread only.
#pragma once

#include "Application/Browser/LibraryColumn.h"
#include "Controls/Lists/TreeView.h"

#include "Zelk_Core/Object.h"

#include <functional>
#include <memory>
#include <set>

namespace Controls
{
class Control;
class ControlNotificationEventArgs;
class DrawItemEventArgs;
class Edit;
class FocusEventArgs;
class KeyboardEventArgs;
class Label;
class ListBox;
class MouseEventArgs;
class Panel;
class PushButton;
class Splitter;
class TimerEventArgs;
class TimerWrapper;
class TreeView;
} // namespace Controls

namespace PVNLib
{
class DataExchangeMap;
class DataExchangeStorage;
class FilterCategory;
class FilterCategoryItem;
class FilterInfo;
class RenderCompleteEventArgs;
class RenderExceptionEventArgs;
class RenderingManager;
namespace FilterSearch
{
class FilterSearchIndexer;
} // namespace FilterSearch
} // namespace PVNLib

namespace PVN
{

class DocumentsArea;
class BrowserWindow;
class LibraryNavigation;
class LibraryTreeCommands;
class PreviewTabs;
class ProjectImport;
class FilterImageIds;
class FilterThumbnailsRenderingStorage;
class ListBoxVisibleItems;

class BrowserLibraryColumn : public LibraryColumn, public virtual Zelk::Features::NonCopyable
{
public:
    BrowserLibraryColumn(BrowserWindow& window, LibraryNavigation& navigation, LibraryTreeCommands& commands,
                         PreviewTabs& tabs);
    ~BrowserLibraryColumn();
    // The areas it uses, made after it: the documents area it shows the active tab's filter of, and the import area
    // whose filter box shows a thumbnail; the form gives them before the column is built.
    void use_areas(DocumentsArea& documents, ProjectImport& import)
    {
        m_documents = &documents;
        m_import = &import;
    }

    // Before the selection moves away from a category: its thumbnails are dropped, so that the new category's rows
    // render next.
    void on_tree_selection_changing(const Controls::ControlNotificationEventArgs& arguments);
    void on_tree_selection_changed(const Controls::ControlNotificationEventArgs& arguments);
    // What a selection in the tree changes besides the list: the History periods, the tab's and the library's
    // active category, and the back and forward buttons. A selection made while the tree's events were held gets
    // it here.
    void take_tree_selection();
    // An entry opened or closed: its category keeps the state, so that the next rebuild shows it the same way.
    void on_tree_expand_changed(const Controls::TreeView::ExpandStateChangeEventArgs& arguments);
    // Fills a request's region with the background colour; a failure is logged with the given text.
    static void fill_background(const Controls::DrawItemEventArgs& arguments, const wchar_t* failure);
    void on_filter_list_selection_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_filter_list_draw_item(const Controls::DrawItemEventArgs& arguments);
    // The text of the current category's kind when it has no item, centred in the list inset by 3 points.
    void draw_empty_list_text(Zelk::GraphicsContext& context);
    // Every entry is one row of the tree's row height; the gap above a group's first entry comes on top.
    void on_tree_measure_item(Controls::MeasureItemEventArgs& arguments);
    void on_tree_draw_item(const Controls::DrawItemEventArgs& arguments);
    void on_back(const Controls::ControlNotificationEventArgs& arguments);
    void on_forward(const Controls::ControlNotificationEventArgs& arguments);
    void update_navigation_buttons();
    void on_tree_key_down(const Controls::KeyboardEventArgs& arguments);
    // A released key changes nothing in the tree.
    void on_tree_key_up(const Controls::KeyboardEventArgs& arguments);
    void on_filter_list_key_down(const Controls::KeyboardEventArgs& arguments);
    // The keys the tree and the list share; true when the key was taken.
    bool on_navigation_key(const Controls::KeyboardEventArgs& arguments);
    void on_filter_list_double_click(const Controls::MouseEventArgs& arguments);
    // The two rename edits, and the tree and the list under them, share their handling.
    void on_tree_rename_key(const Controls::KeyboardEventArgs& arguments);
    void on_filter_rename_key(const Controls::KeyboardEventArgs& arguments);
    void on_tree_rename_focus(const Controls::FocusEventArgs& arguments);
    void on_filter_rename_focus(const Controls::FocusEventArgs& arguments);
    void on_tree_scrolled(const Controls::ControlNotificationEventArgs& arguments);
    void on_filter_list_scrolled(const Controls::ControlNotificationEventArgs& arguments);
    void on_rename_key(const Controls::KeyboardEventArgs& arguments);
    void on_rename_focus(const Controls::FocusEventArgs& arguments);
    void on_rename_scrolled(const Controls::ControlNotificationEventArgs& arguments);
    // The edit loses its item: a commit when asked, then the edit hides and the window takes the focus.
    void leave_rename(bool commit);
    void end_rename(bool focus_window);
    // The rename edit of the tree (tree set) or of the filter list.
    Controls::Edit* make_rename_edit(Controls::Control* parent, bool tree);
    void on_search_text_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_search_key_down(const Controls::KeyboardEventArgs& arguments);
    void on_search_focus_changed(const Controls::FocusEventArgs& arguments);
    void on_search_timer(const Controls::TimerEventArgs& arguments);
    void on_search_commit_timer(const Controls::TimerEventArgs& arguments);
    void release_search_timers();
    // Ends the open search result: it is kept as it stands.
    void consolidate_searches();
    // The thumbnails of the list's rows.
    void on_thumbnail_rendered(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_thumbnail_failed(const PVNLib::RenderExceptionEventArgs& arguments);
    void repaint_filter_row(const PVNLib::FilterInfo* filter) override;
    ScrollPositions get_scroll_positions() const override;
    void set_scroll_positions(const ScrollPositions& positions) override;
    bool lists_category(const PVNLib::FilterCategory* category) const override;
    void render_waiting_thumbnails() override;
    bool renders_thumbnails() const override;
    void render_thumbnail(PVNLib::FilterInfo& filter) override;
    void focus_search() override;
    Controls::TreeView* get_tree() const override { return category_tree; }
    Controls::ListBox* get_list() const override { return filter_list; }
    PVNLib::FilterSearch::FilterSearchIndexer* get_search() const override;
    PVNLib::RenderingManager* get_thumbnails_renderer() const override { return thumbnails_renderer.get(); }
    Controls::Panel* get_panel() const override { return library_panel; }
    Controls::Panel* get_filters_area() const override { return filters_area; }
    Controls::Panel* get_tree_panel() const override { return tree_panel; }
    Controls::Panel* get_list_panel() const override { return filter_list_panel; }
    // Fills the list again when its rows no longer are the current category's items (a history group that took
    // the filter just left), with the item selected quietly.
    void refill_if_changed(PVNLib::FilterCategoryItem* select);
    // Runs the work with the list's selection changes kept from showing a filter.
    void quietly(const std::function<void()>& work);

    Controls::Panel* library_column = nullptr;
    Controls::Panel* library_panel = nullptr;
    Controls::PushButton* back_button = nullptr;
    Controls::PushButton* forward_button = nullptr;
    Controls::Panel* search_panel = nullptr;
    Controls::Edit* search_edit = nullptr;
    Controls::Panel* filters_area = nullptr;
    Controls::Panel* tree_panel = nullptr;
    Controls::Panel* tree_frame = nullptr;
    Controls::TreeView* category_tree = nullptr;
    Controls::Splitter* tree_splitter = nullptr;
    Controls::Panel* filter_list_panel = nullptr;
    Controls::Panel* filter_list_frame = nullptr;
    Controls::ListBox* filter_list = nullptr;
    bool filling_list = false;
    // While set, the tree and the list paint only their background (a long library operation runs).
    bool redraw_pending = false;
    // The library was read again while redraw_pending was set: its saved searches run again when the pause ends.
    bool searches_pending = false;
    // While above 0 a selection in the list changes nothing else (see quietly).
    int quiet_selection = 0;
    // While above 0 the tree's selection is the window's own (select_category), not the user's.
    int choosing_category = 0;
    // Set when the user chooses a category or a row; the window's first show of a run keeps that choice.
    bool chosen_before_show = false;
    // The tree's entries whose names were drawn cut short.
    std::set<const void*> cut_tree_entries;
    // Renaming in place: the edits over the tree and the list, and the item whose name is edited, or none.
    Controls::Edit* tree_rename_edit = nullptr;
    Controls::Edit* filter_rename_edit = nullptr;
    PVNLib::FilterCategoryItem* rename_target = nullptr;
    // The timers of the pause in typing and of the search's commit.
    std::unique_ptr<Controls::TimerWrapper> search_timer;
    std::unique_ptr<Controls::TimerWrapper> search_commit_timer;
    // The thumbnails of the visible rows: the library filters load only built-in and project images.
    std::unique_ptr<FilterImageIds> thumbnail_image_ids;
    std::unique_ptr<PVNLib::DataExchangeStorage> thumbnail_images_storage;
    std::unique_ptr<PVNLib::DataExchangeMap> thumbnail_images;
    std::unique_ptr<PVNLib::RenderingManager> thumbnails_renderer;
    std::unique_ptr<ListBoxVisibleItems> visible_filters;
    std::unique_ptr<FilterThumbnailsRenderingStorage> thumbnails_storage;

private:
    void refresh_history_and_tab(PVNLib::FilterCategory* category);
    void take_active_category(PVNLib::FilterCategory& category);

    BrowserWindow& m_window;
    LibraryNavigation& m_navigation;
    LibraryTreeCommands& m_commands;
    PreviewTabs& m_tabs;
    DocumentsArea* m_documents = nullptr;
    ProjectImport* m_import = nullptr;
};

} // namespace PVN
