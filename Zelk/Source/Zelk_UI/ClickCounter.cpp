/*
 * Compares each press with the one before it, not with the first of the series, so small steps can
 * add up to a long drift while the count keeps rising.
 */
#include "Zelk_UI/ClickCounter.h"

#include <cmath>

namespace Zelk
{

std::int64_t ClickCounter::press(std::uint32_t button, std::int64_t time_ms, const NativePoint& screen_point)
{
    // Both limits are inclusive, and a time earlier than the last press starts a new count.
    const bool continues = m_count > 0 && button == m_button && time_ms >= m_time_ms &&
                           time_ms - m_time_ms <= m_interval_ms &&
                           std::fabs(screen_point.x - m_point.x) <= m_max_distance &&
                           std::fabs(screen_point.y - m_point.y) <= m_max_distance;
    m_count = continues ? m_count + 1 : 1;
    m_button = button;
    m_time_ms = time_ms;
    m_point = screen_point;
    return m_count;
}

} // namespace Zelk
