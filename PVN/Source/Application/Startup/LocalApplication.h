// The desktop program's single application object: the folders of the installation and of the user, the event
// environment of the user-interface thread, the settings, the shared cache storage, the image source (the host
// editor's picture or a built-in preview picture), the managers of web pages and help, the pictures many
// controls share, and the main window. The main window is given it (as BrowserApplication), the online library's
// and the editor's windows as its base ApplicationResources; the program's start reaches it through get_instance.
//
// The program builds it with its interface; tests and the other parts of the application build it without
// one (folders from the environment's HOME and XDG variables, no window, no request channel).
#pragma once

#include "Application/Startup/ControlImages.h"
#include "Application/Startup/ImageIdConverter.h"
#include "Application/Startup/InstallerDownload.h"
#include "Application/Startup/ProductFolders.h"
#include "Application/Startup/WriteFailureNotice.h"

#include "Application/Services/BrowserApplication.h"
#include "Application/Services/ComponentClipboard.h"

#include "Controls/NativeHandle.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Events.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Controls
{
class Control;
class CursorWrapper;
class Form;
class Window;
} // namespace Controls

namespace Zelk
{
class NSCursor_Wrapper;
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
class CacheStorage;
class CurvePresetsCache;
class DataExchange;
class DataExchangeStorage;
class FilterInfo;
class FilterStorage;
class MainEnvironmentStorage;
class RenderingManager;
class DataExchangeMap;
class DataExchangeStorageBase;
class DownloadStorage;
namespace FilterSearch
{
class FilterSearchIndexer;
}
} // namespace PVNLib

namespace PVN
{

class ApplicationDocumentServices;
class ApplicationServicesHost;
class CurvePresetsRenderer;
class Document;
class FilterStorageVisual;
class HelpManager;
class MainWindow;
class XProject;
class ProjectImageFiles;
class ShowMessageEvent;
class UrlManager;

class LocalApplication : public Zelk::Object, public BrowserApplication, public Zelk::Features::NonCopyable
{
public:
    using PVNImageIDConverter = PVN::PVNImageIDConverter;

    enum class Interface
    {
        // Opens the main window at the end of construction and serves the request channel.
        shown,
        // No window and no request channel: for tests and for whatever needs the application's services alone.
        none,
    };

    // StateError "Only one instance of LocalApplication at a time is supported." while one exists, before any
    // folder is touched.
    explicit LocalApplication(Interface interface = Interface::shown);
    ~LocalApplication() override;

    // Shut-down: every member is released even when an earlier one failed; the first failure is rethrown at
    // the end.
    void release() override;
    void dispose() override;

    // StateError "No LocalApplication instance is available." when none exists.
    static LocalApplication& get_instance();
    static bool has_instance();
    // The instance as the windows' resources, or null while there is none: for the window hooks the program
    // installs before the application exists.
    static ApplicationResources* find_resources() { return has_instance() ? &get_instance() : nullptr; }

    // Folders. A relative path is joined to the folder (an empty one gives the folder, an absolute one is
    // returned unchanged).
    std::wstring get_resource_path(const std::wstring& relative) const;
    std::wstring get_user_data_path(const std::wstring& relative) const;
    std::wstring get_application_path(const std::wstring& relative) const override;
    const ProductFolders& get_folders() const { return m_folders; }
    // The private temporary folder of the run (also the cache storage's scratch folder when usable).
    const std::wstring& get_temporary_folder() const override { return m_temporary_folder; }

    Zelk::OS::Environment& get_environment() { return *m_environment; }
    PVNCommon::ExternalRequestsManager& get_external_requests_manager() override;
    PVNCommon::Preferences& get_preferences() { return m_preferences; }
    PVNCommon::Options& get_options() { return m_options; }
    PVNCommon::FileFormatOptions& get_file_format_options() override { return m_file_format_options; }
    // Writes "FileFormatOptions.xml" now (after an options form closed with OK); a write the disk refuses is told.
    void save_file_format_options() override;
    PVNLib::CacheStorage& get_cache_storage() override { return *m_cache_storage; }
    PVNImageIDConverter& get_image_id_converter() override { return m_image_id_converter; }
    std::wstring image_id_to_path(const std::wstring& id) override { return m_image_id_converter.convert(id); }
    std::wstring get_image_display_name(const std::wstring& id) const override
    {
        return m_image_id_converter.get_image_display_name(id);
    }
    PVNLib::DataExchangeStorage* get_data_exchange_storage() override { return m_data_exchange_storage.get(); }
    PVNLib::MainEnvironmentStorage& get_environment_storage() override;
    PVNLib::CurvePresetsCache& get_curve_presets() override { return *m_curve_presets; }
    // StateError "No curve presets renderer available." before start-up made it and after shut-down.
    CurvePresetsRenderer& get_curve_presets_renderer() override;
    ComponentClipboard& get_component_clipboard() override { return m_component_clipboard; }
    UrlManager& get_url_manager();
    HelpManager& get_help_manager();
    MainWindow* get_main_window() { return m_main_window.get(); }

