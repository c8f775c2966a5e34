#include "Application/Startup/OpenFilesLimit.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/resource.h>

namespace PVN
{

std::uint64_t OpenFilesLimit::compute_soft_limit(std::uint64_t soft, std::uint64_t hard)
{
    return std::min(std::max(soft, WANTED), hard);
}

void OpenFilesLimit::raise()
{
    struct rlimit limit;
    int error = 0;
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        error = errno;
    else
    {
        const rlim_t wanted = static_cast<rlim_t>(compute_soft_limit(limit.rlim_cur, limit.rlim_max));
        if (wanted == limit.rlim_cur)
            return;
        limit.rlim_cur = wanted;
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
            error = errno;
    }
    if (error != 0)
        Zelk::Kernel::log_message(
            Zelk::Strings::format(L"Unsuccesful attempt to increase open files limit: %hs.\n", std::strerror(error)));
}

} // namespace PVN
