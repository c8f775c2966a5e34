#include "CmdRenderer/LocalApplication.h"
#include "CmdRenderer/ResultPathChecks.h"

#include "PVNCommon/StandardImages.h"

#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/ImageReadReasons.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/PrivateFolder.h"
#include "Zelk_IO/TerminationCleanup.h"
#include "Zelk_IO/Utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <cwchar>

namespace PVN_CmdRenderer
{

using Zelk::Strings::format;
using ChannelInfo = PVNLib::ExportRenderingInfo::ExportChannelInfo;

namespace
{

LocalApplication* s_instance = nullptr;

// Every message goes through the single format "%ls".
void print(const std::wstring& text)
{
    std::wprintf(L"%ls", text.c_str());
    std::fflush(stdout);
}

// This user's own temporary folder "PVN CmdRenderer-<uid>" in the system's ($TMPDIR, else /tmp), mode 0700. An
// entry of that name that is a link, no folder, another user's or open to others is never used: the run makes
// a fresh folder of its own beside it. Empty when neither can be had.
std::wstring prepare_private_folder()
{
    return Zelk::IO::prepare_private_temp_folder(Zelk::Strings::widen(Zelk::Core::get_application_name()));
}

// The per-user data folder, or, for a user whose home folder is missing or cannot be written, a folder in the
// private temporary folder, said on standard error.
std::wstring prepare_user_data_folder(const std::wstring& private_folder)
{
    try
    {
        const std::wstring folder = Zelk::IO::get_absolute_path(PVNLib::get_user_data_folder());
        Zelk::IO::create_directories(folder);
        return folder;
    }
    catch (const Zelk::Exception& error)
    {
        if (private_folder.empty())
            throw;
        const std::wstring folder = Zelk::IO::combine_path(private_folder, L"Data");
        Zelk::IO::create_directories(folder);
        std::fwprintf(stderr, L"%ls",
                      format(L"The home folder cannot hold this user's data (%ls); this run keeps it "
                             L"in '%ls'.\n",
                             error.get_message().c_str(), folder.c_str())
                          .c_str());
        std::fflush(stderr);
        return folder;
    }
}

std::string version_text()
{
    return Zelk::Strings::narrow(PVNLib::get_application_version().to_string());
}

// How a result replaces what is at its path: a regular file of this user with one name keeps its permissions,
// as a file written over in place would; anything else (a new file, a link, a file with other names or of
// another user) gives way to a file of the owner's only, so that nothing is taken over from what a link or a
// second name leads to.
Zelk::IO::ReplacementRule result_replacement_rule(const std::wstring& path)
{
    struct stat status
    {
    };
    const bool kept = ::lstat(Zelk::IO::to_native_path(path).c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                      status.st_nlink == 1 && status.st_uid == ::geteuid();
    return Zelk::IO::ReplacementRule{kept ? Zelk::IO::ReplacementPermissions::kept_or_owner_only
                                          : Zelk::IO::ReplacementPermissions::owner_only};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Image ids

LocalApplication::CmdRendererImageIDConverter::CmdRendererImageIDConverter(const std::wstring& folder)
    : m_folder(folder)
{
    for (const auto& [id, info] : PVN::get_standard_images())
        m_files[id] = info.file_name;
}

std::wstring LocalApplication::CmdRendererImageIDConverter::convert(const std::wstring& id)
{
    const auto found = m_files.find(id);
    return found == m_files.end() ? id : Zelk::IO::combine_path(m_folder, found->second);
}

// ---------------------------------------------------------------------------------------------
// Construction and shut-down

LocalApplication::LocalApplication()
{
    if (s_instance != nullptr)
        throw Zelk::StateError(L"Only one instance of LocalApplication at a time is supported.");
    // A render stopped by SIGTERM, SIGINT or SIGHUP takes its half-written result file with it.
    Zelk::IO::TerminationCleanup::install();
    const std::wstring program_folder = Zelk::OS::get_process_folder();
    // Resources lie next to the executable in the build tree and in the installed tree.
    m_resources_folder = Zelk::IO::get_absolute_path(Zelk::IO::combine_path(program_folder, L"Resources"));
    m_application_folder = Zelk::IO::get_absolute_path(program_folder);
    // The process log goes to this user's own temporary folder, never to a path shared with other users.
    const std::wstring private_folder = prepare_private_folder();
    if (!private_folder.empty())
        Zelk::Kernel::set_log_folder(private_folder);
    // The same per-user folder as the filter storage's, so both share defaults and environments.
    m_user_data_folder = prepare_user_data_folder(private_folder);
    m_environment = std::make_unique<Zelk::OS::Environment>();
    // 55 % of what the machine can give when the run starts, so that a task that cannot fit is refused
    // before it allocates instead of running into the kernel's out-of-memory killer.
    m_cache_storage = std::make_unique<PVNLib::CacheStorage>(PVNLib::CacheStorage::compute_process_limit(55),
                                                             Zelk::IO::get_temp_directory());
    m_image_id_converter = std::make_unique<CmdRendererImageIDConverter>(m_application_folder);
    m_curve_presets = std::make_unique<PVNLib::CurvePresetsCache>(m_resources_folder);
    PVNLib::ComponentDefaults::create_instance(Zelk::IO::combine_path(m_user_data_folder, L"ComponentDefaults.xml"));
    s_instance = this;
    m_environment_storage =
        std::make_unique<PVNLib::MainEnvironmentStorage>(Zelk::IO::combine_path(m_application_folder, L"Environments"),
                                                         Zelk::IO::combine_path(m_user_data_folder, L"MyEnvironments"));
    m_data_exchange = std::make_unique<PVNLib::DataExchange>(m_cache_storage.get(), m_options.get_gamma_correction(),
                                                             m_options.get_gamma());
    m_data_exchange_storage = std::make_unique<PVNLib::DataExchangeStorage>(
        m_environment.get(), m_cache_storage.get(), m_image_id_converter.get(), m_options.get_gamma_correction(),
        m_options.get_gamma());
    m_data_exchange_storage->on_loading_exception = [this](const auto& arguments) { on_loading_exception(arguments); };
    PVNLib::DataExchange::Shade shade = m_data_exchange->get_shade();
    shade.m_color[0] = 1.0;
    shade.m_color[1] = 0.0;
    shade.m_color[2] = 1.0;
    shade.m_color[3] = 1.0;
    m_data_exchange->set_shade(shade);
    m_environment->add_handler(Zelk::OS::MethodEventHandler<RenderStartEvent, LocalApplication>(
        &LocalApplication::on_render_start_event, this));
}

LocalApplication::~LocalApplication()
{
    prepare_destruction();
}

void LocalApplication::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { finish_task(); });
    deferred.run([&] { m_result_caches.clear(); });
    deferred.run([&] {
        const Zelk::OS::MethodEventHandler<RenderStartEvent, LocalApplication> handler(
            &LocalApplication::on_render_start_event, this);
        if (m_environment && m_environment->has_handler(handler))
            m_environment->remove_handler(handler);
    });
    deferred.run([&] {
        if (m_data_exchange)
            m_data_exchange->release();
        m_data_exchange.reset();
    });
    deferred.run([&] {
        if (m_data_exchange_storage)
            m_data_exchange_storage->release();
        m_data_exchange_storage.reset();
    });
    deferred.run([&] {
        if (m_cache_storage)
            m_cache_storage->release();
    });
    deferred.run([&] {
        if (m_environment_storage)
            m_environment_storage->release();
        m_environment_storage.reset();
    });
    deferred.run([&] {
        if (m_tasks_list)
            m_tasks_list->release();
        m_tasks_list.reset();
    });
    deferred.run([&] { m_options.release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void LocalApplication::dispose()
{
    if (s_instance == this)
        s_instance = nullptr;
}

LocalApplication& LocalApplication::get_instance()
{
    if (s_instance == nullptr)
        throw Zelk::StateError(L"No LocalApplication instance is available.");
    return *s_instance;
}

PVNLib::MainEnvironmentStorage& LocalApplication::get_environment_storage()
{
    if (!m_environment_storage)
        throw Zelk::StateError(L"Missing environment storage.");
    return *m_environment_storage;
}

// ---------------------------------------------------------------------------------------------
// Command line

void LocalApplication::run()
{
    const std::string version = version_text();
    print(format(L"Parvane command line renderer, version %hs.\n", version.c_str()));
    print(L"Renders the tasks of a task file into image files.\n\n");
    process_command_line();
}

std::wstring LocalApplication::get_usage_text() const
{
    return format(L"Usage:\t%ls [-l log_file_name_prefix] task_file\n\n", Zelk::OS::get_process_path(false).c_str());
}

void LocalApplication::process_command_line()
{
    const std::vector<std::wstring>& arguments = Zelk::Kernel::get_arguments();
    if (arguments.size() != 1 || arguments[0] == L"/?")
    {
        print(get_usage_text());
        return;
    }
    const std::wstring& argument = arguments[0];
    const std::wstring lower = Zelk::Strings::to_lower(argument);
    if (lower == L"/help")
    {
        print(get_usage_text());
        return;
    }
    if (lower == L"/v")
    {
        print(format(L"Version: %hs\n", version_text().c_str()));
        return;
    }
    if (!Zelk::IO::file_exists(Zelk::IO::get_absolute_path(argument)))
    {
        print(format(L"Tasks file '%ls' not found.\n\n", argument.c_str()));
        return;
    }
    try
    {
        auto list = std::make_unique<TasksList>(argument);
        if (m_tasks_list)
            m_tasks_list->release();
        m_tasks_list = std::move(list);
    }
    catch (const XMLParseError& error)
    {
        print(error.get_message());
        return;
    }
    m_task_file_path = argument;
    m_environment->post_event(RenderStartEvent());
    m_environment->run();
}

// ---------------------------------------------------------------------------------------------
// Task loop

bool LocalApplication::on_render_start_event(Zelk::OS::Environment& environment, const RenderStartEvent&)
{
    environment.add_task(MethodTaskAdapter<LocalApplication>(this, &LocalApplication::start_next_task, true));
    return true;
}

void LocalApplication::count_task(bool completed)
{
    if (m_task_counted)
        return;
    m_task_counted = true;
    if (completed)
    {
        m_result_folders.keep();
        ++m_completed_tasks;
    }
    ++m_processed_tasks;
    m_environment->post_event(RenderStartEvent());
}

void LocalApplication::skip_task(const std::wstring& message)
{
    print(message);
    print(L"Rendering task skipped.\n\n");
    count_task(false);
}

bool LocalApplication::stop_environment(Zelk::OS::Environment& environment)
{
    environment.stop();
    return true;
}

void LocalApplication::stop_task_processing()
{
    m_environment->add_task(MethodTaskAdapter<LocalApplication>(this, &LocalApplication::stop_environment, true));
}

bool LocalApplication::start_next_task(Zelk::OS::Environment& environment)
{
    if (m_current_task != nullptr)
    {
        finish_task();
        m_current_task = m_tasks_list->get_next_task(*m_current_task);
    }
    else
    {
        m_current_task = m_tasks_list->get_first_task();
    }
    m_task_counted = false;
    if (m_current_task == nullptr)
    {
        stop_task_processing();
        if (m_tasks_list->get_tasks_count() > 0)
            print(format(L"Tasks completed %d. Tasks failed %d.\n", m_completed_tasks,
                         m_processed_tasks - m_completed_tasks));
        return true;
    }
    const TasksList::Task& task = *m_current_task;
    print(format(L"Starting rendering task (%d of %d).\n", task.index + 1, m_tasks_list->get_tasks_count()));

    bool failed = false;
    // A path where something other than a regular file lies (a device such as /dev/zero, a FIFO, a folder)
    // is named as such rather than as missing.
    const auto check_input = [&](const std::wstring& path, const wchar_t* missing, const wchar_t* what) {
        if (!path.empty() && Zelk::IO::file_exists(path))
            return;
        Zelk::IO::NodeInfo info;
        if (!path.empty() && Zelk::IO::get_node_info(path, info))
            print(format(L"%ls '%ls' is not a regular file.\n", what, path.c_str()));
        else
            print(format(missing, path.c_str()));
        failed = true;
    };
    check_input(task.filter_path, L"Filter '%ls' could not be found.\n", L"Filter");
    if (!task.image_path.empty())
    {
        check_input(task.image_path, L"Image file '%ls' could not be found.\n", L"Image file");
    }
    else if (static_cast<int32_t>(task.image_width) < 1 || static_cast<int32_t>(task.image_height) < 1)
    {
        print(format(L"Image file '%ls' must have the dimensions of 1x1 pixels or larger.\n", task.image_path.c_str()));
        failed = true;
    }
    else if (std::max(task.image_width, task.image_height) > 65536)
    {
        print(format(L"The image dimensions must not exceed %ux%u pixels.\n", 65536u, 65536u));
        failed = true;
    }
    if (!task.selection_path.empty())
        check_input(task.selection_path, L"Selection '%ls' could not be found.\n", L"Selection");
    // The result path must name a file, before anything renders for it.
    if (const std::wstring refusal = check_result_names_file(task.result_item->get_parameter(L"path").get_id());
        !refusal.empty())
    {
        print(refusal);
        failed = true;
    }
    // The result replaces a regular file or a link, never a device, a FIFO or a folder (the save refuses it too).
    else
    {
        struct stat status
        {
        };
        if (!task.result_path.empty() && ::lstat(Zelk::IO::to_native_path(task.result_path).c_str(), &status) == 0 &&
            !S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode))
        {
            print(format(L"Cannot replace '%ls': it is not a regular file.\n", task.result_path.c_str()));
            failed = true;
        }
    }
    // The path must fit the system before any folder is made for it, and must not be a file the task reads: the
    // save would put the picture in its place.
    const std::vector<TaskInput> inputs = {{m_task_file_path, L"the task list"},
                                           {task.filter_path, L"the task's filter"},
                                           {task.image_path, L"the task's image"},
                                           {task.selection_path, L"the task's selection"}};
    for (const std::wstring& refusal :
         {check_result_path_length(task.result_path), check_result_is_no_input(task.result_path, inputs)})
        if (!refusal.empty())
        {
            print(refusal);
            failed = true;
        }
    if (failed)
    {
        skip_task(L"");
        return true;
    }

    try
    {
        PVNCommon::BitmapFormatOptions* options = task.create_format_options(m_tasks_list->get_file_format_options());
        options->release();
        delete options;
    }
    catch (const Zelk::Exception& error)
    {
        skip_task(error.get_message() + L"\n");
        return true;
    }

    if (!load_task_inputs(task))
        return true;

    // A task that cannot be prepared (a component refusing the preset's values, for example) fails alone.
    try
    {
        prepare_render(environment, task);
    }
    catch (const Zelk::Exception& error)
    {
        write_error_log(error.get_message());
        skip_task(error.get_message() + L"\n");
    }
    return true;
}

void LocalApplication::prepare_render(Zelk::OS::Environment& environment, const TasksList::Task& task)
{
    const PVNCommon::RenderingOptions options = task.create_rendering_options(m_tasks_list->get_rendering_options());
    m_rendering_manager = create_rendering_manager(environment, options);
    PVNLib::RenderingManager& manager = *m_rendering_manager;
    manager.m_render_start_event.subscribe(Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_render_start));
    manager.m_render_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_render_complete));
    manager.m_render_exception_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_render_exception));
    manager.m_preset_images_loading_process_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_preset_images_loading_process));
    manager.m_preset_images_loading_error_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_preset_images_loading_error));
    manager.m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(this, &LocalApplication::on_preset_images_loading_complete));

    PVNLib::DataExchange::Shade shade = m_data_exchange->get_shade();
    shade.m_dither = options.dither;
    m_data_exchange->set_shade(shade);
    apply_temporary_files_location(options.temporary_files_location);

    PVNLib::RenderingSettings settings = manager.get_settings(false);
    int32_t width = 0;
    int32_t height = 0;
    m_data_exchange->get_working_image_size(width, height);
    settings.output_width = width;
    settings.output_height = height;
    m_options.copy_script_options(settings);
    manager.set_settings(settings);

    manager.reload_filter(m_current_filter.get());
    PVNLib::Map& root_map = manager.get_component_manager().get_root_map();

    m_output_storage = std::make_unique<OutputRenderingStorage>(m_data_exchange.get(), &root_map, m_result_caches);
    manager.set_rendering_storage(m_output_storage.get());

    uint32_t preset_number = task.preset_index;
    // Every preset of a filter read from its file is a factory preset (in a user filter they are all
    // editable too, so the read-only count would be 0).
    if (preset_number >= m_current_filter->get_presets_count())
    {
        print(format(L"Preset '%u' could not be found. Default preset will be rendered instead.\n", preset_number));
        preset_number = 0;
    }
    PVNLib::Preset& preset = m_current_filter->get_preset(preset_number);
    manager.apply_preset(&preset);
    const auto map_type = static_cast<int32_t>(preset.get_settings().m_map_type);
    m_output_storage->set_export_channels(ChannelInfo::get_channel_mask(map_type));

    if (!m_current_filter->get_missing_environments(*m_environment_storage).empty())
        print(L"Some of lighting environments required for this filter are missing.\n"
              L"The default environment will be used instead.\n");

    manager.request_images_loading(true);
}