    // The filter library with its online client and the pictures the windows draw it with: one per
    // application, made when the interface starts (or by the first window that asks for it) and kept until
    // the run ends. StateError "No filter storage available." while there is none.
    FilterStorageVisual& get_filter_storage_visual() override;
    bool has_filter_storage_visual() const override { return static_cast<bool>(m_filter_storage_visual); }
    // Makes the filter library when there is none yet; the online client takes the connection options
    // whenever it connects.
    FilterStorageVisual& open_filter_library();
    // The library on disk, or null while there is no filter library.
    PVNLib::FilterStorage* get_filter_storage();

    // The current image source: the active document's exchange, else the own data exchange.
    PVNLib::DataExchange& get_data_exchange() override;
    PVNLib::DataExchange& get_own_data_exchange() override;
    // Whether the program works for the host editor (its image source is the host's).
    bool is_host_mode() const;

    // The filter the host apply renders and its offline id.
    PVNLib::FilterInfo& get_result_filter() override;
    bool has_result_filter() const override { return static_cast<bool>(m_result_filter); }
    const std::wstring& get_result_filter_offline_id() const override { return m_result_filter_offline_id; }
    void set_result_filter(const PVNLib::FilterInfo& filter) override;

    // A downloaded program update waiting to be revealed at exit; empty path and version 0.0 when none.
    const std::wstring& get_update_installer(PVNLib::Version& version) const;
    // Downloads the update of the version behind a progress window; the version is kept whatever the outcome,
    // the path only when the download gave a file.
    void download_update_installer(Controls::Control* parent, const PVNLib::Version& version);
    // The download's two handlers: a completed download keeps its file and closes the progress window; a failed
    // one tells why over that window.
    void on_update_downloaded(InstallerDownload::Completed& arguments);
    void on_update_download_failed(InstallerDownload::Failed& arguments);

    // Documents (the browser's tabs), each owned by the application; the first is made at construction with a
    // copy of the own data exchange.
    using Documents = std::vector<std::unique_ptr<Document>>;
    const Documents& get_documents() const { return m_documents; }
    Document* get_active_document() const override { return m_active_document; }
    // Not checked against the list.
    void set_active_document(Document* document) override { m_active_document = document; }
    Document* add_document(std::unique_ptr<Document> document) override;
    // Releases and deletes the listed document (ArgumentError for one not listed); removing the active one
    // leaves no active document.
    void remove_document(Document* document) override;

    // Batch rendering of the documents of an export run (their in-export-run flag): ready documents are those
    // whose renderer is set up.
    double get_batch_document_count() const override;
    double get_batch_progress() const override;
    bool is_batch_complete() const override;
    // Batch documents render at full resolution (switched through the main window) and with the higher worker
    // priority, the others with the lower; the end puts the proxy mode back and the active document first again.
    void begin_batch_rendering() override;
    void end_batch_rendering() override;
    // Batch documents leave the draft preview for the run and get it back afterwards (the active document's
    // through the main window, the others' directly).
    void suspend_preview_options();
    void restore_preview_options();
    void clear_batch();

    // Opens the filter library and the main window the program installed (once); the start does it when it
    // shows its interface.
    void open_main_window();
    // Makes the full-text search of the filter library over the user data's "Search Index" when there is none
    // (StateError "No filter storage available." without the library), then starts its indexing; the interface
    // start does it after opening the main window. The search is kept until the application object goes.
    void open_filter_search();
    PVNLib::FilterSearch::FilterSearchIndexer* get_filter_search() const override { return m_filter_search.get(); }

    // The open project, or null.
    XProject* get_project() const override { return m_project.get(); }
    bool has_project() const override { return static_cast<bool>(m_project); }
    // Closes the open project first. The project's filters join the filter library (when there is one) as
    // its project category; a project whose filters cannot be opened is not kept.
    XProject& create_project() override;
    // Null when the project could not be loaded (after the project's own message).
    XProject* open_project(const std::wstring& path) override;
    // The filter library closes the project category first.
    void close_project() override;

