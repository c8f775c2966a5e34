#include "Application/Startup/CacheLimit.h"

#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Kernel.h"

#include <algorithm>
#include <limits>

namespace PVN
{

std::uint64_t CacheLimit::compute_percent(std::uint32_t ram_usage_limit, bool host_mode)
{
    std::uint64_t percent = ram_usage_limit;
    if (host_mode)
        percent = percent * 2 / 3;
    return percent > 10 ? percent - 5 : 5;
}

std::uint64_t CacheLimit::compute(std::uint64_t percent, std::uint64_t physical_memory, std::uint64_t page_size,
                                  std::uint64_t group_limit)
{
    const std::uint64_t memory = physical_memory < page_size ? 256 * page_size : physical_memory;
    const std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A process whose control group allows it less memory than the machine has is killed by the kernel once its
    // cache outgrows the group: the same bound as the renderer's cache, from the same rule.
    const std::uint64_t share = std::min<std::uint64_t>(percent, std::numeric_limits<std::uint32_t>::max());
    return PVNLib::CacheStorage::compute_limit(memory, largest, group_limit, static_cast<std::uint32_t>(share));
}

std::uint64_t CacheLimit::for_options(std::uint32_t ram_usage_limit, bool host_mode)
{
    return compute(compute_percent(ram_usage_limit, host_mode), Zelk::OS::get_physical_memory_size(),
                   Zelk::OS::get_page_size(), Zelk::OS::get_memory_group_limit());
}

std::uint64_t CacheLimit::initial()
{
    return compute(INITIAL_PERCENT, Zelk::OS::get_physical_memory_size(), Zelk::OS::get_page_size(),
                   Zelk::OS::get_memory_group_limit());
}

} // namespace PVN