bool LocalApplication::load_task_inputs(const TasksList::Task& task)
{
    // A failure while a loading line is shown ends that line before the skip message; the reason also goes to
    // the error log.
    bool line_open = false;
    const auto skip = [&](const std::wstring& message) {
        if (!message.empty())
            write_error_log(message.back() == L'\n' ? message.substr(0, message.size() - 1) : message);
        skip_task((line_open ? L"\n" : L"") + message);
        return false;
    };
    try
    {
        m_data_exchange->set_gamma(task.gamma_value);
        if (!task.image_path.empty())
        {
            Zelk::IO::File file(task.image_path, Zelk::IO::File::mode_read);
            try
            {
                print(L"\r Loading input image");
                line_open = true;
                const std::wstring refusal = check_picture_memory(task, &file);
                if (!refusal.empty())
                {
                    file.release();
                    return skip(refusal);
                }
                m_data_exchange->set_image(file);
            }
            catch (...)
            {
                file.release();
                throw;
            }
            print(L"\r                     ");
            line_open = false;
            file.release();
        }
        else
        {
            const std::wstring refusal = check_picture_memory(task, nullptr);
            if (!refusal.empty())
                return skip(refusal);
            const double white[4] = {1.0, 1.0, 1.0, 1.0};
            m_data_exchange->create_image(static_cast<int32_t>(task.image_width),
                                          static_cast<int32_t>(task.image_height), white);
        }
        try
        {
            load_filter(task.filter_path);
        }
        catch (const Zelk::Exception& error)
        {
            return skip(error.get_message() + L"\n");
        }
        if (!task.selection_path.empty())
        {
            print(L"\r Loading selection image");
            line_open = true;
            Zelk::IO::File file(task.selection_path, Zelk::IO::File::mode_read);
            try
            {
                m_data_exchange->set_mask(file);
            }
            catch (...)
            {
                file.release();
                throw;
            }
            print(L"\r                        ");
            line_open = false;
            file.release();
        }
        else if (m_data_exchange->has_mask())
        {
            m_data_exchange->remove_mask();
        }
    }
    catch (const Zelk::MaskBitmapSizeMismatch& error)
    {
        return skip(format(L"%ls.\n", error.get_message().c_str()));
    }
    catch (const Zelk::Exception& error)
    {
        // The reader's or the data exchange's own message: a damaged picture, one beyond the image memory
        // budget, a gamma it refuses.
        return skip(error.get_message() + L"\n");
    }
    return true;
}

