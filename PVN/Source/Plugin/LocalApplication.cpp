#include "Plugin/LocalApplication.h"

#include "Plugin/ApplicationLauncher.h"
#include "Plugin/PluginServer.h"
#include "Plugin/PluginServerTask.h"

#include "PVNCommon/Instance/RunningInstance.h"
#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Pipe.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN_Plugin
{

using FilterHost::FilterRecord;
using Zelk::Strings::format;

namespace
{

LocalApplication* s_instance = nullptr;


Zelk::OS::MethodEventHandler<ServerTerminateEvent, LocalApplication> terminate_handler(LocalApplication* owner)
{
    return Zelk::OS::MethodEventHandler<ServerTerminateEvent, LocalApplication>(&LocalApplication::on_server_terminate,
                                                                                owner);
}

// A 16.16 fixed-point value of the host with four decimals.
double from_fixed(FilterHost::Fixed value)
{
    const float scaled = static_cast<float>(value) / 6.5536f;
    const float whole = static_cast<float>(Zelk::Math::round(scaled));
    return static_cast<double>(whole / 10000.0f);
}

void empty_rects(FilterRecord& record)
{
    record.inRect = FilterHost::Rect();
    record.outRect = FilterHost::Rect();
    record.maskRect = FilterHost::Rect();
}

// Removes the two FIFOs of the exchange once they are no longer needed: both ends are open (the names are not
// used again) or the application never connected. Only the user's own FIFOs are removed, nothing else found at
// their places.
class PipeNames
{
public:
    explicit PipeNames(const Zelk::IO::PipeLocation& location)
        : m_paths{Zelk::IO::get_pipe_path(location, true), Zelk::IO::get_pipe_path(location, false)}
    {
    }
    ~PipeNames() { remove(); }
    PipeNames(const PipeNames&) = delete;
    PipeNames& operator=(const PipeNames&) = delete;

    void remove()
    {
        for (std::string& path : m_paths)
        {
            struct stat status;
            if (!path.empty() && ::lstat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode) &&
                status.st_uid == ::geteuid())
                ::unlink(path.c_str());
            path.clear();
        }
    }

private:
    std::string m_paths[2];
};

// A procedure or record of the host for "%p".
template <class Target>
const void* as_pointer(Target* target)
{
    return reinterpret_cast<const void*>(target);
}

} // namespace

bool LocalApplication::check_single_instance()
{
    if (s_instance != nullptr)
        throw Zelk::StateError(L"Only one instance of LocalApplication at a time is supported.");
    return true;
}

LocalApplication::LocalApplication()
{
    m_environment.add_handler(terminate_handler(this));
    m_handler_registered = true;
    s_instance = this;
}

LocalApplication::~LocalApplication()
{
    prepare_destruction();
}

