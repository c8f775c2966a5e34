/*
 * Asks for both limits in one setrlimit call, so a refusal leaves both as they were.
 */
#include "Application/Startup/OpenFilesLimit.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace PVN
{

void OpenFilesLimit::raise()
{
    struct rlimit limit;
    limit.rlim_cur = static_cast<rlim_t>(WANTED);
    limit.rlim_max = static_cast<rlim_t>(WANTED);
    // Raising the hard limit needs privilege; without it the call fails with EPERM.
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"Unsuccesful attempt to increase open files limit: %hs.\n", std::strerror(errno)));
}

} // namespace PVN