std::wstring LocalApplication::check_picture_memory(const TasksList::Task& task, Zelk::IO::Stream* image)
{
    int64_t width = static_cast<int32_t>(task.image_width);
    int64_t height = static_cast<int32_t>(task.image_height);
    uint64_t source_pixel_bytes = 0;
    if (image != nullptr)
    {
        // The header alone; the stream is back at its start afterwards.
        Zelk::Graphics::BitmapMetadata picture(*image, Zelk::Graphics::storage_any);
        width = picture.get_width();
        height = picture.get_height();
        // The header is read whatever its size; the picture is decoded only within the image memory budget.
        Zelk::Graphics::check_image_memory_budget(width, height, picture.get_pixel_format(), *image,
                                                  Zelk::Graphics::storage_any);
        // The source image's cache keeps four channels of the file's channel size.
        source_pixel_bytes =
            4u * static_cast<uint64_t>(Zelk::Graphics::pixel_format_channel_size(picture.get_pixel_format()));
    }
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
        height > std::numeric_limits<int32_t>::max())
        return {};
    const PVNLib::BitmapCache::Size cell =
        PVNLib::BitmapCache::calculate_cell_size({static_cast<int32_t>(width), static_cast<int32_t>(height)});
    const uint64_t cell_pixels = static_cast<uint64_t>(cell.width) * static_cast<uint64_t>(cell.height);
    // The result and the source live in cells that leave memory for their scratch files when the cache storage
    // is full. What cannot leave is the cell that each rendering thread holds of each picture.
    // Options that cannot be read are reported when the render is prepared; here they count as every thread.
    uint64_t threads = Zelk::OS::get_processor_count();
    try
    {
        if (!task.create_rendering_options(m_tasks_list->get_rendering_options()).use_multithreading)
            threads = 1;
    }
    catch (const Zelk::Exception&)
    {
    }
    const uint64_t held =
        threads * (PVNLib::ResultBitmapCache::get_cell_payload_size(cell.width, cell.height, false, false) +
                   cell_pixels * source_pixel_bytes);
    const uint64_t limit = m_cache_storage->get_limit();
    const uint64_t megabyte = uint64_t(1) << 20;
    if (held > limit)
        return format(L"The picture of %lldx%lld pixels needs %llu MB of memory, more than the memory limit of %llu "
                      L"MB.\n",
                      static_cast<long long>(width), static_cast<long long>(height),
                      static_cast<unsigned long long>((held + megabyte - 1) / megabyte),
                      static_cast<unsigned long long>(limit / megabyte));
    // What does not fit in memory goes to the scratch files: a folder without room for it would leave the cells
    // in memory, beyond the limit.
    const uint64_t result_bytes = PVNLib::ResultBitmapCache::get_result_payload_size(
        static_cast<int32_t>(width), static_cast<int32_t>(height), false, false);
    const uint64_t needed =
        result_bytes + static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * source_pixel_bytes;
    if (needed <= limit)
        return {};
    const std::wstring folder = m_cache_storage->get_temporary_path();
    uint64_t available = 0;
    try
    {
        available = Zelk::IO::get_free_space(folder);
    }
    catch (const Zelk::Exception&)
    {
        return {};
    }
    // Every cell is stored once it was rendered or read.
    if (needed <= available)
        return {};
    return format(L"The picture of %lldx%lld pixels needs %llu MB of scratch space in '%ls', more than the %llu MB "
                  L"available.\n",
                  static_cast<long long>(width), static_cast<long long>(height),
                  static_cast<unsigned long long>((needed + megabyte - 1) / megabyte), folder.c_str(),
                  static_cast<unsigned long long>(available / megabyte));
}

