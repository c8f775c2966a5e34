#include "Application/Startup/CacheLimit.h"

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

std::uint64_t CacheLimit::compute(std::uint64_t percent, std::uint64_t physical_memory, std::uint64_t page_size)
{
    const std::uint64_t memory = physical_memory < page_size ? 256 * page_size : physical_memory;
    const std::uint64_t largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    const std::uint64_t base = std::min(memory, largest / 4);
    // In 128 bits: the base times a large percentage does not fit in 64.
    const unsigned __int128 limit = static_cast<unsigned __int128>(base) * percent / 100;
    return limit > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                             : static_cast<std::uint64_t>(limit);
}

std::uint64_t CacheLimit::for_options(std::uint32_t ram_usage_limit, bool host_mode)
{
    return compute(compute_percent(ram_usage_limit, host_mode), Zelk::OS::get_physical_memory_size(),
                   Zelk::OS::get_page_size());
}

std::uint64_t CacheLimit::initial()
{
    return compute(INITIAL_PERCENT, Zelk::OS::get_physical_memory_size(), Zelk::OS::get_page_size());
}

} // namespace PVN
