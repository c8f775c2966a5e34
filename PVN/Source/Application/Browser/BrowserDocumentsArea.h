// The main window's documents: the tabs, the active document and its preview, the tool row, the render strip with
// the offered channels, and the filters' sessions. The form owns one and binds it as it builds the documents view;
// it uses the library column through what the column offers (LibraryColumn: its scroll positions kept with each
// tab, its thumbnails resumed after a preview render), the source images, the import area, the artboards and the
// side pages through theirs, runs the window's operations through the interfaces the form gives it and works on
// the frame's and the side tabs' records; it offers the other areas DocumentsArea; the bodies are
// BrowserDocumentsArea.cpp, SideTabs.cpp, BrowserMenus.cpp and PreviewRendering.cpp. UI thread only.
#pragma once

#include "Application/Browser/DocumentsArea.h"
#include "Application/Browser/FilterSessionStore.h"
#include "Application/Browser/ViewingTime.h"

#include "Zelk_Core/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class CheckBox;
class ControlNotificationEventArgs;
class DataEventArgs;
class LinkLabel;
class PushButton;
class SegmentedControl;
class Splitter;
} // namespace Controls

namespace PVNLib
{
class DataExchangeStorage;
class FilterInfo;
class Preset;
struct RenderingSettings;
} // namespace PVNLib

namespace PVN
{

class BrowserDocumentServices;
class BrowserRenderStrip;
class DocumentsViewDialogFactory;
class IColorInspector;
class Document;
class DocumentViewEventArgs;
class DocumentViewPresetImagesLoadingCompleteEventArgs;
class DocumentViewProgressEventArgs;
class DocumentsViewControl;
struct DocumentsHeaderItem;
class ArtboardTabs;
class BrowserWindow;
class FilterImageIds;
class ImageCommands;
class LibraryColumn;
class LibraryNavigation;
class PreviewTabs;
class ProjectImport;
class ProjectOperations;
class SidePages;
class SidePagesArea;
class SourceImages;
class WindowCommands;
struct BrowserFrame;
struct BrowserSideTabs;

class BrowserDocumentsArea : public DocumentsArea, public virtual Zelk::Features::NonCopyable
{
public:
    // The form's interfaces, then the library column's, then the records.
    BrowserDocumentsArea(BrowserWindow& window, WindowCommands& commands, LibraryNavigation& navigation,
                         PreviewTabs& tabs, ImageCommands& image_commands, SidePages& pages,
                         ProjectOperations& projects, LibraryColumn& library, BrowserFrame& frame,
                         BrowserSideTabs& side);
    // The areas it uses, made after it: the source images, the import area, the artboards and the side pages;
    // the form gives them as it is made.
    void use_areas(SourceImages& images, ProjectImport& import, ArtboardTabs& artboards, SidePagesArea& side_pages);
    ~BrowserDocumentsArea();

    DocumentsViewControl* get_view() const override { return documents_view; }
    Document* get_active_document() const override { return active; }
    DocumentView* find_active_view() const override;
    bool has_no_documents() const override { return no_documents; }
    Controls::SegmentedControl* get_tool_buttons() const override { return tool_buttons; }
    Controls::CheckBox* get_show_border_check() const override { return show_border_check; }
    Controls::CheckBox* get_show_original_check() const override { return show_original_check; }
    Controls::LinkLabel* get_download_filters_link() const override { return download_filters_link; }
    Controls::LinkLabel* get_filter_library_link() const override { return filter_library_link; }
    IColorInspector* get_color_inspector() const override;
    Controls::PushButton* get_actual_pixels_button() const override { return actual_pixels_button; }
    Controls::PushButton* get_filter_editor_button() const override { return filter_editor_button; }
    Controls::PushButton* get_apply_button() const override { return apply_button; }
    BrowserRenderStrip* get_render_strip() const override { return render_strip.get(); }
    PVNLib::DataExchangeStorage* get_images() const override { return images.get(); }
    void set_no_documents(bool on) override { no_documents = on; }
    void set_preview_complete(bool complete) override { preview_complete = complete; }
    void set_opening_tab(bool opening) override { opening_tab = opening; }
    void set_pending_artboard_filter() override { pending_artboard_filter = true; }
    void enable_image_commands(bool enable) override;