void LocalApplication::load_filter(const std::wstring& path)
{
    auto filter = std::make_unique<PVNLib::FilterInfo>();
    PVNLib::Version version;
    const uint32_t status = filter->load(path, version);
    if (status != PVNLib::FILTER_READ_OK)
    {
        // The status line, then why the file could not be read (the item, the value and where).
        std::wstring message =
            format(L"Filter load from '%ls' failed. Status: %u.", format(L"file '%ls'", path.c_str()).c_str(), status);
        if (!filter->get_read_error().empty())
            message += L"\n" + filter->get_read_error();
        throw Zelk::StateError(message);
    }
    m_current_filter = std::move(filter);
}

std::unique_ptr<PVNLib::RenderingManager> LocalApplication::create_rendering_manager(
    Zelk::OS::Environment& environment, const PVNCommon::RenderingOptions& options)
{
    const uint32_t threads = options.use_multithreading ? Zelk::OS::get_processor_count() : 1;
    return std::make_unique<PVNLib::RenderingManager>(&environment, m_cache_storage.get(), m_environment_storage.get(),
                                                      m_data_exchange.get(), m_data_exchange_storage.get(),
                                                      &m_curve_presets->get_presets(), threads, false, false);
}

bool LocalApplication::apply_temporary_files_location(const std::wstring& folder)
{
    try
    {
        m_cache_storage->set_temporary_path(folder.empty() ? Zelk::IO::get_temp_directory() : folder);
        return true;
    }
    catch (...)
    {
        return false;
    }
}