void LocalApplication::release()
{
    Zelk::DeferredException deferred;
    if (m_handler_registered)
        deferred.run([&] {
            m_handler_registered = false;
            m_environment.remove_handler(terminate_handler(this));
        });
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

FilterRecord& LocalApplication::get_filter_record()
{
    if (m_filter_record == nullptr)
        throw Zelk::StateError(L"Filter record not set.");
    return *m_filter_record;
}

bool LocalApplication::on_server_terminate(Zelk::OS::Environment& environment, const ServerTerminateEvent&)
{
    environment.remove_named_task(PluginServerTask::NAME);
    environment.stop();
    return false;
}

bool LocalApplication::is_run_abandoned()
{
    if (!m_host_aborted)
    {
        if (m_filter_record == nullptr || m_filter_record->abortProc == nullptr || !m_filter_record->abortProc())
            return false;
        m_host_aborted = true;
        m_abort_time = std::chrono::steady_clock::now();
        Zelk::Kernel::log_message(L"The host cancelled the run.\n");
    }
    return std::chrono::steady_clock::now() - std::max(m_abort_time, m_last_activity) >=
           std::chrono::milliseconds(ABORT_GRACE_MS);
}

std::int16_t LocalApplication::on_about(FilterRecord*)
{
    // A modal alert without a parent window; inside a host without a window layer the headless presenter
    // writes it to the log and to standard error.
    const std::wstring text = Zelk::Core::get_application_version_text();
    PVNCommon::message_box(nullptr, text.c_str(), L"About", PVNCommon::MESSAGE_BUTTONS_OK,
                           PVNCommon::MESSAGE_ICON_INFORMATION, PVNCommon::MESSAGE_NO_FLAGS,
                           PVNCommon::MESSAGE_DEFAULT_FIRST);
    return FilterHost::result_success;
}

std::int16_t LocalApplication::on_parameters(FilterRecord*)
{
    m_show_dialog = true;
    return FilterHost::result_success;
}

PVNLib::HostXI::Rect LocalApplication::get_image_bounds(const FilterRecord& record)
{
    const FilterHost::Point size =
        static_cast<std::int32_t>(record.wholeSize.h) * record.wholeSize.v > 0 ? record.wholeSize : record.imageSize;
    if (size.h <= 0 || size.v <= 0)
        throw Zelk::ArgumentError(
            format(L"Invalid image dimensions (%i;%i).", static_cast<int>(size.h), static_cast<int>(size.v)));
    return {0, 0, size.h, size.v};
}

std::int16_t LocalApplication::on_prepare(FilterRecord* record_pointer)
{
    FilterRecord& record = *record_pointer;
    if (record.advanceState == nullptr)
        return FilterHost::result_host_insufficient;
    const PVNLib::HostXI::Rect image = get_image_bounds(record);
    m_image_width = image.right;
    const PVNLib::HostXI::Rect selection = get_selection_bounds(record, image);

    std::int16_t color_planes = 3;
    bool needs_conversion = false;
    if (!take_image_mode(record, color_planes, needs_conversion))
        return FilterHost::result_bad_mode;
    const bool has_mask = record.haveMask == 1;
    if (!take_planes(record, color_planes))
        return FilterHost::result_bad_mode;

    if (m_show_dialog && record.descriptorParameters != nullptr)
        m_show_dialog = record.descriptorParameters->playInfo == FilterHost::play_display_dialog;

    try
    {
        if (needs_conversion && !acquire_color_conversion(record))
            return FilterHost::result_host_insufficient;
        fill_host_info(record, image, selection, has_mask);
        record.maxSpace /= 2;
        record.bufferSpace = 0;
        empty_rects(record);
    }
    catch (...)
    {
        end_host_exchange(record);
        throw;
    }
    return FilterHost::result_success;
}

PVNLib::HostXI::Rect LocalApplication::get_selection_bounds(const FilterRecord& record,
                                                            const PVNLib::HostXI::Rect& image)
{
    PVNLib::HostXI::Rect selection;
    selection.left = std::max<std::int32_t>(record.filterRect.left, 0);
    selection.top = std::max<std::int32_t>(record.filterRect.top, 0);
    selection.right = std::min<std::int32_t>(record.filterRect.right, image.right);
    selection.bottom = std::min<std::int32_t>(record.filterRect.bottom, image.bottom);
    if (selection.right <= selection.left || selection.bottom <= selection.top)
        throw Zelk::ArgumentError(format(L"Invalid selection dimensions (%i;%i).", selection.right - selection.left,
                                         selection.bottom - selection.top));
    return selection;
}

bool LocalApplication::take_image_mode(const FilterRecord& record, std::int16_t& color_planes, bool& needs_conversion)
{
    switch (record.imageMode)
    {
    case FilterHost::mode_rgb:
        m_color_model = MODEL_RGB, m_bit_depth = 8;
        break;
    case FilterHost::mode_cmyk:
        m_color_model = MODEL_CMYK, m_bit_depth = 8, color_planes = 4, needs_conversion = true;
        break;
    case FilterHost::mode_lab:
        m_color_model = MODEL_LAB, m_bit_depth = 8, needs_conversion = true;
        break;
    case FilterHost::mode_rgb48:
        m_color_model = MODEL_RGB, m_bit_depth = 16;
        break;
    case FilterHost::mode_lab48:
        m_color_model = MODEL_LAB, m_bit_depth = 16, needs_conversion = true;
        break;
    case FilterHost::mode_cmyk64:
        m_color_model = MODEL_CMYK, m_bit_depth = 16, color_planes = 4, needs_conversion = true;
        break;
    case FilterHost::mode_rgb96:
        m_color_model = MODEL_RGB, m_bit_depth = 32;
        break;
    default:
        return false;
    }
    return record.depth == 0 || record.depth == m_bit_depth;
}

bool LocalApplication::take_planes(FilterRecord& record, std::int16_t color_planes)
{
    std::int32_t count = 0;
    std::uint16_t input_transparency = 0;
    std::uint16_t output_transparency = 0;
    if (record.supportsAbsolute == 1)
    {
        record.wantsAbsolute = 1;
        const auto transparency = static_cast<std::uint16_t>(record.absTransparencyMask);
        if (transparency >= 2)
            throw Zelk::ArgumentError(
                format(L"Invalid absolute transparency mask count %hi.", record.absTransparencyMask));
        if (color_planes + transparency > record.planes)
            return false;
        switch (record.filterCase)
        {
        case 0:
        case 1:
        case 2:
            count = record.planes;
            break;
        case 4:
        case 5:
            count = record.absLayerPlanes;
            break;
        default:
            return false;
        }
        input_transparency = output_transparency = transparency;
    }
    else
    {
        input_transparency = static_cast<std::uint16_t>(record.inTransparencyMask);
        output_transparency = static_cast<std::uint16_t>(record.outTransparencyMask);
        if (input_transparency >= 2)
            throw Zelk::ArgumentError(format(L"Invalid input transparency mask count %hi.", record.inTransparencyMask));
        if (output_transparency >= 2)
            throw Zelk::ArgumentError(
                format(L"Invalid output transparency mask count %hi.", record.outTransparencyMask));
        if (color_planes + input_transparency > record.planes || color_planes + output_transparency > record.planes)
            return false;
        switch (record.filterCase)
        {
        case 0:
            count = record.absLayerPlanes + record.absNonLayerPlanes;
            break;
        case 1:
        case 2:
            if (record.inNonLayerPlanes != record.outNonLayerPlanes || record.inLayerPlanes != record.outLayerPlanes)
                return false;
            count = record.planes;
            break;
        case 4:
        case 5:
            if (record.inLayerPlanes != record.outLayerPlanes)
                return false;
            count = record.inLayerPlanes;
            break;
        default:
            return false;
        }
    }
    if (count != color_planes)
        throw Zelk::ArgumentError(format(L"Invalid plane count %hi (expected: %hi).", static_cast<short>(count),
                                         static_cast<short>(color_planes)));
    const auto planes = static_cast<std::int16_t>(count);
    m_input_planes = {0, static_cast<std::int16_t>(planes - 1), planes,
                      static_cast<std::int16_t>(planes + input_transparency - 1)};
    m_output_planes = {0, static_cast<std::int16_t>(planes - 1), planes,
                       static_cast<std::int16_t>(planes + output_transparency - 1)};
    return true;
}

bool LocalApplication::acquire_color_conversion(FilterRecord& record)
{
    if (m_color_space_suite != nullptr)
        return true;
    if (record.sSPBasic != nullptr && record.sSPBasic->AcquireSuite != nullptr)
    {
        const void* suite = nullptr;
        if (record.sSPBasic->AcquireSuite(FilterHost::color_space_suite_name, FilterHost::color_space_suite_version,
                                          &suite) == 0)
            m_color_space_suite = static_cast<const FilterHost::ColorSpaceSuite*>(suite);
    }
    return m_color_space_suite != nullptr || (record.colorServices != nullptr && m_bit_depth == 8);
}

void LocalApplication::fill_host_info(FilterRecord& record, const PVNLib::HostXI::Rect& image,
                                      const PVNLib::HostXI::Rect& selection, bool has_mask)
{
    m_host_info = PVNLib::HostXI::HostInfo();
    m_host_info.width = image.right;
    m_host_info.height = image.bottom;
    m_host_info.image_format = m_bit_depth == 8 ? 0 : m_bit_depth == 16 ? 1 : 4;
    m_host_info.mask_format = 0;
    m_host_info.resolution = record.imageHRes != 0 ? from_fixed(record.imageHRes) : 72.0;
    m_host_info.units = 0;
    const FilterHost::PropertyProcs* properties = record.propertyProcs;
    if (properties != nullptr && properties->propertyProcsVersion == 1 && properties->numPropertyProcs >= 2 &&
        properties->getPropertyProc != nullptr)
    {
        std::intptr_t units = 0;
        if (properties->getPropertyProc(FilterHost::property_signature, FilterHost::property_ruler_units, 0, &units,
                                        nullptr) == 0 &&
            units >= 1 && units <= 5)
            m_host_info.units = static_cast<std::int32_t>(units);
    }
    m_host_info.gamma = from_fixed(record.monitor.gamma);
    m_host_info.selection = selection;
    m_host_info.has_mask = has_mask;
    m_host_info.is_interactive = m_show_dialog;
    std::wstring ignored;
    m_host_info.has_additional_data = read_recorded_settings(record, nullptr, ignored);
}

bool LocalApplication::read_recorded_settings(FilterRecord& record, std::vector<std::uint8_t>* destination,
                                              std::wstring& message)
{
    const FilterHost::HandleProcs* handles = record.handleProcs;
    if (handles == nullptr)
    {
        message = L"FilterRecord::handleProcs not available.";
        return false;
    }
    if (handles->handleProcsVersion != 1 || handles->numHandleProcs < 6 || handles->getSizeProc == nullptr ||
        handles->lockProc == nullptr || handles->unlockProc == nullptr)
    {
        message = format(L"FilterRecord::handleProcs are invalid (version %i/%i, count %i/%i, getSize %p, lock %p, "
                         L"unlock %p).",
                         handles->handleProcsVersion, 1, handles->numHandleProcs, 6, as_pointer(handles->getSizeProc),
                         as_pointer(handles->lockProc), as_pointer(handles->unlockProc));
        return false;
    }

    FilterHost::Handle read_handle = nullptr;
    if (const FilterHost::DescriptorParameters* descriptor = record.descriptorParameters)
    {
        const FilterHost::ReadDescriptorProcs* procs = descriptor->readDescriptorProcs;
        if (descriptor->descriptorParametersVersion != 0 || procs == nullptr || descriptor->descriptor == nullptr)
        {
            message = format(L"FilterRecord::descriptorParameters are invalid (version %i/%i, readDescriptor %p, "
                             L"descriptor %p).",
                             descriptor->descriptorParametersVersion, 0, as_pointer(procs),
                             as_pointer(descriptor->descriptor));
            return false;
        }
        if (procs->readDescriptorProcsVersion != 0 || procs->numReadDescriptorProcs < 9 ||
            procs->openReadDescriptorProc == nullptr || procs->closeReadDescriptorProc == nullptr ||
            procs->getKeyProc == nullptr || procs->getTextProc == nullptr)
        {
            message = format(L"FilterRecord::descriptorParameters::readDescriptorProcs are invalid (version %i/%i, "
                             L"count %i/%i, openReadDescriptor %p, closeReadDescriptor %p, getKey %p, getText %p).",
                             procs->readDescriptorProcsVersion, 0, procs->numReadDescriptorProcs, 9,
                             as_pointer(procs->openReadDescriptorProc), as_pointer(procs->closeReadDescriptorProc),
                             as_pointer(procs->getKeyProc), as_pointer(procs->getTextProc));
            return false;
        }
        const FilterHost::FourCharCode keys[] = {SETTINGS_KEY, 0};
        FilterHost::ReadDescriptorRef reader = procs->openReadDescriptorProc(descriptor->descriptor, keys);
        if (reader == nullptr)
        {
            message = L"Failed to open read descriptor.";
            return false;
        }
        FilterHost::FourCharCode key = 0;
        FilterHost::FourCharCode type = 0;
        std::int32_t flags = 0;
        while (procs->getKeyProc(reader, &key, &type, &flags))
        {
            if (key != SETTINGS_KEY || type != FilterHost::type_raw_data || flags != 0)
                continue;
            FilterHost::Handle value = nullptr;
            if (procs->getTextProc(reader, &value) != 0)
                break;
            // A second value under the key replaces the first.
            if (read_handle != nullptr && handles->disposeProc != nullptr)
                handles->disposeProc(read_handle);
            read_handle = value;
        }
        procs->closeReadDescriptorProc(reader);
    }

    const FilterHost::Handle handle = read_handle != nullptr ? read_handle : record.parameters;
    if (handle == nullptr)
    {
        message = L"No data handle.";
        return false;
    }
    bool read = false;
    const std::int32_t size = handles->getSizeProc(handle);
    message = L"Failed to read data.";
    if (size >= 1)
    {
        if (const void* data = handles->lockProc(handle, 0))
        {
            if (destination != nullptr)
            {
                destination->resize(static_cast<std::size_t>(size));
                std::memcpy(destination->data(), data, static_cast<std::size_t>(size));
            }
            handles->unlockProc(handle);
            read = true;
            message.clear();
        }
    }
    if (read_handle != nullptr && handles->disposeProc != nullptr)
        handles->disposeProc(read_handle);
    return read;
}

void LocalApplication::release_color_space_suite(FilterRecord& record)
{
    if (m_color_space_suite != nullptr && record.sSPBasic != nullptr && record.sSPBasic->ReleaseSuite != nullptr &&
        record.sSPBasic->ReleaseSuite(FilterHost::color_space_suite_name, FilterHost::color_space_suite_version) == 0)
        m_color_space_suite = nullptr;
}

void LocalApplication::end_host_exchange(FilterRecord& record)
{
    release_color_space_suite(record);
    empty_rects(record);
    if (record.advanceState != nullptr)
        record.advanceState();
}

std::int16_t LocalApplication::on_continue(FilterRecord* record)
{
    empty_rects(*record);
    return FilterHost::result_success;
}

std::int16_t LocalApplication::on_finish(FilterRecord* record)
{
    m_show_dialog = false;
    // A run the host ended after prepare without a start still gives the colour-space suite back.
    if (record != nullptr)
        release_color_space_suite(*record);
    return FilterHost::result_success;
}

std::int16_t LocalApplication::on_start(FilterRecord* record)
{
    std::wstring message;
    if (PVNCommon::find_running_instance(message))
    {
        // The host would take a success for a filtered document: the run counts as cancelled.
        Zelk::Kernel::log_message(message + L"\n");
        end_host_exchange(*record);
        return FilterHost::result_cancelled;
    }
    m_filter_record = record;
    m_results_complete = false;
    m_results_cancelled = true;
    m_host_aborted = false;
    try
    {
        serve_application(ApplicationLauncher::find_application());
    }
    catch (...)
    {
        m_filter_record = nullptr;
        end_host_exchange(*record);
        throw;
    }
    end_host_exchange(*record);
    // A host that cancelled gets its cancel back unless the application delivered its results all the same.
    if (m_host_aborted && !(m_results_complete && !m_results_cancelled))
        return FilterHost::result_cancelled;
    if (!m_results_complete)
        return FilterHost::result_bad_parameters;
    return m_results_cancelled ? FilterHost::result_cancelled : FilterHost::result_success;
}

void LocalApplication::serve_application(const std::string& application)
{
    Zelk::IO::PipeLocation location;
    location.open_timeout_ms = ApplicationLauncher::get_connect_timeout_ms();
    // The application opens the pipes as it starts: they exist before it does.
    Zelk::IO::create_pipes(location);
    PipeNames names(location);
    const pid_t process = ApplicationLauncher::launch(application);
    location.keep_waiting = [] { return ApplicationLauncher::is_running(); };
    std::unique_ptr<Zelk::IO::MasterPipe> pipe;
    try
    {
        pipe = std::make_unique<Zelk::IO::MasterPipe>(location);
    }
    catch (const Zelk::OSCallError& error)
    {
        if (!ApplicationLauncher::is_running())
        {
            // Ended before it connected: without results.
            Zelk::Kernel::log_message(L"The application ended before it opened the pipes.\n");
            return;
        }
        ApplicationLauncher::stop();
        if (error.get_error_code() == ETIMEDOUT)
            throw Zelk::RuntimeError(
                format(L"The application did not open the pipes within %i seconds.", location.open_timeout_ms / 1000));
        throw;
    }
    Zelk::ReleaseGuard pipe_guard(*pipe);
    // Both ends are open: the names have done their work, and a host that goes away now leaves none behind.
    names.remove();
    // No wait on the pipe outlasts the host's cancel or a stall of the connect time-out.
    pipe->set_wait_guard(location.open_timeout_ms, [this] { return !is_run_abandoned(); });
    PluginServer server(*pipe, *this);
    m_environment.add_task(PluginServerTask(server, process), PluginServerTask::NAME);
    try
    {
        // There is no front process to bring the application to on this system (the Process Manager's
        // SetFrontProcess of macOS); the request is logged.
        if (m_show_dialog || !m_host_info.has_additional_data)
            Zelk::Kernel::log_message(L"The application is brought to the front.\n");
        m_environment.run();
    }
    catch (...)
    {
        if (m_environment.has_named_task(PluginServerTask::NAME))
            m_environment.remove_named_task(PluginServerTask::NAME);
        throw;
    }
    pipe_guard.release();
    const int wait_failure = server.get_wait_failure();
    if (wait_failure != 0)
    {
        // An application that stalled or ignored the host's cancel is not waited for.
        ApplicationLauncher::stop();
        if (wait_failure == ETIMEDOUT)
            throw Zelk::RuntimeError(
                format(L"The application did not answer within %i seconds.", location.open_timeout_ms / 1000));
        return;
    }
    // The application ends after its exchange; waiting here keeps no finished process behind, and the host's
    // next run finds no running instance. The wait is bounded: an application that closed its pipes and never
    // ends would otherwise hold the host's call for good. One that is still running is waited for at the next
    // launch.
    if (!ApplicationLauncher::wait_for_exit(ApplicationLauncher::EXIT_WAIT_MS))
        Zelk::Kernel::log_message(
            format(L"The application (process %i) is still running after its exchange.\n", static_cast<int>(process)));
}

} // namespace PVN_Plugin