    // Rendering managers with the application's shared resources (owned by the caller): one worker per
    // processor with the option UseMultithreading, else one.
    // Those over a map of images can unload their filter: thumbnail renderers load a filter per item.
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(PVNLib::DataExchange& data_exchange,
                                                                       PVNLib::DataExchangeStorageBase& storage,
                                                                       bool low_priority, bool reloadable);
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(
        PVNLib::DataExchangeMap& source, PVNLib::DataExchangeStorageBase& storage) override;
    std::unique_ptr<PVNLib::RenderingManager> create_rendering_manager(PVNLib::DataExchangeMap& source) override;
    // The worker count those managers get.
    std::uint32_t get_rendering_workers() const override;

    // Tells a lock control under the pointer among the control's children whether Ctrl (Command) is held, which
    // shows its other look.
    void set_lock_state_at_mouse(Controls::Control& control, bool state) override;

    // The window messages go over: the form running modally, else the host editor's window, else none.
    Controls::NativeHandle get_modal_parent_handle();
    // The window control around the host editor's window, or null.
    Controls::Window* get_host_window() const { return m_host_window.get(); }

    // The shared control pictures.
    ControlImages& get_control_images() { return *m_control_images; }
    ControlImages::ControlBitmaps get_control_bitmaps() const { return m_control_images->get_control_bitmaps(); }
    ControlImages::ControlBitmaps get_control_bitmaps_without_hdr() const
    {
        return m_control_images->get_control_bitmaps_without_hdr();
    }
    Controls::BitmapWrapper& get_cross_bitmap(double scale) { return m_control_images->get_cross_bitmap(scale); }
    Controls::BitmapWrapper& get_cross_bitmap_second(double scale)
    {
        return m_control_images->get_cross_bitmap_second(scale);
    }
    // The cursors of drags, made with the main window (load_drag_cursors); StateError "No drag cursors
    // available." before.
    void load_drag_cursors();
    const Zelk::NSCursor_Wrapper* get_drag_cursor() const;
    const Zelk::NSCursor_Wrapper* get_drag_copy_cursor() const;
    const Zelk::NSCursor_Wrapper* get_declined_drag_cursor() const;
    // Loads the crosses again in the colours of the current look.
    void reload_cross_bitmaps() { m_control_images->load_cross_bitmaps(); }

    // The run: the main window modally until it closes, then the host's answer; returns when the program is
    // to end.
    void process();
    // Gives the library client's download storage the connection options as they were last applied (any
    // thread: the client asks from its own whenever it connects); StateError "Invalid internet connection
    // type %i." for an unknown type.
    void apply_internet_connection_settings(PVNLib::DownloadStorage& storage);

    // Points the cache storage's scratch files to the temporary folder of the options; false (the storage keeps
    // its folder) when that folder cannot be used.
    bool apply_temporary_files_location();
    // Applies the options (also run on their change event): exchanges, storage, scratch folder and limit.
    void apply_options() override;

private:
    // A batch document's proxy mode and preview option, switched through the main window when it shows them.
    void switch_batch_proxy_mode(Document& document, bool proxy);
    void switch_batch_preview_option(Document& document, bool on);
    void construct(Interface interface);
    // Makes the user data folder with its missing parents (a failure passes on); a folder that refuses writes is
    // told once.
    void prepare_user_data_folder();
    // Runs work that writes the user's files: a write the disk refuses is told, any other error passes on.
    void run_saving(const std::function<void()>& work);
    // Shows the write-failure notice that waits; the notice is posted, so that it never opens inside the
    // window's own closing, and shown here at the end when the window went first.
    void show_pending_notice();
    template <class Member>
    void release_saving(Zelk::DeferredException& deferred, std::unique_ptr<Member>& member);
    void start_interface();
    // The search over the user data's "Search Index" and the library's filters.
    std::unique_ptr<PVNLib::FilterSearch::FilterSearchIndexer> make_filter_search();
    // The image source of the first document; documents join once they exist.
    void create_image_source();
    void read_host_settings_block();
    void create_first_document();
    void apply_exchange_options(PVNLib::DataExchange& exchange);
    void release_documents();
    // Renders the result filter over the host's picture and hands it over.
    void apply_for_host();
    void update_cache_limit();
    // Takes the connection options for the library client.
    void update_connection_settings();
    // Opens the project's filters in the filter library, or gives the project up when that fails.
    void open_project_filters();
    static void on_library_connection(void* application);