void LocalApplication::finish_task()
{
    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (!m_rendering_manager)
            return;
        if (m_rendering_manager->has_rendering_storage())
            m_rendering_manager->stop_rendering();
        m_rendering_manager->release();
        m_rendering_manager.reset();
    });
    deferred.run([&] {
        if (!m_output_storage)
            return;
        m_output_storage->release();
        m_output_storage.reset();
    });
    // A task that did not complete leaves none of the folders it made for its result (a completed one kept them).
    m_result_folders.remove();
    for (auto& entry : m_result_caches)
        deferred.run([&] {
            if (entry.second)
                entry.second->release_current_cell();
        });
    deferred.raise_if_any();
}

// ---------------------------------------------------------------------------------------------
// Render events

void LocalApplication::on_loading_exception(const PVNLib::DataExchangeStorage::LoadingExceptionEventArgs& arguments)
{
    if (arguments.exception != nullptr)
        Zelk::Kernel::handle_caught_exception(*arguments.exception);
}

void LocalApplication::on_preset_images_loading_process(const PVNLib::PresetImagesLoadingProcessEventArgs& arguments)
{
    if (arguments.image_file != m_last_external_image)
    {
        m_last_external_image = arguments.image_file;
        print(L"\n");
    }
    const int32_t total = std::max(arguments.total, 1);
    const int32_t percent = static_cast<int32_t>((arguments.done + 1) * 100.0 / total);
    print(format(L"\rLoading external images: %ls - %3i%%", Zelk::IO::get_file_name(arguments.image_file).c_str(),
                 percent));
}