    void on_filter_images_loaded(const DocumentViewPresetImagesLoadingCompleteEventArgs& arguments);
    // The tab left keeps where the library column's tree and list were scrolled; its activation brings them back.
    void on_document_deactivating(const DocumentViewEventArgs& arguments);
    void on_document_activated(const DocumentViewEventArgs& arguments);
    // An artboard's tab renamed in place: its row, the artboard's preview and the caption show the new name.
    void on_artboard_renamed(const DocumentViewEventArgs& arguments);
    void on_new_tab_request(const DocumentViewEventArgs& arguments);
    void on_open_new_tab_link(const Controls::ControlNotificationEventArgs& arguments);
    void on_document_duplicated(const DocumentViewEventArgs& arguments);
    // A tab about to close keeps its filter's session, whether it is active or not.
    void on_document_closing(const DocumentViewEventArgs& arguments);
    void on_document_closed(const DocumentViewEventArgs& arguments);
    // Every tab gone: the preview commands and the filter's pages have nothing to work on.
    void enter_no_documents();
    // The filter's own locks (a downloaded filter's library locks first) on its controls in the document.
    void apply_filter_locks();
    // One box for the first (in sorted order) lighting environment that the filter's presets name and the
    // program does not have.
    void report_missing_environments(const PVNLib::FilterInfo& filter);
    void on_render_progress(const DocumentViewProgressEventArgs& arguments);
    void on_show_border_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_show_original_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_actual_pixels_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_tool_selected(const Controls::ControlNotificationEventArgs& arguments);
    // A double click on the zoom tool (data 1) shows the preview at actual pixels.
    void on_tool_data(const Controls::DataEventArgs& arguments);
    void on_close_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_apply_clicked(const Controls::ControlNotificationEventArgs& arguments);
    void on_help_link(const Controls::ControlNotificationEventArgs& arguments);
    void on_lighting_changed(const Controls::ControlNotificationEventArgs& arguments);
    void rebuild_channel_controls() override;
    // The preset's channel shown and offered; whether the preset was made on another built-in picture.
    void apply_preset_channel(const PVNLib::Preset& preset) override;
    bool preset_needs_other_preview_image(const std::wstring& preset_image) const override;
    // The filter cannot be shown: it is left, its row gets the error thumbnail and the reason is shown.
    void refuse_filter(PVNLib::FilterInfo& filter, const std::wstring& reason);
    // The user chose the offered channel at the position in the combo box, or selected the segment at it.
    void on_channel_combo_changed(std::size_t position);
    void on_channel_segment_changed(std::size_t position);
    // The active document's filter goes to the top of Recent with its time of use, and a changed setting of an
    // artboard's project filter is kept in the artboard and marks the project changed.
    void note_filter_use() override;
    // The artboard of the active document keeps the state its project filter is in now when it differs from the
    // one kept (the user changed a setting): the project is marked changed (not while its tabs are being
    // restored) and the caption shows it. True when it did.
    bool note_artboard_change();
    // The anti-aliasing settings changed: the use is noted and the preview renders again, or, in draft mode, the
    // notice tells that the change waits for the draft mode's end.
    void restart_after_sampling_change(bool note_use = true);
    // The progressive passes of the active document's preview storage, when it has one.
    void set_pass_count(std::int32_t passes);
    // What enable_image_commands was last given, and whether the commands that replace the picture are allowed.
    bool image_commands_enabled = true;
    bool image_commands_allowed = true;
    // A picture was made with the filter selected (saved, exported or handed to the host): a library filter's
    // family counts one use, and the active document's filter goes to the top of Recent.
    void note_filter_output();
    void store_filter_session();
    // Stores the document's filter session, with the lighting page's selection when the page shows that document;
    // true when the store is its artboard's.
    bool store_session_of(Document& document);
    // Writes the settings when they differ; true when they did.
    bool write_settings(const PVNLib::RenderingSettings& settings) override;
    bool is_render_ready() const override;
    // The active document renders its filter seamlessly (its effective settings).
    bool renders_seamless() const;
    // Show Border is offered for a shown filter, unless its document renders it other than seamlessly.
    bool show_border_offered() const;
    // The check box's enabling follows the offer, and the active preview draws the tile border only while Show
    // Border is checked for its tab and the render is seamless.
    void update_show_border();

    DocumentsViewControl* documents_view = nullptr;
    Controls::Splitter* documents_splitter = nullptr;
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
    // The tab whose context menu runs a tab command (Rename..., Duplicate Tab, Close Tab): the command acts on it
    // and takes it; without one the commands act on the active tab.
    DocumentsHeaderItem* menu_tab = nullptr;
    bool no_documents = false;
    bool preview_complete = false;
    // An artboard's tab was activated: the next refresh of the preview selects the artboard's filter.
    bool pending_artboard_filter = false;
    // While a tab is being set up its preview's zooms are the layout's, not the user's: an artboard keeps its own.
    bool opening_tab = false;
    std::int32_t output_type = 0;
    FilterSessionStore filter_sessions;
    ViewingTime viewing;
    // The images that the documents' filters load: the user's image files too when the filter is the user's own.
    std::unique_ptr<BrowserDocumentServices> services;
    std::unique_ptr<FilterImageIds> image_ids;
    std::unique_ptr<PVNLib::DataExchangeStorage> images;
    // What the documents view makes of the dialogs: the window that follows the pointer while a rendered pixel
    // is inspected, into which every view shows, and the export dialog. It outlives the documents view.
    std::unique_ptr<DocumentsViewDialogFactory> dialogs;

private:
    BrowserWindow& m_window;
    WindowCommands& m_commands;
    LibraryNavigation& m_navigation;
    PreviewTabs& m_tabs;
    ImageCommands& m_image_commands;
    SidePages& m_pages;
    ProjectOperations& m_projects;
    LibraryColumn& m_library;
    BrowserFrame& m_frame;
    BrowserSideTabs& m_side;
    SourceImages* m_images = nullptr;
    ProjectImport* m_import = nullptr;
    ArtboardTabs* m_artboards = nullptr;
    SidePagesArea* m_side_pages = nullptr;
};

} // namespace PVN
