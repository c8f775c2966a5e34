// The value below which the given fraction of the samples lie (the nearest sample), for the benchmarks'
// percentile counters.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace ParvaneBench
{

inline double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

} // namespace ParvaneBench
