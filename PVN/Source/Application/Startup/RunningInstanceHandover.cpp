#include "Application/Startup/RunningInstanceHandover.h"

#include "Application/Services/MessageBoxes.h"
#include "Application/Startup/StartArguments.h"

#include "Controls/NativeHandle.h"

#include "PVNCommon/Instance/RunningInstance.h"
#include "PVNCommon/MessageBox.h"
#include "PVNCommon/RequestChannel.h"

#include "PVNLib/DataExchange/DataExchange.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

namespace PVN
{

namespace
{

bool is_link(const std::wstring& argument)
{
    return argument.rfind(L"parvane://", 0) == 0;
}

// Plain words and named values of the program, which name no file.
bool is_option(const std::wstring& argument)
{
    return argument == L".SFR" || argument == L"delay_start" || argument == L"/restore" ||
           (argument.size() > 1 && argument[0] == L'.' && argument.find(L':') != std::wstring::npos);
}

} // namespace

std::vector<std::wstring> make_paths_absolute(const std::vector<std::wstring>& arguments)
{
    std::vector<std::wstring> result;
    result.reserve(arguments.size());
    for (const std::wstring& argument : arguments)
        result.push_back(argument.empty() || is_link(argument) || is_option(argument)
                             ? argument
                             : Zelk::IO::get_absolute_path(argument));
    return result;
}

bool handle_running_instance(const std::wstring& message, const std::function<void()>& prepare_message_box)
{
    // Links and files go to the running instance without a window here; a start with nothing to hand over (or
    // one whose hand-over failed) is refused with the message, and a host that started it stops waiting.
    const std::vector<std::wstring> arguments = make_paths_absolute(Zelk::Kernel::get_arguments());
    try
    {
        bool forwarded = false;
        // The running instance serves one connection after another: the request to come to the front, sent
        // after the files, brings its window up after them.
        if (PVNCommon::forward_to_running_instance(forwarded, arguments, PVNCommon::get_request_channel_name()) &&
            forwarded)
        {
            PVNCommon::activate_running_instance();
            return true;
        }
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(L"The running instance could not take the request: %ls\n",
                                                        error.get_message().c_str()));
    }
    if (prepare_message_box)
        prepare_message_box();
    show_message_box(Controls::NativeHandle(), message, MESSAGE_BUTTONS_OK, MESSAGE_ICON_CAUTION, MESSAGE_NO_FLAGS,
                     MESSAGE_DEFAULT_FIRST);
    const std::wstring exchange = get_host_exchange_name();
    if (!exchange.empty())
        PVNLib::DataExchange::cancel_host_exchange(exchange);
    return false;
}

} // namespace PVN