void LocalApplication::on_preset_images_loading_error(const PVNLib::PresetImagesLoadingErrorEventArgs& arguments)
{
    print(format(L"\nAn error occurred while loading %ls. Filter controls referring to this image will use their "
                 L"values or overrides (when they are available.)\n",
                 arguments.image_file.c_str()));
}

void LocalApplication::on_preset_images_loading_complete(const PVNLib::PresetImagesLoadingCompleteEventArgs&)
{
    m_last_external_image.clear();
    print(L"\n");
    if (m_output_storage && m_output_storage->get_export_channels() == 0)
    {
        // A preset that names no known export channel leaves nothing to render or save.
        print(L"The preset selects no export channel.\n");
        skip_task(L"");
        return;
    }
    try
    {
        m_rendering_manager->start_rendering();
    }
    catch (const Zelk::Exception& error)
    {
        skip_task(error.get_message() + L"\n");
    }
}

void LocalApplication::on_render_start(const PVNLib::RenderStartEventArgs&)
{
    print(L"\r  0% completed...");
    m_start_time = Zelk::OS::get_time();
}

void LocalApplication::on_render_complete(const PVNLib::RenderCompleteEventArgs&)
{
    // Blocks that end after a render exception belong to a task that is already counted as failed.
    if (m_task_counted)
        return;
    if (!m_rendering_manager->is_rendering_complete())
    {
        const auto percentage = static_cast<uint32_t>(m_output_storage->get_progress().first * 100.0);
        if (percentage == m_last_percentage)
            return;
        m_last_percentage = percentage;
        print(format(L"\r%3i%% completed...", static_cast<int32_t>(percentage)));
        return;
    }
    m_last_percentage = 0;
    m_start_time = Zelk::OS::get_time() - m_start_time;
    print(format(L"\rRendering completed in %g secs.\n", m_start_time));
    // A result that cannot be saved fails its task alone.
    try
    {
        save_results();
    }
    catch (const Zelk::Exception& error)
    {
        skip_task(error.get_message() + L"\n");
        return;
    }
    print(L"\n");
    count_task(true);
}

