#include "Application/Startup/LocalApplication.h"
#include "Application/Startup/FormatOptionsForms.h"
#include "Application/Startup/InstallerDownload.h"
#include "Application/Startup/WheelOption.h"
#include "Application/Startup/MainWindow.h"
#include "Application/Startup/ReleaseMember.h"

#include "Application/Documents/Rendering/CurvePresetsRenderer.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Startup/ProjectImageFiles.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/MessageBoxes.h"
#include "Application/Services/ShowMessageEvent.h"
#include "Application/Services/UrlManager.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Startup/ApplicationDocumentServices.h"
#include "Application/Startup/ApplicationServicesHost.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/BuildInfo.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Startup/CacheLimit.h"
#include "Application/Services/FailedConstruction.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Services/FolderTree.h"
#include "Application/Startup/HostApply.h"
#include "Application/Startup/HostSettingsBlock.h"
#include "Application/Startup/PrivateTemporaryFolder.h"
#include "Application/Startup/StartArguments.h"

#include "Controls/CursorWrapper.h"
#include "Controls/Form.h"
#include "Controls/ModalResult.h"
#include "Controls/SystemServices.h"
#include "Controls/Widgets/LockedControl.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/RequestChannel.h"
#include "PVNCommon/StandardImages.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Search/FilterSearch.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_UI/MainThread.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

LocalApplication* s_instance = nullptr;

template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, LocalApplication>;

// The version check names itself as the program's logs and support have always known it: the condition as
// written there, its module and line, and the constructor.
constexpr const char* VERSION_CHECK_CONDITION =
    "BuildInfo::get_version_info().major == CurrentVersion::get_current_filter_format_version().get_major() && "
    "BuildInfo::get_version_info().minor == CurrentVersion::get_current_filter_format_version().get_minor()";
constexpr const char* VERSION_CHECK_SOURCE = "PVN/PVN-02/Source/LocalApplication";
constexpr unsigned VERSION_CHECK_LINE = 187;
constexpr const char* VERSION_CHECK_FUNCTION = "LocalApplication";

std::wstring join_folder(const std::wstring& folder, const std::wstring& relative)
{
    return relative.empty() ? folder : Zelk::IO::combine_path(folder, relative);
}

} // namespace

// Releases a member that writes the user's files as it ends (the main window its positions, the library its
// records): a disk that refuses the writes is told once, never raised.
template <class Member>
void LocalApplication::release_saving(Zelk::DeferredException& deferred, std::unique_ptr<Member>& member)
{
    deferred.run([&] {
        if (!member)
            return;
        std::unique_ptr<Member> released = std::move(member);
        run_saving([&] { released->release(); });
    });
}

