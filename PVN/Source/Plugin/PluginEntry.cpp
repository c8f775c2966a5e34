#include "Plugin/PluginEntry.h"

#include "Plugin/LocalApplication.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/PrivateFolder.h"
#include "Zelk_IO/Utils.h"

namespace PVN_Plugin
{

std::int16_t handle_selector(PluginHandlerData& call)
{
    LocalApplication& application = LocalApplication::get_instance();
    std::int16_t result = FilterHost::result_success;
    switch (call.selector)
    {
    case FilterHost::selector_about:
        result = application.on_about(call.record);
        break;
    case FilterHost::selector_parameters:
        result = application.on_parameters(call.record);
        break;
    case FilterHost::selector_prepare:
        result = application.on_prepare(call.record);
        break;
    case FilterHost::selector_start:
        result = application.on_start(call.record);
        break;
    case FilterHost::selector_continue:
        result = application.on_continue(call.record);
        break;
    case FilterHost::selector_finish:
        result = application.on_finish(call.record);
        break;
    default:
        Zelk::Kernel::report_exception(
            Zelk::ArgumentError(Zelk::Strings::format(L"Invalid selector value %hi.", call.selector)));
        result = FilterHost::result_bad_parameters;
        break;
    }
    if (call.result != nullptr)
        *call.result = result;
    return result;
}

namespace
{

void handle_selector_call(void* argument)
{
    handle_selector(*static_cast<PluginHandlerData*>(argument));
}

// The kernel's log, named after the plug-in, goes to this user's own folder in the temporary folder: a host's
// other users can neither plant nor read it. Without such a folder there is no log file.
void start_kernel()
{
    Zelk::Kernel::set_log_folder(
        Zelk::IO::prepare_private_temp_folder(Zelk::Strings::widen(Zelk::Core::get_application_name())));
    Zelk::Kernel::StartParameters parameters;
    parameters.quiet = true; // a failed start answers the host; it never ends the host's process
    Zelk::Kernel::initialize(parameters);
}

} // namespace

void run_host_call(std::int16_t selector, FilterHost::FilterRecord* record, std::intptr_t* data,
                   std::int16_t* result) noexcept
{
    std::int16_t answer = FilterHost::result_exception;
    try
    {
        if (!Zelk::Kernel::is_running())
            start_kernel();
        PluginHandlerData call{selector, record, data, &answer};
        // An exception is written to the log by the guarded call.
        if (!Zelk::Kernel::guarded_call(&handle_selector_call, &call))
            answer = FilterHost::result_exception;
        if (selector == FilterHost::selector_finish || answer != FilterHost::result_success)
            Zelk::Kernel::finalize();
    }
    catch (...)
    {
        answer = FilterHost::result_exception;
    }
    if (result != nullptr)
        *result = answer;
}

} // namespace PVN_Plugin