void LocalApplication::save_results()
{
    const TasksList::Task& task = *m_current_task;
    std::wstring folder;
    std::wstring name;
    Zelk::IO::split_path(task.result_path, folder, name);
    m_result_folders.make(folder);
    ChannelInfo::for_each_channel(
        m_rendering_manager->get_rendering_storage().get_export_channels(), [&](uint64_t bit) {
            print(format(L"Saving render to '%ls'.\n", task.result_path.c_str()));
            // Written beside the result and renamed over it: a link there is replaced, not written through, a
            // concurrent render leaves one whole picture, and a failed save leaves the previous file as it was.
            Zelk::IO::ReplacementFile file(task.result_path, result_replacement_rule(task.result_path));
            Zelk::IO::StreamCloser closer(file);
            ResultWriter writer{this, &file};
            m_data_exchange->write_result(get_result_cache(bit), &LocalApplication::write_result_image, &writer);
            file.commit();
            closer.close();
            return true;
        });
}

void LocalApplication::write_result_image(void* data, Zelk::Graphics::BitmapBase& bitmap)
{
    auto* writer = static_cast<ResultWriter*>(data);
    LocalApplication& self = *writer->application;
    const TasksList::Task& task = *self.m_current_task;
    PVNCommon::BitmapFormatOptions* options = task.create_format_options(self.m_tasks_list->get_file_format_options());
    Zelk::DeferredException deferred;
    try
    {
        options->save_bitmap(bitmap, *writer->stream, self.m_data_exchange->get_image_metadata(),
                             task.gamma_correction);
    }
    catch (...)
    {
        deferred.run([&] { options->release(); });
        delete options;
        throw;
    }
    options->release();
    delete options;
}

