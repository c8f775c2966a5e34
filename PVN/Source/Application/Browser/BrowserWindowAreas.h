// The state of the main window's areas, by area: the frame, the library column, the side tabs, the documents,
// the long operations and the outside requests. Controls are owned by their parents; each area's code is in its
// own file (LibraryColumn.cpp, SideTabs.cpp, DocumentsArea.cpp, LongOperations.cpp, ExternalRequests.cpp).
#pragma once

#include "Application/Browser/FilterSessionStore.h"
#include "Application/Browser/ViewingTime.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class CheckBox;
class Edit;
class Label;
class LinkLabel;
class ListBox;
class Panel;
class PushButton;
class SegmentedControl;
class Splitter;
class TabHeader;
class TimerWrapper;
class TreeView;
} // namespace Controls

namespace PVNLib
{
class DataExchangeMap;
class DataExchangeStorage;
class FilterCategory;
class FilterCategoryItem;
class RenderingManager;
namespace FilterSearch
{
class FilterSearchIndexer;
} // namespace FilterSearch
} // namespace PVNLib

namespace PVN
{

class AboutPanel;
class BrowserDocumentServices;
class BrowserOperationHost;
class BrowserRenderStrip;
class ColorInspectorForm;
class Document;
class DocumentsViewControl;
class FileProcessingForm;
class FileProcessingOperation;
class FilterControls;
class FilterImageIds;
class FilterPresetsPanel;
class FilterThumbnailsRenderingStorage;
class LightingSettingsPanel;
class ListBoxVisibleItems;

// The frame: the top bevel, the project artboards column (folded away while no project is open) and the panel of
// the library column and the documents.
struct BrowserFrame
{
    Controls::Bevel* top_bevel = nullptr;
    Controls::Panel* main_panel = nullptr;
    Controls::Panel* artboards_panel = nullptr;
    Controls::Splitter* artboards_splitter = nullptr;
    Controls::Label* artboards_label = nullptr;
    Controls::Panel* artboards_frame = nullptr;
    Controls::ListBox* artboards_list = nullptr;
    Controls::PushButton* imported_images_button = nullptr;
    Controls::LinkLabel* projects_help_link = nullptr;
    // The artboards column's width the user chose, and the one the layout gave it last (a drag of the
    // splitter shows as a difference between the latter and the column's width).
    double artboards_wanted = 0;
    double artboards_given = 0;
    // The artboards column is unfolded (a project is open); folded, the main panel takes the whole width.
    bool artboards_shown = true;
    // Where the library column starts in the window, as last told to a session (-1: not yet told).
    double told_library_left = -1;
    bool environment_subscribed = false;
    bool shown_once = false;
};

// The library column: the category tree, the filter list with its thumbnails, the search, renaming in place
// and the history buttons.
struct BrowserLibraryColumn
{
    Controls::Panel* column = nullptr;
    Controls::Panel* panel = nullptr;
    Controls::PushButton* back_button = nullptr;
    Controls::PushButton* forward_button = nullptr;
    Controls::Panel* search_panel = nullptr;
    Controls::Edit* search_edit = nullptr;
    Controls::Panel* filters_area = nullptr;
    Controls::Panel* tree_panel = nullptr;
    Controls::Panel* tree_frame = nullptr;
    Controls::TreeView* tree = nullptr;
    Controls::Splitter* tree_splitter = nullptr;
    Controls::Panel* list_panel = nullptr;
    Controls::Panel* list_frame = nullptr;
    Controls::ListBox* list = nullptr;
    Controls::Label* empty_list_label = nullptr;
    bool filling_list = false;
    // The tree's entries whose names were drawn cut short.
    std::set<const void*> cut_tree_entries;
    // Renaming in place: the edits over the tree and the list, and the item whose name is edited, or none.
    Controls::Edit* tree_rename_edit = nullptr;
    Controls::Edit* list_rename_edit = nullptr;
    PVNLib::FilterCategoryItem* rename_target = nullptr;
    // The search index and the timers of the pause in typing and of the search's commit.
    std::unique_ptr<PVNLib::FilterSearch::FilterSearchIndexer> search;
    std::unique_ptr<Controls::TimerWrapper> search_timer;
    std::unique_ptr<Controls::TimerWrapper> search_commit_timer;
    // The category selected when the last search was answered (not a search result), or none.
    PVNLib::FilterCategory* category_before_search = nullptr;
    bool clearing_placeholder = false;
    // The thumbnails of the visible rows: the library filters load only built-in and project images.
    std::unique_ptr<FilterImageIds> thumbnail_image_ids;
    std::unique_ptr<PVNLib::DataExchangeStorage> thumbnail_images_storage;
    std::unique_ptr<PVNLib::DataExchangeMap> thumbnail_images;
    std::unique_ptr<PVNLib::RenderingManager> thumbnails_renderer;
    std::unique_ptr<ListBoxVisibleItems> visible_filters;
    std::unique_ptr<FilterThumbnailsRenderingStorage> thumbnails_storage;
};

// The side tabs under the library column.
struct BrowserSideTabs
{
    Controls::Splitter* splitter = nullptr;
    Controls::Panel* panel = nullptr;
    Controls::Label* label = nullptr;
    Controls::TabHeader* tabs = nullptr;
    Controls::Panel* presets_panel = nullptr;
    Controls::Panel* settings_panel = nullptr;
    Controls::Panel* lighting_panel = nullptr;
    AboutPanel* about_panel = nullptr;
    FilterPresetsPanel* presets = nullptr;
    LightingSettingsPanel* lighting = nullptr;
    // The Settings page's controls over a rendering context of their own; they read the active document's
    // rendering manager through the slot.
    std::unique_ptr<FilterControls> filter_controls;
    PVNLib::RenderingManager* controls_slot = nullptr;
};

// The documents: the tabs, the active document and its preview, the tool row, the render strip with the
// offered channels, and the filters' sessions.
struct BrowserDocumentsArea
{
    DocumentsViewControl* view = nullptr;
    Controls::Splitter* splitter = nullptr;
    Controls::SegmentedControl* tool_buttons = nullptr;
    Controls::PushButton* actual_pixels_button = nullptr;
    Controls::CheckBox* show_border_check = nullptr;
    Controls::CheckBox* show_original_check = nullptr;
    Controls::LinkLabel* download_filters_link = nullptr;
    Controls::LinkLabel* filter_library_link = nullptr;
    Controls::PushButton* filter_editor_button = nullptr;
    Controls::PushButton* close_button = nullptr;
    Controls::PushButton* apply_button = nullptr;
    std::unique_ptr<BrowserRenderStrip> render_strip;
    // The channels the render strip lists, in its order.
    std::vector<std::uint64_t> offered_channels;
    // The application's document of the active tab (the documents are the application's).
    Document* active = nullptr;
    bool no_documents = false;
    bool preview_complete = false;
    std::int32_t output_type = 0;
    FilterSessionStore sessions;
    ViewingTime viewing;
    // The images that the documents' filters load: the user's image files too when the filter is the user's own.
    std::unique_ptr<BrowserDocumentServices> services;
    std::unique_ptr<FilterImageIds> image_ids;
    std::unique_ptr<PVNLib::DataExchangeStorage> images;
    // The window that follows the pointer while a rendered pixel is inspected; every view shows into it.
    std::unique_ptr<ColorInspectorForm> color_inspector;
};

// Long operations: the progress form, the host that runs the operations over the window, the last operation
// (kept until the next starts) and the file of the last backup or restore.
struct BrowserLongOperations
{
    std::unique_ptr<FileProcessingForm> progress_form;
    std::unique_ptr<BrowserOperationHost> host;
    std::unique_ptr<FileProcessingOperation> operation;
    std::wstring backup_path;
    // A restore is unpacked and waits for the restart: the window closes without asking.
    bool restore_unpacked = false;
};

// The open requests of other starts and of the desktop (the application keeps them until they are opened).
struct BrowserExternalRequests
{
    // Serialises the opening of the requests (taken with a try-lock).
    std::recursive_mutex lock;
    // Raised while the window refreshes after an edit session: requests wait meanwhile.
    std::int32_t edit_refresh_depth = 0;
    bool handlers_registered = false;
    bool ready = false;
};

} // namespace PVN
