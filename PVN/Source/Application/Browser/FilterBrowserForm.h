// The main window: the filter library by category (tree, list with thumbnails, search), the documents with the
// preview of the selected filter rendered on the source image, the side pages (presets, settings, lighting,
// about), the project artboards column and the menu bar. In plug-in mode it runs modally for the host editor and
// ends with Apply (1) or Cancel (2).
#pragma once

#include "Application/Browser/Logic/SelectionState.h"
#include "Application/Browser/BrowserControlsArea.h"
#include "Application/Browser/BrowserImagesArea.h"
#include "Application/Browser/BrowserNoticesArea.h"
#include "Application/Browser/BrowserArtboardsArea.h"
#include "Application/Browser/BrowserDocumentsArea.h"
#include "Application/Browser/BrowserExternalRequests.h"
#include "Application/Browser/BrowserFileDialogs.h"
#include "Application/Browser/BrowserImportArea.h"
#include "Application/Browser/BrowserProjectsArea.h"
#include "Application/Browser/BrowserKeyState.h"
#include "Application/Browser/BrowserLibraryColumn.h"
#include "Application/Browser/BrowserTreeArea.h"
#include "Application/Browser/BrowserWindow.h"
#include "Application/Browser/ImageCommands.h"
#include "Application/Browser/LibraryLinks.h"
#include "Application/Browser/LibraryNavigation.h"
#include "Application/Browser/LibraryTreeCommands.h"
#include "Application/Browser/PreviewTabs.h"
#include "Application/Browser/ProjectOperations.h"
#include "Application/Browser/SidePages.h"
#include "Application/Browser/WindowCommands.h"
#include "Application/Browser/BrowserWindowAreas.h"
#include "Application/Browser/FileProcessingOperation.h"
#include "Application/Browser/ImageOutputFile.h"
#include "Application/Browser/FilterSessionStore.h"
#include "Application/Services/LoadProblemMessages.h"
#include "Application/Browser/ViewingTime.h"

#include "Controls/CommandTable.h"
#include "Controls/Form.h"

#include "PVNLib/Library/FilterSearchRequests.h"
#include "PVNLib/Library/FilterStorageBase.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Controls
{
class Bevel;
class CheckBox;
class CloseQueryEventArgs;
class SystemDropEventArgs;
class ContextMenuEventArgs;
class ColorControl;
class CurveControl;
class MappableControl;
class ComboBox;
class DrawItemEventArgs;
class Edit;
class FilterPreview;
class FocusEventArgs;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class LinkWithDescriptionControl;
class MessageEventArgs;
class ListBox;
class MenuItem;
class MenuPopupEventArgs;
class MouseEventArgs;
class Panel;
class ProgressBar;
class PushButton;
class SegmentedControl;
class ShowEventArgs;
class Splitter;
class TimerEventArgs;
class TabHeader;
class TimerWrapper;
class TreeView;
} // namespace Controls

namespace PVNCommon
{
class ExternalCommandEvent;
class ExternalFilterLoadEvent;
class ExternalProjectLoadEvent;
class ExternalSetActiveEvent;
} // namespace PVNCommon

namespace PVNLib
{
class CheckUpdatesReadyEvent;
class DataExchangeMap;
class DataExchangeStorage;
class FileProcessingCanceledEvent;
class FileProcessingCompleteEvent;
class FileProcessingErrorEvent;
class FileProcessingProcessEvent;
class FilterCategory;
class FilterCategoryItem;
class FilterCategoryProject;
class HandshakeEvent;
class FilterInfo;
class Preset;
class PresetState;
class Property;
class RenderCompleteEventArgs;
class RenderExceptionEventArgs;
class RenderingContext;
class RenderingManager;
struct RenderingSettings;
namespace FilterSearch
{
class FilterSearchIndexer;
} // namespace FilterSearch
} // namespace PVNLib

