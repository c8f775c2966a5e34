// The modal window "Filter Library" in which the user browses the online filter library, builds a download
// list and downloads it. It reaches the library only through the application's library client and the
// connection window, which runs one request at a time; the client's data events (filter information and
// previews) arrive here directly on the UI thread. The lists' contents and orders come from LibraryListModel,
// the window-free rules from DownloadWindowRules; this class owns the controls and runs the commands.
#pragma once

#include "Application/OnlineLibrary/DownloadPreviewArea.h"
#include "Application/OnlineLibrary/LibraryListModel.h"
#include "Application/OnlineLibrary/LibraryOpenRequests.h"

#include "PVNLib/Online/DownloadCategory.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"
#include "Zelk_UI/Geometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class CheckBox;
class Control;
class ContextMenuEventArgs;
class ControlNotificationEventArgs;
class DrawItemEventArgs;
class Edit;
class FilterPreview;
class Form;
class KeyboardEventArgs;
class MouseEventArgs;
class Label;
class LinkLabel;
class ListBox;
class ListView;
class MenuItem;
class PaginatorControl;
class Panel;
class PushButton;
class ShowEventArgs;
template <class Window>
class CommandTable;
} // namespace Controls

namespace Zelk
{
class GraphicsContext;
}

namespace PVNCommon
{
class ExternalCommandEvent;
class ExternalFilterLoadEvent;
class ExternalProjectLoadEvent;
class ExternalRequestsManager;
} // namespace PVNCommon

namespace PVNLib
{
class DataExchange;
class DownloadStorage;
class FilterDataReadyEventArgs;
class LibraryFilterInfo;
class RenderingManager;
struct PresetImagesLoadingCompleteEventArgs;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class AboutPanel;
class ApplicationResources;
struct FetchCompleteEventArgs;
struct FetchExceptionEventArgs;
class FilterStorageVisual;
class PreferencesChangedEvent;
class ServicesHost;

class DownloadFiltersForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The window's menu identifiers.
    enum Command : std::uint32_t
    {
        FILE_MENU = 1,
        DOWNLOAD = 2,
        CLOSE = 3,
        EDIT_MENU = 4,
        SELECT_ALL = 5,
        FILTER_MENU = 6,
        NEXT_PRESET = 7,
        PREVIOUS_PRESET = 8,
        ADD_TO_DOWNLOADS = 9,
        REMOVE_FROM_DOWNLOADS = 10,
        ADD_REMOVE = 11,
        VIEW_MENU = 12,
        RECENT_FIRST = 13,
        POPULAR_FIRST = 14,
        HIDE_DOWNLOADED = 15,
        SHOW_ORIGINAL = 16,
        HELP_MENU = 17,
        PROGRAM_HELP = 18,
        WEBSITE = 19,
        FORUMS = 20,
        CONTACT_US = 21,
        ABOUT = 22,
    };

    // Over the application's library, environment, settings and rendering resources.
    DownloadFiltersForm(Controls::Control* parent, ServicesHost& services, ApplicationResources& resources);
    ~DownloadFiltersForm() override;
    void release() override;
    void dispose() override {}

    // One modal run; true when the user ended it with "Download".
    bool run();

    static const Controls::CommandTable<DownloadFiltersForm>& commands();

    // The commands, for the menu, the keys and the buttons.
    void download_filters();
    void close_window();
    void select_all();
    void next_preset();
    void previous_preset();
    void add_to_downloads();
    void remove_from_downloads();
    void toggle_download();
    // "Add / Remove" (Enter): the search when the search box has the focus, else toggle_download.
    void on_enter_command();
    void set_sort_order(bool popular_first);
    void toggle_hide_downloaded();
    void set_show_original(bool on);
    void find_filters();
    void show_about();
    void show_help_topic(std::int32_t topic);
    void open_web_page(std::int32_t page_type);