    void on_preferences_changed(const Zelk::Events::BaseEventArgs& arguments);
    void on_options_changed(const Zelk::Events::BaseEventArgs& arguments);
    // A source image the data exchange storage failed to load: logged and told by the kernel.
    static void on_loading_exception(const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments);
    bool on_external_command(Zelk::OS::Environment& environment, const PVNCommon::ExternalCommandEvent& event);
    bool on_external_filter_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalFilterLoadEvent& event);
    bool on_external_project_load(Zelk::OS::Environment& environment, const PVNCommon::ExternalProjectLoadEvent& event);
    bool on_show_message(Zelk::OS::Environment& environment, const ShowMessageEvent& event);
    void remove_handlers();
    // The window control around the host editor's window given with ".WH".
    void create_host_window();
    void release_host_window();

    ProductFolders m_folders;
    std::shared_ptr<std::wstring> m_pending_notice = std::make_shared<std::wstring>();
    WriteFailureNotice m_write_failure_notice;
    // The user data of this run when the real folder could not be made; removed at the end.
    std::wstring m_temporary_folder;
    // The temporary folder was made for this run alone and goes with it.
    bool m_own_temporary_folder = false;
    std::unique_ptr<Zelk::OS::Environment> m_environment;
    std::unique_ptr<PVNCommon::ExternalRequestsManager> m_external_requests_manager;
    PVNCommon::Preferences m_preferences;
    PVNCommon::Options m_options;
    PVNCommon::FileFormatOptions m_file_format_options;
    std::unique_ptr<PVNLib::CacheStorage> m_cache_storage;
    PVNImageIDConverter m_image_id_converter;
    std::unique_ptr<PVNLib::DataExchangeStorage> m_data_exchange_storage;
    std::unique_ptr<PVNLib::MainEnvironmentStorage> m_environment_storage;
    std::unique_ptr<PVNLib::CurvePresetsCache> m_curve_presets;
    std::unique_ptr<CurvePresetsRenderer> m_curve_presets_renderer;
    // The filter editor's component clipboard, kept from one opening of the editor to the next.
    ComponentClipboard m_component_clipboard;
    bool m_component_defaults_created = false;
    std::unique_ptr<UrlManager> m_url_manager;
    std::unique_ptr<PVNLib::DataExchange> m_own_data_exchange;
    std::unique_ptr<ApplicationDocumentServices> m_document_services;
    // The services and the notification strips reach the application through this while it is the instance.
    std::unique_ptr<ApplicationServicesHost> m_services_host;
    Documents m_documents;
    Document* m_active_document = nullptr;
    std::unique_ptr<XProject> m_project;
    // Destroyed with the object, after the library and before the environment its answers go to.
    std::unique_ptr<PVNLib::FilterSearch::FilterSearchIndexer> m_filter_search;
    // The open project's images as the image-id converter finds them.
    std::unique_ptr<ProjectImageFiles> m_project_images;
    // The rendering error of the host apply is shown once per process.
    bool m_rendering_error_shown = false;
    std::unique_ptr<HelpManager> m_help_manager;
    std::unique_ptr<FilterStorageVisual> m_filter_storage_visual;
    // Made by what the program installs, with the online library's windows it reaches.
    std::unique_ptr<MainWindow> m_main_window;
    bool m_show_interface = false;
    std::wstring m_result_filter_offline_id;
    std::unique_ptr<PVNLib::FilterInfo> m_result_filter;
    std::wstring m_update_installer_path;
    PVNLib::Version m_update_version;
    std::unique_ptr<ControlImages> m_control_images;
    std::unique_ptr<Controls::CursorWrapper> m_drag_cursor;
    std::unique_ptr<Controls::CursorWrapper> m_drag_copy_cursor;
    std::unique_ptr<Controls::CursorWrapper> m_declined_drag_cursor;
    // The host editor's window (".WH"): its native handle, and the window control around it (null without one,
    // or where the platform cannot wrap another program's window).
    Controls::NativeHandle m_host_window_native;
    std::unique_ptr<Controls::Window> m_host_window;
    bool m_handlers_registered = false;
    // The connection options as the library client's thread reads them.
    struct ConnectionSettings
    {
        std::uint32_t type = 0;
        std::wstring proxy_host;
        std::uint32_t proxy_port = 0;
    };
    std::mutex m_connection_lock;
    ConnectionSettings m_connection;
};

} // namespace PVN
