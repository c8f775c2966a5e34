// The byte limit of the shared cache storage: a share of the smaller of the physical memory and a quarter of
// the largest signed 64-bit size, and not more than the share of the control group's memory limit where there
// is one. The share is 45 % until the options are read; then q % with q = p - 5 for a RAM usage option p above
// 10, else 5, p first cut to two thirds when the program works for the host editor.
#pragma once

#include <cstdint>

namespace PVN
{

class CacheLimit
{
public:
    static constexpr std::uint32_t INITIAL_PERCENT = 45;

    // The percentage of the base for the RAM usage option.
    static std::uint64_t compute_percent(std::uint32_t ram_usage_limit, bool host_mode);
    // min(memory, 2^63 - 1 / 4, group limit) * percent / 100; memory below one page counts as 256 pages, a
    // group limit of 0 is none. The cache storage's own limit rule does the arithmetic.
    static std::uint64_t compute(std::uint64_t percent, std::uint64_t physical_memory, std::uint64_t page_size,
                                 std::uint64_t group_limit);

    // The limit of this machine for the option, and the limit before the options are read.
    static std::uint64_t for_options(std::uint32_t ram_usage_limit, bool host_mode);
    static std::uint64_t initial();
};

} // namespace PVN
