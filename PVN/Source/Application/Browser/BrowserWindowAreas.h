// The state of the main window's areas, by area: the frame, the side tabs and the long operations (the library
// column, the documents and the outside requests have headers of their own, BrowserLibraryColumn.h,
// BrowserDocumentsArea.h and BrowserExternalRequests.h). Controls are owned by their parents; each area's code is in its
// own file (BrowserLibraryColumn.cpp, SideTabs.cpp, BrowserDocumentsArea.cpp, LongOperations.cpp, ExternalRequests.cpp)
#pragma once

#include "Application/Browser/FilterSessionStore.h"
#include "Application/Browser/ViewingTime.h"

#include <cstdint>
#include <memory>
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
class LinkWithDescriptionControl;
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
class OperationHandlerSet;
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
    // Over the library column while no tab is open: it opens a tab, or in a project without artboards makes one.
    Controls::LinkWithDescriptionControl* no_document_link = nullptr;
    // The artboards column's width the user chose, and the one the layout gave it last (a drag of the
    // splitter shows as a difference between the latter and the column's width).
    double artboards_wanted = 0;
    double artboards_given = 0;
    // The artboards column is unfolded (a project is open); folded, the main panel takes the whole width.
    bool artboards_shown = true;
    // Where the library column starts in the window, as last told to a session (-1: not yet told).
    double told_library_left = -1;
    bool environment_subscribed = false;
};

// The side tabs under the library column.
struct BrowserSideTabs
{
    Controls::Splitter* side_tabs_splitter = nullptr;
    Controls::Panel* side_tabs_panel = nullptr;
    Controls::Label* side_tabs_label = nullptr;
    Controls::TabHeader* side_tabs = nullptr;
    Controls::Panel* presets_panel = nullptr;
    Controls::Panel* settings_panel = nullptr;
    Controls::Panel* lighting_panel = nullptr;
    AboutPanel* about_panel = nullptr;
    FilterPresetsPanel* presets = nullptr;
    LightingSettingsPanel* lighting = nullptr;
    // The user's last page choice was the Lighting page.
    bool lighting_page_selected = false;
    // The Settings page's controls over a rendering context of their own; they read the active document's
    // rendering manager through the slot.
    std::unique_ptr<FilterControls> filter_controls;
    PVNLib::RenderingManager* controls_slot = nullptr;
    // Where the layout left the pages' top edge (another one was set by the splitter), and the height the filters
    // area gave the pages that it has not yet got back.
    double given_top = 0;
    double taken = 0;
};

// Long operations: the progress form, the host that runs the operations over the window, the last operation
// (kept until the next starts) and the file of the last backup or restore.
struct BrowserLongOperations
{
    // Each operation's own handlers, made with the host; first, so that they outlive the host and the operation
    // that removes them.
    std::unique_ptr<OperationHandlerSet> save_handlers;
    std::unique_ptr<OperationHandlerSet> export_handlers;
    std::unique_ptr<OperationHandlerSet> copy_handlers;
    std::unique_ptr<OperationHandlerSet> backup_handlers;
    std::unique_ptr<OperationHandlerSet> restore_handlers;
    std::unique_ptr<FileProcessingForm> progress_form;
    std::unique_ptr<BrowserOperationHost> host;
    std::unique_ptr<FileProcessingOperation> operation;
    std::wstring backup_path;
    // What the running restore left out; its worker fills it, the restore's end reads it once the worker ended.
    std::shared_ptr<std::vector<std::wstring>> restore_skipped;
    // A restore is unpacked and waits for the restart: the window closes without asking.
    bool restore_unpacked = false;
};

} // namespace PVN
