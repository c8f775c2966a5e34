// What the main window's library column offers its other areas: where its tree and list are scrolled (a tab
// keeps them and brings them back), whether its tree lists a category, the repaint of a filter's row, the row
// thumbnails (one asked for, those that wait), the focus of the search field, and its tree, list, search index and
// thumbnail renderer, and the panels it stands in. BrowserLibraryColumn implements it. UI thread only.
#pragma once

namespace Controls
{
class ListBox;
class Panel;
class TreeView;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
class FilterInfo;
class RenderingManager;
namespace FilterSearch
{
class FilterSearchIndexer;
} // namespace FilterSearch
} // namespace PVNLib

namespace PVN
{

class LibraryColumn
{
public:
    // The vertical scroll positions of the tree and of the list.
    struct ScrollPositions
    {
        double tree = 0.0;
        double list = 0.0;
    };

    virtual ScrollPositions get_scroll_positions() const = 0;
    virtual void set_scroll_positions(const ScrollPositions& positions) = 0;
    // The tree has an entry of the category.
    virtual bool lists_category(const PVNLib::FilterCategory* category) const = 0;
    // Draws the filter's row again (nothing when the list does not show it).
    virtual void repaint_filter_row(const PVNLib::FilterInfo* filter) = 0;
    // The thumbnails that wait in the queue are rendered (after a preview render gave the workers back).
    virtual void render_waiting_thumbnails() = 0;
    // The column renders thumbnails (its storage and renderer are made).
    virtual bool renders_thumbnails() const = 0;
    // The loaded filter's thumbnail joins the queue; when it was taken, what waits is rendered.
    virtual void render_thumbnail(PVNLib::FilterInfo& filter) = 0;
    // The search field takes the keyboard focus.
    virtual void focus_search() = 0;
    // The category tree and the filter list (null until the window has built them).
    virtual Controls::TreeView* get_tree() const = 0;
    virtual Controls::ListBox* get_list() const = 0;
    // The search index, and the renderer of the rows' thumbnails (null while the window has none).
    virtual PVNLib::FilterSearch::FilterSearchIndexer* get_search() const = 0;
    virtual PVNLib::RenderingManager* get_thumbnails_renderer() const = 0;
    // The panels the column stands in: the whole column's, the filters area under the search, and the tree's and
    // the list's (another area places its own boxes there; null until the window has built them).
    virtual Controls::Panel* get_panel() const = 0;
    virtual Controls::Panel* get_filters_area() const = 0;
    virtual Controls::Panel* get_tree_panel() const = 0;
    virtual Controls::Panel* get_list_panel() const = 0;

protected:
    ~LibraryColumn() = default;
};

} // namespace PVN