    Controls::Form& get_form() { return *m_form; }
    Controls::Edit& get_search_box() { return *m_controls.search_box; }
    Controls::PushButton& get_find_button() { return *m_controls.find_button; }
    Controls::ListBox& get_category_list() { return *m_controls.categories; }
    Controls::ListView& get_filter_list() { return *m_controls.filters; }
    Controls::PushButton& get_add_button() { return *m_controls.add_button; }
    Controls::PushButton& get_remove_button() { return *m_controls.remove_button; }
    Controls::PushButton& get_download_button() { return *m_controls.download_button; }
    Controls::PushButton& get_cancel_button() { return *m_controls.cancel_button; }
    Controls::Label& get_empty_list_label() { return *m_controls.empty_label; }
    Controls::CheckBox& get_show_original_box() { return *m_controls.show_original; }
    Controls::PaginatorControl& get_presets_pager() { return *m_controls.pager; }
    Controls::FilterPreview& get_preview() { return *m_preview.preview; }
    Controls::LinkLabel& get_newer_version_link() { return *m_controls.newer_version_link; }
    AboutPanel& get_information_panel() { return *m_controls.information; }
    // The built-in image that library filters are shown on when a preset names no other.
    PVNLib::DataExchange& get_default_preview_image();
    // The rendering manager of the filter shown, or null while none is open.
    PVNLib::RenderingManager* get_preview_rendering_manager() const { return m_preview.manager.get(); }
    PVNLib::ResultBitmapCache* get_preview_result_cache() const { return m_preview.result_cache.get(); }
    bool has_open_filter() const;
    Controls::MenuItem* find_menu_item(std::uint32_t id);
    // The library entry of a filter list row.
    PVNLib::FilterUpdateInfo& get_row_entry(int row) const;
    std::uint32_t get_selected_category() const;
    bool is_about_box_open() const { return m_about_box_open; }
    // Where the context menu opens from the keyboard, in the filter list's coordinates: the middle of the focused
    // row, else of the first visible selected row, else over the first visible tile's thumbnail; the list's
    // middle without a selection.
    Zelk::NativePoint get_context_menu_point() const;

    // Replaces the About box (tests run it without a modal loop).
    void set_about_box(std::function<void(Controls::Control*)> about_box) { m_about_box = std::move(about_box); }
    // Replaces the opening of help topics and web pages (tests record them).
    void set_link_opener(std::function<void(bool help, std::int32_t id)> opener) { m_link_opener = std::move(opener); }

private:
    struct Controls_
    {
        Controls::Panel* panel = nullptr;
        Controls::Label* search_label = nullptr;
        Controls::Edit* search_box = nullptr;
        Controls::PushButton* find_button = nullptr;
        Controls::Panel* category_panel = nullptr;
        Controls::ListBox* categories = nullptr;
        Controls::Panel* preview_panel = nullptr;
        Controls::Panel* filter_panel = nullptr;
        Controls::ListView* filters = nullptr;
        Controls::PushButton* add_button = nullptr;
        Controls::PushButton* remove_button = nullptr;
        AboutPanel* information = nullptr;
        Controls::CheckBox* show_original = nullptr;
        Controls::PaginatorControl* pager = nullptr;
        Controls::PushButton* cancel_button = nullptr;
        Controls::PushButton* download_button = nullptr;
        Controls::LinkLabel* help_link = nullptr;
        Controls::Label* empty_label = nullptr;
        Controls::LinkLabel* newer_version_link = nullptr;
    };

    void build_controls();
    void place_window();
    void remove_handlers();

    // Form events.
    void remember_window_rectangle(const Controls::ControlNotificationEventArgs& arguments);
    void on_shown_or_hidden(const Controls::ShowEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);
    void save_window_rectangle();
    void connect_to_library();
    void handle_key(const Controls::KeyboardEventArgs& arguments);
    void on_search_key(const Controls::KeyboardEventArgs& arguments);
    void on_menu_item(const Controls::ControlNotificationEventArgs& arguments);
    void on_button(const Controls::ControlNotificationEventArgs& arguments);
    // The newer version link's second event: its background colour again.
    void on_newer_version_refresh(const Controls::ControlNotificationEventArgs& arguments);
    void on_show_original_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_pager_change(const Controls::ControlNotificationEventArgs& arguments);