LocalApplication::LocalApplication(Interface interface)
    : m_write_failure_notice([pending = m_pending_notice](const std::wstring& text) {
          *pending = text;
          Zelk::post_to_main_thread([waiting = std::weak_ptr<std::wstring>(pending)] {
              const std::shared_ptr<std::wstring> notice = waiting.lock();
              if (!notice || notice->empty())
                  return;
              const std::wstring shown = std::move(*notice);
              notice->clear();
              show_message_box(Controls::NativeHandle(), shown, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                               MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
          });
      }),
      m_image_id_converter(std::wstring())
{
    if (s_instance != nullptr)
        throw Zelk::StateError(L"Only one instance of LocalApplication at a time is supported.");
    construct_or_give_back(*this, [&] { construct(interface); });
}

void LocalApplication::construct(Interface interface)
{
    m_folders = ProductFolders::from_environment();
    m_image_id_converter = PVNImageIDConverter(m_folders.get_application_folder());
    m_environment = std::make_unique<Zelk::OS::Environment>();
    m_external_requests_manager = std::make_unique<PVNCommon::ExternalRequestsManager>(*m_environment);
    m_cache_storage = std::make_unique<PVNLib::CacheStorage>(CacheLimit::initial(), Zelk::IO::get_temp_directory());
    m_curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(m_folders.get_resources_folder());
    PVNLib::ComponentDefaults::create_instance(get_user_data_path(L"ComponentDefaults.xml"));
    m_component_defaults_created = true;
    s_instance = this;
    m_services_host = std::make_unique<ApplicationServicesHost>(*this);
    m_services_host->install();
    install_default_curve();
    // Projects and documents reach the application through these from here on.
    m_document_services = std::make_unique<ApplicationDocumentServices>(*this);
    m_document_services->install();

    m_environment->add_handler(Handler<PVNCommon::ExternalCommandEvent>(&LocalApplication::on_external_command, this));
    m_environment->add_handler(
        Handler<PVNCommon::ExternalFilterLoadEvent>(&LocalApplication::on_external_filter_load, this));
    m_environment->add_handler(
        Handler<PVNCommon::ExternalProjectLoadEvent>(&LocalApplication::on_external_project_load, this));
    m_environment->add_handler(Handler<ShowMessageEvent>(&LocalApplication::on_show_message, this));
    m_handlers_registered = true;

    create_host_window();

    const BuildInfo::VersionInfo& build = BuildInfo::get_version_info();
    const PVNLib::Version& format_version = PVNLib::get_application_version();
    if (build.major != format_version.get_major() || build.minor != format_version.get_minor())
        Zelk::Helpers::raise_check_failed(VERSION_CHECK_CONDITION, L"application/filter format version mismatch",
                                          VERSION_CHECK_FUNCTION, VERSION_CHECK_SOURCE, VERSION_CHECK_LINE);
    prepare_user_data_folder();

    const auto report_failed_save = [this](const std::wstring& file, const Zelk::Exception& error) {
        m_write_failure_notice.report_file(file, error);
    };
    m_preferences.set_save_failure_handler(report_failed_save);
    m_options.set_save_failure_handler(report_failed_save);
    m_preferences.set_file_name(get_user_data_path(L"Preferences.xml"));
    m_preferences.set_changed_handler(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_preferences_changed));
    m_options.set_file_name(get_user_data_path(L"Options.xml"));
    // Made private before the options create it as a plain folder of that name.
    apply_temporary_files_location();
    m_options.set_temporary_folder_name(PrivateTemporaryFolder::get_folder_name());
    m_file_format_options.set_file_name(get_user_data_path(L"FileFormatOptions.xml"));
    // The options forms answer the formats' requests for changes; an accepted form saves the settings file.
    FormatOptionsForms::bind(
        m_file_format_options,
        [this]() -> Controls::Control* { return m_main_window ? &m_main_window->get_form() : nullptr; },
        [this] { save_file_format_options(); });

    const std::wstring& library_location = m_preferences.get_library_location();
    const std::wstring host = library_location.empty() ? std::wstring(UrlManager::DEFAULT_HOST) : library_location;
    m_url_manager = std::make_unique<UrlManager>(host);
    m_help_manager = std::make_unique<HelpManager>(m_preferences.get_use_wiki_help() ? HelpManager::WIKI_HELP
                                                                                     : HelpManager::LOCAL_HELP,
                                                   m_folders.get_resources_folder(), m_url_manager->get_host());
    m_options.set_changed_handler(Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_options_changed));
    update_connection_settings();
    apply_wheel_option(m_options);

    create_image_source();
    m_data_exchange_storage =
        std::make_unique<PVNLib::DataExchangeStorage>(m_environment.get(), m_cache_storage.get(), &m_image_id_converter,
                                                      m_options.get_gamma_correction(), m_options.get_gamma());
    m_data_exchange_storage->on_loading_exception = &LocalApplication::on_loading_exception;
    m_environment_storage = std::make_unique<PVNLib::MainEnvironmentStorage>(get_application_path(L"Environments"),
                                                                             get_user_data_path(L"My Environments"));
    m_curve_presets_renderer =
        std::make_unique<CurvePresetsRenderer>(m_cache_storage.get(), m_environment.get(), m_environment_storage.get(),
                                               *m_curve_presets, m_options.get_gamma());

    // The own exchange too: every new tab's exchange is a copy of it, and saves dithered as the option says.
    for (PVNLib::DataExchange* exchange : {&get_data_exchange(), &get_own_data_exchange()})
    {
        PVNLib::DataExchange::Shade shade = exchange->get_shade();
        shade.m_dither = m_options.get_dither();
        shade.m_color[0] = 1.0;
        shade.m_color[1] = 0.0;
        shade.m_color[2] = 1.0;
        shade.m_color[3] = 1.0;
        exchange->set_shade(shade);
    }
    if (get_data_exchange().has_additional_data())
        read_host_settings_block();
    update_cache_limit();

    m_control_images = std::make_unique<ControlImages>(m_folders.get_resources_folder());
    m_control_images->load_cross_bitmaps();
    m_control_images->load_label_bitmaps();

    if (interface == Interface::shown)
        start_interface();
}

LocalApplication::~LocalApplication()
{
    prepare_destruction();
}