void LocalApplication::on_render_exception(const PVNLib::RenderExceptionEventArgs& arguments)
{
    // Every worker whose block fails reports it, some of them while stop_rendering below drains the workers'
    // results. The task fails once, on the first report; the later ones only reach the process log.
    if (m_task_counted)
    {
        Zelk::Kernel::report_exception(arguments.exception);
        return;
    }
    count_task(false);
    if (m_current_task != nullptr)
    {
        Zelk::Kernel::log_message(format(L"An exception occured while rendering filter '%ls' with preset index %d.\n",
                                         m_current_task->filter_path.c_str(), m_current_task->preset_index));
        write_error_log(arguments.exception.get_message());
    }
    // A failure of the filter itself (a script's error with its line, a loop that cannot run) is the user's to
    // mend, not the program's: its reason goes to the console, its details to the process log. Any
    // other failure is the program's own, reported as such.
    if (const auto* workflow = dynamic_cast<const PVNLib::RenderWorkflowException*>(&arguments.exception))
    {
        print(format(L"Rendering failed in component '%ls': %ls\n", workflow->get_component_name().c_str(),
                     workflow->get_message().c_str()));
        Zelk::Kernel::report_exception(arguments.exception);
    }
    else
    {
        Zelk::Kernel::handle_caught_exception(arguments.exception);
    }
    if (m_rendering_manager->has_rendering_storage())
        m_rendering_manager->stop_rendering();
}

// The error log: a file of the user's own temporary folder whose name holds nothing from the command line.
// A link in its place is refused rather than followed, and so is anything but a regular file of this user
// with one link (a FIFO planted there would otherwise block the open; a hard link would divert the records).
void LocalApplication::write_error_log(const std::wstring& message)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::wstring folder = Zelk::IO::get_temp_directory();
    Zelk::IO::ensure_trailing_separator(folder);
    const std::wstring path = format(L"%lsCmdRendererErrors-%ls-%d-%02d-%02d.log", folder.c_str(),
                                     m_log_name_prefix.c_str(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const std::wstring context =
        m_current_task ? format(L"  %ls, Task %d", m_task_file_path.c_str(), m_current_task->index + 1) : L"";
    const std::wstring record =
        format(L"%d-%02d-%02d %02d:%02d:%02d%ls:\r\n%ls\r\n", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
               local.tm_hour, local.tm_min, local.tm_sec, context.c_str(), message.c_str());
    const int descriptor = ::open(Zelk::IO::to_native_path(path).c_str(),
                                  O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (descriptor < 0)
        return;
    struct stat status
    {
    };
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() ||
        status.st_nlink != 1)
    {
        ::close(descriptor);
        return;
    }
    const std::string bytes = Zelk::Strings::to_utf8(record);
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    static_cast<void>(written);
    ::close(descriptor);
}

// ---------------------------------------------------------------------------------------------
// Result caches

void LocalApplication::ensure_result_caches(uint64_t mask)
{
    const std::size_t n = ChannelInfo::count_channels(mask);
    const std::size_t m = m_result_caches.size();
    m_result_caches.reserve(n);
    std::size_t i = 0;
    ChannelInfo::for_each_channel(mask, [&](uint64_t bit) {
        if (i < m)
            m_result_caches[i].first = bit;
        else
            m_result_caches.emplace_back(bit, nullptr);
        ++i;
        return true;
    });
    m_result_caches.resize(n);
    update_result_caches();
}

void LocalApplication::update_result_caches()
{
    int32_t width = 0;
    int32_t height = 0;
    m_data_exchange->get_working_image_size(width, height);
    for (auto& entry : m_result_caches)
    {
        if (entry.second && !entry.second->is_progressive())
        {
            const auto size = entry.second->get_wrap_size();
            if (size.width == width && size.height == height)
                continue;
        }
        // The old cache gives its cells back before the new one is made.
        entry.second.reset();
        entry.second = m_data_exchange->create_result_cache(false);
    }
}

PVNLib::ResultBitmapCache& LocalApplication::get_result_cache(uint64_t channel_bit)
{
    return find_result_cache(m_result_caches, channel_bit);
}

} // namespace PVN_CmdRenderer