    // Open requests from other processes.
    bool on_preferences_changed(Zelk::OS::Environment&, const PreferencesChangedEvent&) { return true; }
    bool on_external_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent& event);
    bool on_external_filter_load(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent& event);
    bool on_external_project_load(Zelk::OS::Environment&, const PVNCommon::ExternalProjectLoadEvent& event);
    void show_open_message(const std::wstring& message);
    void try_process_open_requests();
    void open_requested_family(std::int32_t family_id);

    // The lists (DownloadFiltersLists.cpp).
    void fill_categories();
    void fill_filter_list();
    void clear_filter_list();
    void sort_filter_list();
    void map_family_rows();
    void update_commands();
    void update_download_button();
    void select_row(int row);
    int get_focus_row() const;
    std::vector<int> get_selected_rows() const;
    LibraryListKind get_shown_kind() const;
    LibrarySelectionActions get_selection_actions() const;
    void on_category_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_filter_selection_changed(const Controls::ControlNotificationEventArgs& arguments);
    void toggle_download_of_row(const Controls::MouseEventArgs& arguments);
    void on_filter_key(const Controls::KeyboardEventArgs& arguments);
    void show_context_menu(Controls::ContextMenuEventArgs& arguments);
    void on_filter_data_ready(const PVNLib::FilterDataReadyEventArgs& arguments);
    void refresh_category_counts();

    // Drawing (DownloadFiltersDrawing.cpp).
    void draw_category_item(const Controls::DrawItemEventArgs& arguments);
    void draw_filter_item(const Controls::DrawItemEventArgs& arguments);
    // Selection kind 1 unselected, 2 selected in the focused list, 3 selected otherwise; asks the client for a
    // missing preview and for the filter's information.
    void draw_filter_thumbnail(std::int32_t kind, PVNLib::DownloadCategory::Position position,
                               Zelk::GraphicsContext& context, double left, double top, bool unviewed);

    // The preview of the selected filter and its presets (DownloadFiltersPreview.cpp).
    void set_up_preview();
    void load_library_previews();
    void release_preview();
    void open_filter_preview(PVNLib::LibraryFilterInfo& filter);
    void close_filter_preview();
    // The preview area says that the selected filter cannot be loaded, and why in the user's words.
    void show_load_failure(const PVNLib::FilterUpdateInfo& entry, const std::wstring& reason);
    void set_preview_image(const std::wstring& image_id);
    void report_missing_environments(PVNLib::LibraryFilterInfo& filter);
    void set_preset_count(std::uint32_t count);
    bool has_one_filter_shown() const;
    // Moves the pager of the one filter shown to the page the step gives, wrapping at either end.
    void step_preset(std::uint32_t (*step)(std::uint32_t page, std::uint32_t count));
    void show_selected_filter();
    void show_selected_entry(PVNLib::FilterUpdateInfo& entry, PVNLib::DownloadCategory::Position position);
    void select_preset();
    void on_preview_mouse_button(const Controls::MouseEventArgs& arguments);
    void on_preset_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void on_render_complete(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void on_fetch_complete(const FetchCompleteEventArgs& arguments);
    void on_fetch_exception(const FetchExceptionEventArgs& arguments);
    bool is_checked(std::uint32_t id);
    void set_checked(std::uint32_t id, bool checked);
    void set_enabled(std::uint32_t id, bool enabled);
    void show_message(const std::wstring& message, std::int32_t icon);

    Controls::Control* m_parent;
    ServicesHost& m_services;
    ApplicationResources& m_resources;
    FilterStorageVisual& m_visual;
    PVNLib::DownloadStorage& m_storage;
    Zelk::OS::Environment& m_environment;
    PVNCommon::ExternalRequestsManager& m_requests;
    LibraryListModel m_lists;
    std::unique_ptr<Controls::Form> m_form;
    Controls_ m_controls;
    DownloadPreviewArea m_preview;

    std::wstring m_search_message;
    LibraryOpenRequests m_open_requests;
    std::map<std::int32_t, std::uint32_t> m_family_to_category;
    std::map<std::int32_t, std::uint32_t> m_family_to_row;
    // What the category rows show, row by row.
    std::vector<LibraryListModel::CategoryRow> m_category_rows;
    // The filter list's entries, row by row.
    std::vector<PVNLib::DownloadCategory::Position> m_rows;
    // The form's last left, top and client size as left, top, right, bottom.
    double m_window_rectangle[4] = {0, 0, 0, 0};
    bool m_about_box_open = false;
    bool m_connected = false;
    bool m_open_message_shown = false;
    bool m_running = false;
    bool m_external_handlers = false;
    std::function<void(Controls::Control*)> m_about_box;
    std::function<void(bool help, std::int32_t id)> m_link_opener;
};

} // namespace PVN
