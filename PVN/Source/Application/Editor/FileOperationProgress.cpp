#include "Application/Editor/FileOperationProgress.h"

#include <cmath>

namespace PVN
{

FileOperationProgress::Outcome FileOperationProgress::report(std::int32_t step, std::int32_t count, std::uint64_t part,
                                                             std::uint64_t parts, double now)
{
    Outcome outcome;
    if (count <= 0)
        return outcome;
    const bool multi_part = parts > 0;
    const bool last_step = step + 1 >= count;
    if (last_step && (!multi_part || part + 1 >= parts))
    {
        outcome.complete = true;
        m_show_pending = false;
        return outcome;
    }
    const double part_done = double(step + 1) / double(count);
    if (multi_part)
    {
        outcome.total = MULTI_PART_RANGE;
        outcome.done =
            static_cast<std::int32_t>(std::floor((double(part) + part_done) * MULTI_PART_RANGE / double(parts)));
    }
    else
    {
        outcome.total = count;
        outcome.done = step + 1;
    }
    if (now - m_start > SHOW_DELAY && m_show_pending)
    {
        m_show_pending = false;
        outcome.show_form = part_done < 0.75;
    }
    return outcome;
}

} // namespace PVN