void LocalApplication::remove_handlers()
{
    if (!m_handlers_registered || !m_environment)
        return;
    m_handlers_registered = false;
    Zelk::DeferredException deferred;
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        deferred.run([&] {
            if (m_environment->has_handler(handler))
                m_environment->remove_handler(handler);
        });
    };
    remove(Handler<PVNCommon::ExternalCommandEvent>(&LocalApplication::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&LocalApplication::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&LocalApplication::on_external_project_load, this));
    remove(Handler<ShowMessageEvent>(&LocalApplication::on_show_message, this));
    deferred.raise_if_any();
}

void LocalApplication::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { remove_handlers(); });
    deferred.run([&] {
        if (m_control_images)
            m_control_images->release_cross_bitmaps();
    });
    release_member(deferred, m_external_requests_manager);
    release_saving(deferred, m_main_window);
    release_member(deferred, m_url_manager);
    release_member(deferred, m_help_manager);
    release_member(deferred, m_curve_presets_renderer);
    // A failing document ends the shut-down at once.
    release_documents();
    release_member(deferred, m_own_data_exchange);
    deferred.run([&] { close_project(); });
    release_member(deferred, m_project);
    release_member(deferred, m_data_exchange_storage);
    deferred.run([&] { release_host_window(); });
    release_saving(deferred, m_filter_storage_visual);
    deferred.run([&] {
        if (m_cache_storage)
            m_cache_storage->release();
    });
    release_member(deferred, m_environment_storage);
    deferred.run([&] { run_saving([&] { m_file_format_options.release(); }); });
    deferred.run([&] { m_options.release(); });
    deferred.run([&] { m_preferences.release(); });
    release_member(deferred, m_drag_copy_cursor);
    release_member(deferred, m_drag_cursor);
    release_member(deferred, m_declined_drag_cursor);
    deferred.run([&] {
        // Written back and taken out of the process, so that a later application object makes its own.
        if (m_component_defaults_created)
        {
            m_component_defaults_created = false;
            PVNLib::ComponentDefaults::remove_instance();
        }
    });
    deferred.run([&] {
        if (m_document_services)
            m_document_services->uninstall();
    });
    deferred.run([&] {
        if (m_own_temporary_folder)
        {
            m_own_temporary_folder = false;
            FolderTree::remove(m_temporary_folder);
        }
    });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void LocalApplication::show_pending_notice()
{
    if (m_pending_notice->empty())
        return;
    const std::wstring shown = std::move(*m_pending_notice);
    m_pending_notice->clear();
    show_message_box(Controls::NativeHandle(), shown, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
}

void LocalApplication::save_file_format_options()
{
    run_saving([&] { m_file_format_options.save(); });
}

void LocalApplication::run_saving(const std::function<void()>& work)
{
    try
    {
        work();
    }
    catch (const Zelk::Exception& error)
    {
        if (!Zelk::is_write_refusal(error))
            throw;
        m_write_failure_notice.report(m_folders.get_user_data_folder(), error);
    }
}

void LocalApplication::prepare_user_data_folder()
{
    const std::wstring folder = m_folders.get_user_data_folder();
    Zelk::IO::create_directories(folder);
    // A folder that exists but takes no file: the run goes on and the user is told once.
    std::wstring reason;
    if (!WriteFailureNotice::can_write_in(folder, reason))
        m_write_failure_notice.tell(WriteFailureNotice::make_message(folder, reason));
}

void LocalApplication::dispose()
{
    if (m_services_host)
        m_services_host->uninstall();
    if (s_instance == this)
        s_instance = nullptr;
}

LocalApplication& LocalApplication::get_instance()
{
    if (s_instance == nullptr)
        throw Zelk::StateError(L"No LocalApplication instance is available.");
    return *s_instance;
}

bool LocalApplication::has_instance()
{
    return s_instance != nullptr;
}

std::wstring LocalApplication::get_resource_path(const std::wstring& relative) const
{
    return join_folder(m_folders.get_resources_folder(), relative);
}

std::wstring LocalApplication::get_user_data_path(const std::wstring& relative) const
{
    return join_folder(m_folders.get_user_data_folder(), relative);
}

std::wstring LocalApplication::get_application_path(const std::wstring& relative) const
{
    return join_folder(m_folders.get_application_folder(), relative);
}

PVNCommon::ExternalRequestsManager& LocalApplication::get_external_requests_manager()
{
    if (!m_external_requests_manager)
        throw Zelk::StateError(L"No external requests manager available.");
    return *m_external_requests_manager;
}

CurvePresetsRenderer& LocalApplication::get_curve_presets_renderer()
{
    if (!m_curve_presets_renderer)
        throw Zelk::StateError(L"No curve presets renderer available.");
    return *m_curve_presets_renderer;
}

PVNLib::MainEnvironmentStorage& LocalApplication::get_environment_storage()
{
    if (!m_environment_storage)
        throw Zelk::StateError(L"No environment storage available.");
    return *m_environment_storage;
}

UrlManager& LocalApplication::get_url_manager()
{
    if (!m_url_manager)
        throw Zelk::StateError(L"No URL manager available.");
    return *m_url_manager;
}

HelpManager& LocalApplication::get_help_manager()
{
    if (!m_help_manager)
        throw Zelk::StateError(L"No help manager available.");
    return *m_help_manager;
}

FilterStorageVisual& LocalApplication::get_filter_storage_visual()
{
    if (!m_filter_storage_visual)
        throw Zelk::StateError(L"No filter storage available.");
    return *m_filter_storage_visual;
}

PVNLib::FilterStorage* LocalApplication::get_filter_storage()
{
    return m_filter_storage_visual ? &m_filter_storage_visual->get_filter_storage() : nullptr;
}

FilterStorageVisual& LocalApplication::open_filter_library()
{
    if (m_filter_storage_visual)
        return *m_filter_storage_visual;
    // Not a lasting identity: a number of this run, so that the library can tell one run's notices apart
    // without recognising the user across runs.
    std::random_device random;
    const std::int64_t voter_id =
        static_cast<std::int64_t>(((static_cast<std::uint64_t>(random()) << 32) | random()) >> 1);
    m_filter_storage_visual = std::make_unique<FilterStorageVisual>(
        *m_environment, get_user_data_path(L""), get_resource_path(L""), m_cache_storage.get(), *m_curve_presets,
        voter_id, m_preferences.get_use_debug_library());
    m_filter_storage_visual->get_download_storage().set_soap_created_callback(&LocalApplication::on_library_connection,
                                                                              this);
    return *m_filter_storage_visual;
}

void LocalApplication::on_library_connection(void* application)
{
    auto& self = *static_cast<LocalApplication*>(application);
    self.apply_internet_connection_settings(self.get_filter_storage_visual().get_download_storage());
}

PVNLib::DataExchange& LocalApplication::get_data_exchange()
{
    if (m_active_document != nullptr && m_active_document->get_data_exchange() != nullptr)
        return *m_active_document->get_data_exchange();
    return get_own_data_exchange();
}

PVNLib::DataExchange& LocalApplication::get_own_data_exchange()
{
    if (!m_own_data_exchange)
        throw Zelk::StateError(L"No data exchange available.");
    return *m_own_data_exchange;
}

bool LocalApplication::is_host_mode() const
{
    return m_own_data_exchange && !m_own_data_exchange->is_local();
}

PVNLib::FilterInfo& LocalApplication::get_result_filter()
{
    if (!m_result_filter)
        throw Zelk::StateError(L"No result filter available.");
    return *m_result_filter;
}

void LocalApplication::set_result_filter(const PVNLib::FilterInfo& filter)
{
    std::unique_ptr<PVNLib::FilterInfo> copy(filter.clone());
    m_result_filter_offline_id = copy->get_offline_id();
    m_result_filter = std::move(copy);
}

const std::wstring& LocalApplication::get_update_installer(PVNLib::Version& version) const
{
    version = m_update_version;
    return m_update_installer_path;
}

void LocalApplication::download_update_installer(Controls::Control* parent, const PVNLib::Version& version)
{
    const std::wstring url = get_url_manager().get_url(UrlManager::INSTALLER_DOWNLOAD, false, version.to_string());
    // The version asked for is kept whatever the download's outcome; the path only when it gave a file.
    m_update_version = version;
    const std::wstring file_name = get_download_file_name(url);
    std::unique_ptr<InstallerDownload> download = InstallerDownload::create(
        *this, parent,
        {[this](InstallerDownload::Completed& arguments) { on_update_downloaded(arguments); },
         [this](InstallerDownload::Failed& arguments) { on_update_download_failed(arguments); }});
    try
    {
        const std::wstring folder = get_user_data_path(L"Updates");
        Zelk::IO::create_directories(folder);
        download->download(url, Zelk::IO::combine_path(folder, file_name));
    }
    catch (...)
    {
        download->release();
        throw;
    }
    download->release();
}

void LocalApplication::on_update_downloaded(InstallerDownload::Completed& arguments)
{
    if (arguments.cancelled)
        return;
    m_update_installer_path = Zelk::IO::get_absolute_path(arguments.path);
    arguments.download.close_progress_window();
}

void LocalApplication::on_update_download_failed(InstallerDownload::Failed& arguments)
{
    const Controls::NativeHandle parent = get_window_handle(arguments.download.get_progress_window());
    if (const auto* status = dynamic_cast<const PVNCommon::RemoteFile::HTTPStatusError*>(arguments.exception))
        show_message_box(
            parent,
            Zelk::Strings::format(L"Unable to download the update installer.\nURL: %ls\nHTTP status code: %u",
                                  arguments.url.c_str(), status->get_status()),
            MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    else if (const auto* network = dynamic_cast<const PVNCommon::RemoteFile::CarbonINetError*>(arguments.exception))
        show_message_box(parent, describe_installer_network_error(*network), MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION,
                         MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
    else if (arguments.exception != nullptr)
        Zelk::Kernel::handle_caught_exception(*arguments.exception);
    else
        // A failure without an exception is reported as the kernel reports any failure it cannot identify.
        Zelk::Kernel::handle_caught_exception(Zelk::Exception(L"Unknown exception."));
}

namespace
{

const Zelk::NSCursor_Wrapper* cursor_of(const std::unique_ptr<Controls::CursorWrapper>& wrapper)
{
    if (!wrapper)
        throw Zelk::StateError(L"No drag cursors available.");
    return wrapper->get_cursor();
}

} // namespace

void LocalApplication::load_drag_cursors()
{
    m_drag_copy_cursor = std::make_unique<Controls::CursorWrapper>(get_resource_path(L"DragCopy"), 4.0f, 4.0f);
    m_drag_cursor = std::make_unique<Controls::CursorWrapper>(get_resource_path(L"Drag"), 4.0f, 4.0f);
    m_declined_drag_cursor = std::make_unique<Controls::CursorWrapper>(get_resource_path(L"DeclinedDrag"), 4.0f, 4.0f);
}

const Zelk::NSCursor_Wrapper* LocalApplication::get_drag_cursor() const
{
    return cursor_of(m_drag_cursor);
}

const Zelk::NSCursor_Wrapper* LocalApplication::get_drag_copy_cursor() const
{
    return cursor_of(m_drag_copy_cursor);
}

const Zelk::NSCursor_Wrapper* LocalApplication::get_declined_drag_cursor() const
{
    return cursor_of(m_declined_drag_cursor);
}

void LocalApplication::set_lock_state_at_mouse(Controls::Control& control, bool state)
{
    Zelk::NativePoint screen;
    if (!Controls::Utils::get_cursor_position(screen))
        return;
    // The lock control repaints itself when its flag changes.
    if (auto* lock = dynamic_cast<Controls::LockedControl*>(
            Controls::Control::control_at_point(&control, control.screen_to_client(screen))))
        lock->set_command_key_state(state);
}

Controls::NativeHandle LocalApplication::get_modal_parent_handle()
{
    if (Controls::Form* form = Controls::Form::get_running_form(*m_environment))
        if (form->has_valid_handle())
            return form->get_handle();
    if (m_host_window)
        return m_host_window->get_handle();
    return Controls::NativeHandle(nullptr, Controls::HANDLE_WINDOW);
}

void LocalApplication::create_host_window()
{
    unsigned long long window_id = 0;
    if (!get_host_window_handle(window_id))
        return;
    // A platform without other programs' windows (the offscreen one) gives no handle: then no host window.
    m_host_window_native = Controls::NativeHandle::of_foreign_window(window_id);
    if (!m_host_window_native.is_valid())
        return;
    try
    {
        m_host_window = std::make_unique<Controls::Window>(nullptr, m_host_window_native, false);
    }
    catch (...)
    {
        Controls::NativeHandle::release_foreign_window(m_host_window_native);
        throw;
    }
}

void LocalApplication::release_host_window()
{
    Zelk::DeferredException deferred;
    if (m_host_window)
    {
        deferred.run([&] { m_host_window->release(); });
        m_host_window.reset();
    }
    Controls::NativeHandle::release_foreign_window(m_host_window_native);
    deferred.raise_if_any();
}

void LocalApplication::apply_internet_connection_settings(PVNLib::DownloadStorage& storage)
{
    ConnectionSettings settings;
    {
        std::lock_guard lock(m_connection_lock);
        settings = m_connection;
    }
    switch (settings.type)
    {
    case PVNCommon::INTERNET_CONNECTION_AUTOMATIC:
        return;
    case PVNCommon::INTERNET_CONNECTION_DIRECT:
        storage.clear_proxy();
        return;
    case PVNCommon::INTERNET_CONNECTION_PROXY:
        storage.set_proxy(settings.proxy_host, settings.proxy_port);
        return;
    default:
        throw Zelk::StateError(format(L"Invalid internet connection type %i.", static_cast<int>(settings.type)));
    }
}

void LocalApplication::on_preferences_changed(const Zelk::Events::BaseEventArgs&)
{
    m_environment->post_event(PreferencesChangedEvent());
}

void LocalApplication::on_loading_exception(const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments)
{
    if (arguments.exception != nullptr)
        Zelk::Kernel::handle_caught_exception(*arguments.exception);
}

void LocalApplication::on_options_changed(const Zelk::Events::BaseEventArgs&)
{
    m_environment->post_event(OptionsChangedEvent());
    apply_options();
}

bool LocalApplication::on_external_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent& event)
{
    get_external_requests_manager().add_family_ids(event.family_ids);
    return true;
}

bool LocalApplication::on_external_filter_load(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent& event)
{
    get_external_requests_manager().add_filter_load(event);
    return true;
}

bool LocalApplication::on_external_project_load(Zelk::OS::Environment&,
                                                const PVNCommon::ExternalProjectLoadEvent& event)
{
    get_external_requests_manager().add_project(event);
    return true;
}

bool LocalApplication::on_show_message(Zelk::OS::Environment&, const ShowMessageEvent& event)
{
    event.answer = show_message_box_titled(get_modal_parent_handle(), event.message, get_product_name(),
                                           event.button_set, event.icon_kind, event.mode, event.default_button);
    return false;
}

void LocalApplication::start_interface()
{
    PVNLib::DataExchange& exchange = get_data_exchange();
    m_show_interface =
        exchange.is_local() || exchange.get_host_client().get_host_info().is_interactive || !has_result_filter();
    if (m_show_interface)
    {
        open_main_window();
        if (!m_filter_search)
            m_filter_search = make_filter_search();
    }
    // The index is brought in step on its own thread; a search asked for meanwhile waits behind it.
    if (m_filter_search)
        m_filter_search->synchronize();
}

std::unique_ptr<PVNLib::FilterSearch::FilterSearchIndexer> LocalApplication::make_filter_search()
{
    return std::make_unique<PVNLib::FilterSearch::FilterSearchIndexer>(
        m_environment.get(), get_user_data_path(L"Search Index"), &get_filter_storage_visual().get_filter_storage());
}

void LocalApplication::open_filter_search()
{
    if (!m_filter_search)
        m_filter_search = make_filter_search();
    m_filter_search->synchronize();
}

void LocalApplication::open_main_window()
{
    if (m_main_window)
        return;
    open_filter_library();
    load_drag_cursors();
    m_main_window = MainWindow::create();
    // Requests of later starts reach the window from here on; the window takes this start's own arguments once it
    // is on screen, so that what it tells of them shows over it.
    m_external_requests_manager->start_request_channel();
}

void LocalApplication::process()
{
    if (m_main_window)
    {
        const std::int32_t result = m_main_window->run_modal();
        if (result != Controls::MODAL_RESULT_OK)
            m_result_filter.reset();
        Zelk::DeferredException deferred;
        release_saving(deferred, m_main_window);
        release_member(deferred, m_url_manager);
        release_member(deferred, m_help_manager);
        deferred.run([&] {
            // The project stays for the host's answer; its filters leave the library that goes now.
            if (m_filter_storage_visual)
                m_filter_storage_visual->get_filter_storage().close_project();
        });
        release_saving(deferred, m_filter_storage_visual);
        deferred.run([&] { show_pending_notice(); });
        deferred.raise_if_any();
    }
    PVNLib::DataExchange& exchange = get_data_exchange();
    if (exchange.is_local())
        return;
    exchange.set_proxy_sampling_rate(1);
    if (!m_result_filter)
    {
        exchange.cancel_remote_processing();
        return;
    }
    apply_for_host();
}

void LocalApplication::apply_for_host()
{
    HostApply apply(*this, m_rendering_error_shown);
    apply.run(*m_result_filter, m_result_filter_offline_id);
}

} // namespace PVN