namespace PVN
{

class WindowFormatHandlers;

class AboutPanel;
class Artboard;
class BrowserApplication;
class BrowserBitmaps;
class BrowserDocumentServices;
class BrowserOnlineLibrary;
class BrowserOperationHost;
class BrowserRenderStrip;
class FileProcessingFormShowEvent;
class IColorInspector;
class LibraryReloadedEvent;
class Document;
class DocumentView;
class DocumentsViewControl;
class DocumentViewEventArgs;
class DocumentViewPresetImagesLoadingCompleteEventArgs;
class DocumentViewProgressEventArgs;
class ExportItem;
class ExportManager;
class FileProcessingForm;
class FilterControls;
class FilterImageIds;
class FilterPresetsPanel;
class FilterStorageVisual;
class LightingSettingsPanel;
class FilterThumbnailsRenderingStorage;
class ListBoxVisibleItems;
class NotifyManager;
namespace NoticeTexts
{
struct Notice;
}
namespace CategoryMenus
{
struct Item;
}
class OptionsChangedEvent;
class PreferencesChangedEvent;
class ServicesHost;

class FilterBrowserForm : public Zelk::Object,
                          public Zelk::Features::NonCopyable,
                          public BrowserWindow,
                          public WindowCommands,
                          public LibraryNavigation,
                          public PreviewTabs,
                          public LibraryLinks,
                          public ProjectOperations,
                          public LibraryTreeCommands,
                          public ImageCommands,
                          public SidePages
{
public:
    // The window and its areas take the application's services and what else they need of the running
    // application from the two it is given; both outlive the window.
    FilterBrowserForm(Controls::Control* parent, ServicesHost& services, BrowserApplication& application);
    ~FilterBrowserForm() override;
    // The teardown: every step runs even when an earlier one failed; the first failure is rethrown at the end.
    void release() override;
    void dispose() override {}

    // Runs the window modally (maximised when it was left so); the modal result: 1 Apply, 2 Cancel or closed.
    std::int32_t run_modal();
    Controls::Form& get_form() override { return *m_form; }
    ServicesHost& services() const override { return m_services; }
    BrowserApplication& application() const override { return m_application; }
    void bring_to_front() override;
    // Opens the waiting requests from outside (library filters, filter files, projects) when the window can.
    void process_pending_requests() override;
    // Selects the filter by id (else the first filter, unless keep_empty), then the category when given.
    void reselect_filter(const std::wstring& id, PVNLib::FilterCategory* category, bool keep_empty) override;

    // ---- Switches of a batch run (the application object's) ----
    // The proxy mode of the active document's data exchange, or of another document's, with the preview following.
    void set_active_proxy_mode(bool proxy);
    void set_document_proxy_mode(Document& document, bool proxy);
    // The active document's preview option (draft mode), with its button.
    void set_preview_option(bool on);

    // ---- Commands the start-up offers directly ----
    void show_options(std::uint32_t page);
    void backup_filters_and_settings();
    void restore_filters_and_settings();

    // ---- Notices and the online library ----
    // A click on a link of a notice in the documents' strip; an unknown id does nothing.
    void on_link_clicked(const std::wstring& id) override;
    // Opens a web page (an http or https address) in the desktop's browser; false for any other address.
    bool open_web_address(const std::wstring& address);
    bool open_web_page(std::int32_t page_type);
    void on_hdri_import_menu();
    // The online library's windows (not owned), and a stand-in for the desktop's browser (tests).
    void set_online_library(BrowserOnlineLibrary* library);
    // The online library's windows and notifications (BrowserLibraryWindows.cpp). The library window, the filter
    // updates' (with filter_updates: a notice tells how many were downloaded) or the download window: the library
    // is listed again afterwards, at the filter (or category) that was current, in the favourites folder that was
    // selected; with no documents or an artboard shown, in a new tab at the library's first filter.
    void run_library_window(bool filter_updates);
    // The library's structure brought up to date under the connection window with the progress text: the filter
    // that was current (Zelk::TypeCastError for a folder row, before anything changes) is selected again
    // afterwards, in the favourites folder that was selected. Connected: over the connection made before;
    // otherwise the update connects first.
    void update_library_structure(const std::wstring& progress_text, bool connected = false);
    // Stops and disables the list's thumbnail renderer and drops its queue (a long library operation begins).
    void suspend_thumbnails();
    void pause_library_redraw() override;
    void finish_library_redraw() override;
    // The online library's web page at a library category (0: the whole library).
    void open_library_website(std::int32_t library_category);
    // The library links: the web page with the option UseWebLibrary, else the download window.
    void open_filter_library() override;
    void reindex_library(); // the search index brought in step after a library window changed the library
    void on_submit_to_library();
    void on_library_changing(const Zelk::Events::BaseEventArgs& arguments) override;
    void on_library_updated(const Zelk::Events::BaseEventArgs& arguments) override;
    // The library was read again from disk: the tabs take their filters from it, the tree and the list are built
    // anew over it (the tab's filter shown again) and the saved searches run again. Raised on
    // another thread (the library client's), the work is posted to the window's own thread; while a library
    // window runs (which relists the library when it ends) the searches wait for its end.
    void on_library_reloaded(const Zelk::Events::BaseEventArgs& arguments);
    bool on_library_reloaded_posted(Zelk::OS::Environment& environment, const LibraryReloadedEvent& event);
    void show_reloaded_library();
    void rerun_saved_searches();
    void set_url_opener(std::function<bool(const std::wstring&)> opener);

    // ---- Filters from outside ----
    // Whether a filter with unsafe scripts may be opened, by the option (asking when it says so).
    bool confirm_unsafe_scripts();
    // The filter storage's question for a filter file from outside the library.
    void on_unsafe_script_permission(Zelk::Events::BaseEventArgs& arguments);

    // ---- Library column ----
    void rebuild_category_tree() override;
    // Selects the category in the tree (the list follows); false when it has no entry.
    // The user's choice (by_user) shows the category's remembered row; the window's own shows the tab's filter.
    bool select_category(const PVNLib::FilterCategory* category, bool by_user = false) override;
    bool select_category_showing(const PVNLib::FilterCategory* category, PVNLib::FilterCategoryItem* item) override;
    PVNLib::FilterCategory* get_current_category() const override;
    // Where the window starts when the library remembers no category.
    PVNLib::FilterCategory* get_first_start_category() const override;
    // Fills the list with the current category's items; the row of `select` is then selected, which shows it.
    void fill_filter_list(PVNLib::FilterCategoryItem* select) override;
    void select_filter_in_list(PVNLib::FilterInfo* filter) override;
    // Selects the library's active category (else the first start category) with its list; with select_remembered
    // its remembered row is selected and shown.
    void restore_active_category(bool select_remembered);
    // A category is selected with exactly one of its rows.
    bool has_current_item() const;
    // The single selected row's item; an empty category answers the active document's filter. StateError "Could
    // not get current filter info." (with why) without a category, with no row or several selected, or a row past
    // the category's items.
    PVNLib::FilterCategoryItem* get_current_item() const;
    // The current item when there is one, else null.
    PVNLib::FilterCategoryItem* find_current_item() const override
    {
        return has_current_item() ? get_current_item() : nullptr;
    }
    // The text of an empty list of the category (what the list shows instead of rows).
    static std::wstring get_empty_list_text(const PVNLib::FilterCategory* category, bool no_project_filters);
    // Posts a search of the text (the placeholder and an empty text are no search); kind 0 from the pause in
    // typing, 1 from Return.
    void search(const std::wstring& text, std::int32_t request_kind) override;
    // Steps the tree's selection history without recording a new entry.
    void navigate_back() override;
    void navigate_forward() override;
    // Opens the single selected row: a sub-folder becomes the current category.
    void open_current_item() override;
    // Starts renaming the tree's current category, or the list's current row, in place; false when the item
    // takes no new name there.
    bool start_tree_rename() override;
    bool start_list_rename() override;
    // Apply the rename edit's text; a refused name keeps the edit open.
    void commit_tree_rename() override;
    void commit_list_rename(bool leaving) override;
    const PVNLib::FilterCategoryItem* get_rename_target() const { return m_library.rename_target; }
    // The list's selected rows in their order (the current row when none is marked).
    std::vector<PVNLib::FilterCategoryItem*> get_selected_items() const;

    // ---- Library commands ----
    // Filter > Add to Favorites: the selected filters become shortcuts in the default favourites folder.
    void add_to_favorites();
    // Filter > Locate Category: the current row's home category with the row selected.
    void locate_category();
    // Filter > Locate File and the tree's Locate Folder: shown in the file manager.
    void locate_file();
    void locate_folder(PVNLib::FilterCategory* category);
    // Filter > Delete: the selected rows, after the question of the category's kind.
    void delete_selected_items() override;
    // Runs the removal of library items with the thumbnails dropped, other tabs' renders held; tabs look up after.
    void remove_from_library(const std::function<void()>& removal);
    // Runs the rest of a delete command with the library's batch flag set; its former value comes back also when
    // the work fails.
    void in_library_batch(const std::function<void()>& work);
    Controls::Edit& get_tree_rename_edit() { return *m_library.tree_rename_edit; }

    // ---- Tree commands, context menus and drops (BrowserTreeCommands.cpp, BrowserContextMenus.cpp, BrowserDrops.cpp) ----
    void delete_current_category() override;
    void new_folder(bool from_list);
    void set_as_default(PVNLib::FilterCategory* category, bool from_list);
    void edit_storage_folder(PVNLib::FilterCategory* category);
    void add_storage_folder();
    void refresh_storage_folders();
    bool is_default_folder(const PVNLib::FilterCategory* category) const override;
    std::vector<CategoryMenus::Item> tree_menu_items() const override;
    std::vector<CategoryMenus::Item> list_menu_items() const override;
    void run_context_item(const std::wstring& text, bool from_list, bool for_selection) override;
    // Drags from the tree (its current category) or the list (its marked rows); effects 0 none, 1 move, 2 copy;
    // a drop on no list row is one elsewhere in the list.
    void begin_tree_drag() override;
    void begin_list_drag() override;
    std::int32_t tree_drop_effect(const PVNLib::FilterCategory* target, bool option) const override;
    void drop_on_tree(PVNLib::FilterCategory* target, bool option) override;
    void drop_on_list(PVNLib::FilterCategoryItem* row, bool copy) override;
    void open_dropped_files(const std::vector<std::wstring>& paths) override;
    // Image > Blank...
    void create_blank_image();
    // The first show's notice and questions, on the day of the stamp.
    void run_start_checks(std::uint32_t today);
    Controls::Edit& get_filter_rename_edit() { return *m_library.filter_rename_edit; }

    // ---- Editing ----
    // Runs the filter editor: mode 1 a user filter, 2 a copy of a library filter, 3 a new filter (the filter
    // then is only the one selected again after a cancelled edit). A saved filter is listed and selected.
    void edit_filter(std::int32_t mode, PVNLib::FilterInfo* filter);
    // Filter > New and Filter > Edit.
    void on_new_filter() override;
    void on_edit_filter();
    // "Filter Editor...": asks whether to edit the chosen filter or create one, then opens the editor.
    void on_filter_editor_button(const Controls::ControlNotificationEventArgs& arguments);

    // ---- Projects ----
    // The save-changes question: true when the caller may go on (the project is then released), false when the
    // user cancelled it or its save dialog, or the save failed.
    bool confirm_project_close(bool hide_panel);
    // Closes the project without asking.
    void release_project(bool hide_panel);
    void new_project();
    void open_project();
    bool open_project_file(const std::wstring& path) override;
    // Save Project (save_as false: the dialog only for a project never saved) and Save Project As; true when
    // the file was written.
    bool save_project(bool save_as);
    void close_project();
    // Unfolds the artboards column beside the library column, or folds it away (the main panel takes its room).
    void show_project_panel(bool shown);
    // The recent project of the submenu entry.
    void on_recent_project(std::uint32_t id);
    void rename_tabs();
    bool has_project() const override;
    // The library moved a project filter to a new id, or removes one: the project's artboards follow.
    void on_project_filter_moved(const PVNLib::FilterStorageBase::MoveFilterEventArgs& arguments);
    void on_project_filter_removed(const PVNLib::FilterStorageBase::RemoveFilterEventArgs& arguments);
    // Stands in for the project file dialogs (tests).
    void set_project_path_chooser(std::function<std::wstring(bool save, const std::wstring& preset)> chooser);
    // Stands in for the save-changes question (tests): answers a MessageBoxKinds result code.
    void set_save_question(std::function<std::int32_t(const std::wstring& question)> question);

    // ---- Artboards ----
    // The project column's list and menu (items of ArtboardsMenu); each command changes the open project once.
    void refresh_artboards_list() override;
    std::vector<Artboard*> get_selected_artboards() const override;
    void run_artboards_command(std::int32_t id) override;
    void new_artboard() override;
    void duplicate_artboard();
    void delete_selected_artboards() override;
    void edit_artboard_properties();
    // Opens each selected artboard in its tab (a new one when it has none); the last becomes active.
    void open_selected_artboards() override;
    // The list's drop: the selected artboards move before the row (after the last for -1).
    void move_selected_artboards(int before_row) override;
    Controls::ListBox& get_artboards_list() { return *m_frame.artboards_list; }
    // The imported images dialog of the open project.
    void show_imported_images() override;
    // The active tab's artboard takes the filter (nothing without an artboard tab or a filter).
    void select_filter_into_artboard(PVNLib::FilterInfo* filter) override;
    // ---- Import into the project and the library column's modes (BrowserProjectImport.cpp, BrowserModes.cpp) ----
    // The project folder takes a copy of the filter and then the pictures it uses (the window waits meanwhile).
    void import_filter_into_project(PVNLib::FilterCategory* category, PVNLib::FilterInfo* filter,
                                    bool select_link) override;
    // Filter > Import into Project...: the active document's filter into the default folder, for the artboard.
    void on_import_into_project();
    // 1 library browsing, 2 an artboard's filter, 3 choosing a filter for the artboard.
    void set_browser_mode(std::int32_t mode) override;
    std::int32_t get_browser_mode() const { return m_import.mode; }
    void show_not_imported_notice(bool on);
    // The artboard filter box's click (choose a filter), and the Close and Import buttons of the choice.
    void choose_artboard_filter() override;
    void close_filter_choice() override;
    void import_chosen_filter() override;
    // The document leaves its filter and its preview shows the source image, as for a tab without a filter.
    void show_without_filter(Document& document);
    // Stands in for the artboard dialog (tests).
    void set_artboard_properties_runner(std::function<bool(Artboard& artboard, bool create)> runner);

    // ---- Tabs ----
    // The documents' tabs: Duplicate Tab and Close Tab act on the active one.
    // A new tab over the program's image source.
    void new_tab() override;
    void duplicate_tab();
    void close_tab();
    bool has_no_documents() const { return m_documents.no_documents; }

    // ---- Filter and preview ----
    // Loads the filter into the active document and starts its preview.
    void select_filter(PVNLib::FilterInfo* filter) override;
    // Leaves the active document's filter: its session kept, its use recorded, a source image still being read
    // given up, the side pages cleared and the filter unloaded.
    void leave_filter() override;
    void restart_preview(bool keep_results) override;
    // The active render-ready document's view loads the images its filter needs, the presets unavailable and the
    // list's thumbnails stopped meanwhile; StateError "Filter was not opened in Filter Browser form." otherwise.
    void begin_filter_images_loading() override;
    void refresh_preview() override;
    void sync_preset_preview_image() override;
    // The rendering's output type (0 the result, 1 the anti-aliasing zones, 2 its edges), the preview's fetch mode
    // and the Show Diagnostics mark.
    void set_output_type(std::int32_t type) override;
    // After a change of the filter's settings: the time spent on the library filter so far is counted, then the
    // preview renders again.
    void restart_after_change() override;
    void account_viewing_time() override;
    void set_show_original(bool on) override;
    // Answers true (and changes nothing) when the library holds no filter at all.
    bool set_show_border(bool show) override;
    // View > Show Border: the border's state turned over.
    void on_show_border_command();
    void update_zoom_commands(const Controls::FilterPreview& preview) override;
    void remember_viewed_filter_id() override;
    // Runs the channel configuration dialog for the active document; a confirmed choice becomes the document's
    // channels and the preview renders them.
    void configure_channels();
    // Makes the channel the one the preview shows; it joins the offered channels when it was not among them.
    void select_render_channel(std::uint64_t channel, bool remember) override;
    // The controls' previews sample the same way whatever the Anti-Aliasing menu says: 5 samples on edges, HDR
    // clipped before averaging, no cache preservation.
    static void reset_sampling_settings(PVNLib::RenderingContext& controls_context);
    void update_caption() override;
    void update_preview_size() override;
    void layout_render_strip(bool force) override;
    void layout_library_links();
    // Shares the window's width between the artboards column and the panel of the library column and the
    // documents: the documents keep their least width, the artboards column gives way down to its own least
    // width and comes back to the width the user gave it when there is room again.
    void layout_columns();

    // ---- Source images, clipboard and saving ----
    // Loads the image of the identifier into the active document: a built-in image's id, a project image's number
    // or the path of an image file; target 0 the image, 1 the selection. Also the load of dropped files.
    void load_source_image(const std::wstring& id, std::int32_t target, bool add_to_recent) override;
    // Image > Open... (target 0) and Selection > Open... (target 1).
    void open_source_image(std::int32_t target);
    void paste_image();
    bool can_paste_image() const override;
    // A paste has a document to go to (one that shows no artboard).
    bool can_paste_into_document() const;
    void copy_image();
    void save_image() override;
    // The end of a save that has not started writing (its "Rendering..." wait was cancelled or failed, or the
    // render left holes): the progress window is completed, the unfinished file written for the path goes (the
    // file that was at the path stays), the document gets back its reduced preview and draft mode, and the
    // waiting requests are opened.
    void cancel_save(const std::wstring& path);
    // File > Export...: the export dialog, then its items written.
    void export_images();
    bool is_loading_image() const override { return m_images.pending_image_id.has_value(); }
    // A map control's image menu on the Settings page: its rows for the control, a chosen row carried out (the
    // menu pops up at the control's button), and whether a picture for a control is being read.
    std::vector<EditorMapImageMenu::Row> map_image_menu_rows(const Controls::MappableControl& map) const override;
    void choose_map_image_menu_item(Controls::MappableControl& map, std::uint32_t id) override;
    bool is_loading_map_image() const override;
    // Set by the last save or copy: colour was written as linear HDR output.
    bool has_hdr_colour_output() const { return m_images.hdr_colour_output; }

    // ---- State for tests and sessions ----
    Document* get_active_document() const { return m_documents.active; }
    FilterStorageVisual& get_visual() override { return *m_visual; }
    BrowserBitmaps& get_bitmaps() override { return *m_bitmaps; }
    Controls::TreeView& get_category_tree() { return *m_library.category_tree; }
    Controls::ListBox& get_filter_list() { return *m_library.filter_list; }
    // The renderer of the list's thumbnails (none before the window is built).
    PVNLib::RenderingManager* get_thumbnails_renderer() const { return m_library.thumbnails_renderer.get(); }
    bool is_library_redraw_paused() const { return m_library.redraw_pending; }
    Controls::Edit& get_search_edit() { return *m_library.search_edit; }
    // The tree's tooltip at a point of its view: the whole name of an entry drawn cut short, else nothing.
    std::wstring get_tree_tooltip(const Zelk::NativePoint& point) const;
    Controls::PushButton& get_back_button() { return *m_library.back_button; }
    Controls::PushButton& get_forward_button() { return *m_library.forward_button; }
    Controls::Label& get_side_tabs_label() { return *m_side.side_tabs_label; }
    AboutPanel& get_about_panel() { return *m_side.about_panel; }
    FilterPresetsPanel& get_presets_panel() { return *m_side.presets; }
    FilterControls& get_filter_controls() { return *m_side.filter_controls; }
    ViewingTime& get_viewing_time() { return m_documents.viewing; }
    LightingSettingsPanel& get_lighting_panel() { return *m_side.lighting; }
    DocumentsViewControl& get_documents_view() { return *m_documents.documents_view; }
    IColorInspector& get_color_inspector() { return *m_documents.get_color_inspector(); }
    Controls::PushButton& get_apply_button() { return *m_documents.apply_button; }
    Controls::LinkWithDescriptionControl& get_no_document_link() { return *m_frame.no_document_link; }
    Controls::PushButton& get_close_button() { return *m_documents.close_button; }
    Controls::PushButton& get_filter_editor_button() { return *m_documents.filter_editor_button; }
    Controls::CheckBox& get_show_border_check() { return *m_documents.show_border_check; }
    // The row over the preview: tools, Actual Pixels, Show Border, Show Original, both library links, Filter Editor.
    std::vector<Controls::Control*> get_tool_row() const;
    // Between the artboards column (leading) and the panel of the library column and the documents (trailing).
    Controls::Splitter& get_artboards_splitter() { return *m_frame.artboards_splitter; }
    // The artboards column's bottom row from left to right: the help link and Imported Images.
    std::vector<Controls::Control*> get_artboards_row() const;
    BrowserRenderStrip& get_render_strip() { return *m_documents.render_strip; }
    bool is_standalone() const override { return m_standalone; }
    const FilterSessionStore& get_sessions() const { return m_documents.filter_sessions; }
    // Use Transparency of the map controls' image menus, which the filter editor shares.
    bool is_map_image_transparent() const { return m_control_dialogs.map_image_transparent; }
    bool has_search_timers() const
    {
        return m_library.search_timer != nullptr || m_library.search_commit_timer != nullptr;
    }
    // Counts of the handlers reached (tests check that none is reached after release).
    int get_handled_event_count() const { return m_handled_events; }
    // The window takes requests from outside once it was first shown.
    bool takes_outside_requests() const { return m_external.handlers_registered; }
    // The handlers of tabs, channels and requests from outside call the probe with their name where their work
    // starts: a probe that throws stands for a callee that fails there (tests).
    void set_work_probe(std::function<void(const std::wstring& handler)> probe) { m_work_probe = std::move(probe); }
    bool is_preview_complete() const { return m_documents.preview_complete; }
    // Seconds of a steady clock: when a slow source image load shows its progress window. Tests may set their own.
    double now() const override;
    void set_clock(std::function<double()> clock) { m_clock = std::move(clock); }
    // Stands in for the modal run of the Settings page's colour picker and curve editor (tests).
    void set_dialog_runner(std::function<bool(Controls::Form&, const std::function<bool()>&)> runner);
    // The current render's completed percentage.
    std::int32_t get_render_progress() const override;

    // The window's commands: its menu bar, key equivalents, dispatch and enabling are built from them.
    static const Controls::CommandTable<FilterBrowserForm>& commands();
    // The tags of the later work that the commands not offered yet name.
    static const std::vector<std::wstring>& later_work_tags();

    static constexpr const wchar_t* SEARCH_PLACEHOLDER = L"Search filters...";

private:
    void stop_thumbnails_renderer();
    class LoadProblemHost;
    class OperationHost;
    struct CommandRows;

    // ---- Construction ----
    void build_menu();
    void build_controls();
    void build_library_column();
    // The tree side of the library column: the category tree in its frame and panel, its rename edit, and the
    // side pages' empty-library message; the import flag leaves the bottom row under the tree to the Close button.
    void build_category_tree_panel(bool import_layout);
    // Filter > "Submit To Library..." as the list is refilled for the category: on for a filter of "Custom Filters"
    // that is the current item.
    void update_submit_command(const PVNLib::FilterCategory& category);
    void build_side_tabs();
    void build_documents_view();
    void create_thumbnail_renderer();
    // The four file dialogs, made once with the window; released in the order they were made.
    void create_file_dialogs();
    void release_file_dialogs();
    void drop_thumbnail_work()
        override; // stops the thumbnails without waiting, their queue emptied, late results dropped
    void create_image_storages();
    // The loader of source images and selections, made with the window and bound to its load handling.
    void create_image_loader();
    void create_first_document();
    // Shows the document in a tab of its own, made active, with its source image until a filter is chosen.
    void open_tab(Document* document) override;
    void place_window();
    void restore_splitters();
    void subscribe_environment();
    void unsubscribe_environment();
    // The preferences-changed and options-changed handlers, which stay while the filter is left.
    void unsubscribe_preferences();

    // ---- Menu ----
    void bind_command(Controls::MenuItem& item) override;
    void on_menu(const Controls::ControlNotificationEventArgs& arguments);
    // Sets every command's enabling from its rule.
    void update_commands() override;
    void add_recent_placeholder(Controls::MenuItem& submenu);
    void fill_recent_projects_menu(Controls::MenuItem& submenu);
    void on_recent_projects_popup(Controls::MenuPopupEventArgs& arguments);
    std::wstring choose_project_path(bool save, const std::wstring& preset);
    std::int32_t ask_save_changes(const std::wstring& question);
    bool has_tabs_open() const;
    void add_built_in_previews(Controls::MenuItem& submenu);
    DocumentView* active_view() const override;
    Controls::FilterPreview* active_preview() const override;
    void show_help() override;
    void clear_selection();
    void on_filter_menu_popup(Controls::MenuPopupEventArgs& arguments);
    void on_jittering_menu_popup(Controls::MenuPopupEventArgs& arguments);
    void on_tools_menu_popup(Controls::MenuPopupEventArgs& arguments);
    void on_edit_menu_popup(Controls::MenuPopupEventArgs& arguments);
    // The preview's context menu: Copy and Paste Image, the zooms, Show Border and Show Original, Preview Size; at
    // the point, or over the middle of the preview for a menu asked for from the keyboard (-1, -1).
    void on_preview_context_menu(Controls::ContextMenuEventArgs& arguments);
    void show_preview_context_menu(const Zelk::NativePoint& point);
    // A tab's context menu: Rename..., Duplicate Tab (not for an artboard's tab) and Close Tab, for the tab under
    // the point (screen coordinates; (-1, -1) from the keyboard: the tab under the pointer). Elsewhere no menu.
    void show_tab_context_menu(const Zelk::NativePoint& point);
    void on_antialiasing_menu(std::uint32_t id);
    void on_jittering_menu(std::uint32_t id);
    void on_clip_hdr_menu();
    void on_diagnostics_menu(std::uint32_t id);
    void on_preview_size_item(std::uint32_t id);
    void fill_render_channels_menu();
    void on_render_channel_item(std::uint32_t id);
    void on_configure_channels(const Controls::ControlNotificationEventArgs& arguments);
    void check_menu_item(std::uint32_t id, bool checked) override;

    // ---- Library column ----
    bool on_search_complete(
        Zelk::OS::Environment& environment,
        const PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>& event);
    // Files a search's results under Searches and shows them; the flag commits the search.
    void take_search_results(const std::wstring& query, const std::vector<std::wstring>& results, bool commit);
    // The filter's pages (presets, settings, lighting, about) show the filter, or nothing. With
    // images_pending the Settings page's thumbnails wait until the filter's pictures are loaded
    // (on_filter_images_loaded lets them go).
    void show_about(PVNLib::FilterInfo* filter, bool images_pending = false) override;
    void clear_settings_page() override;
    void show_side_pages(PVNLib::FilterInfo* filter, bool images_pending);
    // Builds the Settings page's controls of the active document's filter, loaded into the page: their own
    // context takes the document's values, the filter's locks apply, the rows show them and the lighting page the
    // filter's lighting.
    void build_filter_controls(PVNLib::FilterInfo& filter) override;
    void release_side_pages();
    void update_side_tabs_label();
    // The Lighting page shows for a lit filter only, in the panel's mode of the filter's type; it is selected
    // again when the user had it selected before a filter without lighting hid it.
    void update_lighting_tab() override;
    // Selects the side page by its number in a project (1 Presets, 2 Settings, 3 Lighting, 4 About); the
    // Lighting page, while hidden, comes with the next lit filter.
    void select_side_page(std::uint32_t page);
    void set_lighting_panel_mode(std::int32_t mode) override;
    void restore_lighting_state(const ArtboardFilterState* state) override;
    // The message over the side pages and whether the pages show, from the list's selection.
    void update_selection_state() override;
    // The selection in the library as the side area and the selection-dependent commands see it.
    SelectionState::Input selection_input() const;
    SelectionState::Output selection_state() const;
    // Copy Image, Save Image As, Show Original and Show Border are for the one filter row whose properties show:
    // not while the list's selection is another (several rows, a folder's row) or no row at all, whatever filter
    // the tab still shows.
    bool offers_selected_image() const;

    // ---- Window ----
    // The form's native window went away: the window is released.
    void on_form_destroyed(const Controls::ControlNotificationEventArgs& arguments);
    // The handlers of an image save still running, and those of a map control's picture being read, leave the
    // environment (each only when it is registered).
    void unsubscribe_save_image_events();
    void remove_map_image_handlers();
    void on_close_query(Controls::CloseQueryEventArgs& arguments);
    // The window's first show of a run (until run_modal starts the next): its layout, the handed-over filter,
    // the start's arguments, notices and questions, then the outside requests. Hidden, it stores its place.
    void on_shown(const Controls::ShowEventArgs& arguments);
    void on_hidden(const Controls::ShowEventArgs& arguments);
    // The first show's return to a category and row the user chose before it ran.
    void bring_back_choice(PVNLib::FilterCategory& category, PVNLib::FilterCategoryItem* item);
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    // The form's further window notification (a resize laid the window out anew): the side tabs keep their
    // height.
    void on_layout_changed(const Controls::ControlNotificationEventArgs& arguments);
    // Binds the form's own events: its going away, the close query, dropped files, showing, moves and keys.
    void bind_form_events();
    void on_files_dropped(const Controls::SystemDropEventArgs& arguments);
    bool on_preferences_changed(Zelk::OS::Environment& environment, const PreferencesChangedEvent& event);
    bool on_options_changed(Zelk::OS::Environment& environment, const OptionsChangedEvent& event);
    bool on_check_updates_ready(Zelk::OS::Environment& environment, const PVNLib::CheckUpdatesReadyEvent& event);
    bool on_handshake(Zelk::OS::Environment& environment, const PVNLib::HandshakeEvent& event);
    // Another start of the program asked this one to come forward.
    bool on_external_set_active(Zelk::OS::Environment& environment, const PVNCommon::ExternalSetActiveEvent& event);
    // The library is empty: Show Original and Show Border are cleared, and the preview draws no tile border.
    void clear_view_checks();
    // A failed render ends a save or export waiting for it; the notice before saving a discrete filter.
    void on_render_failed(const DocumentViewEventArgs& arguments);
    // The active document's preview zoomed: its zoom commands follow.
    void on_preview_zoom_changed(const DocumentViewEventArgs& arguments);
    void warn_discrete_filter() override;
    // The paste notice; whether a pasted image has the host picture's size (told when not); the gamma notice
    // after a load (0) or a save or export (1).
    void show_paste_notice(const std::wstring& heading, const std::wstring& text);
    bool pasted_image_fits(const std::wstring& path);
    void update_gamma_notice(std::int32_t kind) override;
    // Plug-in mode: the gamma notice when the host's picture has another gamma than the program corrects with.
    void show_host_gamma_notice();
    // Backup and restore run as long operations of the window: started here, finished when the worker's end
    // reaches the window.
    void start_settings_operation(bool restore);
    // Builds and runs the backup's or the restore's file panel; a panel that fails is told with its message and
    // the requests that waited are opened: false then.
    bool run_backup_dialog(const std::function<void()>& dialog);
    // The terminal handlers of the backup and the restore: the step every operation shares (take), then, when it
    // ended the operation, the operation's own end steps for its outcome (event_error: the error event's failure).
    bool end_settings_operation(bool restore, const std::function<void()>& take, const Zelk::Exception* event_error);
    void finish_settings_operation(bool restore, const std::wstring& path, const std::vector<std::wstring>& skipped,
                                   FileProcessingOperation::Outcome outcome, const Zelk::Exception* error);
    // The load problem report at start: after a structure update the user agreed to, the problem is reported
    // again.
    void report_load_problem();
    // Reports the recorded load problem and runs the structure update the user agreed to; the update's
    // connection result code, 0 when no update was asked for.
    std::int32_t report_load_problem_and_update() override;

    // ---- Long operations ----
    bool is_operation_running() const;
    // Makes the host that runs the window's long operations and the handler set of each operation.
    void ensure_operation_host();
    // Each long operation has its own five handlers, registered while it runs; each runs the step that every
    // operation shares (the operation's own end steps follow from its finish).
    bool on_save_image_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_save_image_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_save_image_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_save_image_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_save_image_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    bool on_export_channels_progress(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingProcessEvent& event);
    bool on_export_channels_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_export_channels_complete(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingCompleteEvent& event);
    bool on_export_channels_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_export_channels_canceled(Zelk::OS::Environment& environment,
                                     const PVNLib::FileProcessingCanceledEvent& event);
    void unsubscribe_export_channels_events();
    // The export of the confirmed dialog: the wait for its documents' render, then the write as a long operation;
    // its own end commits or deletes the current item's file and gives the documents back.
    void start_export(ExportManager& manager);
    void end_export(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error);
    static bool is_hdr_item(ExportItem& item);
    // The save's own end, once its operation has ended (completed, failed or cancelled): the output file is
    // committed or deleted, the document gets back its reduced preview and draft mode.
    void end_save(FileProcessingOperation::Outcome outcome, const Zelk::Exception* error);
    void restore_save_preview();
    bool on_copy_image_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_copy_image_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_copy_image_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_copy_image_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_copy_image_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    void unsubscribe_copy_image_events();
    bool on_backup_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_backup_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_backup_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_backup_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_backup_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    void unsubscribe_backup_events();
    bool on_restore_progress(Zelk::OS::Environment& environment, const PVNLib::FileProcessingProcessEvent& event);
    bool on_restore_error(Zelk::OS::Environment& environment, const PVNLib::FileProcessingErrorEvent& event);
    bool on_restore_complete(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCompleteEvent& event);
    bool on_restore_form_show(Zelk::OS::Environment& environment, const FileProcessingFormShowEvent& event);
    bool on_restore_canceled(Zelk::OS::Environment& environment, const PVNLib::FileProcessingCanceledEvent& event);
    void unsubscribe_restore_events();
    // The steps every operation's handlers share: the running operation takes the event (it ignores events of
    // another source where its kind does), and the show handlers run the progress form.
    bool take_operation_progress(const PVNLib::FileProcessingProcessEvent& event);
    bool take_operation_error(const PVNLib::FileProcessingErrorEvent& event);
    bool take_operation_complete(const PVNLib::FileProcessingCompleteEvent& event);
    bool show_operation_progress(const FileProcessingFormShowEvent& event);
    bool take_operation_cancelled(const PVNLib::FileProcessingCanceledEvent& event);
    // Removes one operation's handler set from the application's environment (each handler when registered).
    void remove_operation_handlers(const std::unique_ptr<OperationHandlerSet>& handlers);

    // ---- What the areas run of the window (their interfaces above) ----
    // The keys' command: runs the menu command when its item is there and enabled; false otherwise.
    bool run_command(std::uint32_t id) override;
    // The keys' command that does not wait for its item's enabling.
    bool run_command_handler(std::uint32_t id) override;
    // What ends every command of the window: the caption, then the requests from outside that waited.
    void finish_command();

    ServicesHost& m_services;
    BrowserApplication& m_application;
    std::unique_ptr<Controls::Form> m_form;
    bool m_standalone = true;
    // The application's filter library.
    FilterStorageVisual* m_visual = nullptr;
    std::unique_ptr<LoadProblemHost> m_load_problem_host;
    // Owned by the window.
    std::unique_ptr<BrowserBitmaps> m_bitmaps;
    bool m_released = false;
    bool m_controls_built = false;
    int m_handled_events = 0;
    std::function<void(const std::wstring&)> m_work_probe;
    std::function<double()> m_clock;
    void count_handled_event() override { ++m_handled_events; }
    bool is_released() const override { return m_released; }
    void probe_work(const wchar_t* handler) const override
    {
        if (m_work_probe)
            m_work_probe(handler);
    }

    // The state of each area of the window (BrowserWindowAreas.h and the Browser*Area.h records). Each area is given
    // the window's interfaces it runs, the other areas it uses as the interfaces they offer (an area made later is
    // given by use_areas in the constructor) and the records it works on.
    // The file the running save writes (from before its wait for the render until its end) or the export's current
    // item's file (made by its worker for each item), or none; it goes after the operation whose worker writes it.
    std::unique_ptr<ImageOutputFile> m_output_file;
    // True while the save waits in the "Rendering..." window for the preview's render to end.
    bool m_waiting_for_render = false;
    // The active document's reduced preview and draft mode before the running save, given back at its end.
    bool m_save_was_reduced = false;
    bool m_save_was_draft = false;

    BrowserFrame m_frame;
    BrowserLibraryColumn m_library{*this, *this, *this, *this};
    BrowserSideTabs m_side;
    BrowserDocumentsArea m_documents{*this, *this, *this, *this, *this, *this, *this, m_library, m_frame, m_side};
    BrowserLongOperations m_operations;
    BrowserFileDialogs m_dialogs;
    // The six formats' options requests show their forms over this window while it lives.
    std::unique_ptr<WindowFormatHandlers> m_format_handlers;
    BrowserImagesArea m_images{*this, *this, *this, *this, m_documents, m_operations};
    BrowserNoticesArea m_notices{*this, *this, *this, m_documents};
    BrowserProjectsArea m_projects;
    BrowserArtboardsArea m_artboards{*this, *this, *this, *this, *this, m_documents, m_frame};
    BrowserImportArea m_import{*this, *this, *this, *this, *this, m_library, m_documents, m_notices, m_side};
    // After the areas it is given: the notices and the import area are handed over as their interfaces.
    BrowserExternalRequests m_external{*this, *this, *this, *this, *this, m_library, m_documents, m_notices, m_import};
    BrowserKeyState m_keys{*this, *this, *this, *this, m_library, m_documents};
    BrowserTreeArea m_tree{*this,     *this,    *this,    *this,   *this, m_library,
                           m_notices, m_images, m_import, m_frame, m_side};
    BrowserControlsArea m_control_dialogs{*this,       *this,    *this,     *this,   *this,  *this,       m_library,
                                          m_documents, m_images, m_notices, m_frame, m_side, m_operations};
};

} // namespace PVN
