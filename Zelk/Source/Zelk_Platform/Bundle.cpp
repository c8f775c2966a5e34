#include "Zelk_Platform/Bundle.h"

#include <climits>
#include <cstdlib>

namespace Zelk::Platform
{

std::string get_main_bundle_path()
{
    char* resolved = ::realpath("/proc/self/exe", nullptr);
    if (resolved == nullptr)
        return std::string();
    std::string path(resolved);
    std::free(resolved);
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    path.erase(slash == 0 ? 1 : slash);
    return path;
}

} // namespace Zelk::Platform
