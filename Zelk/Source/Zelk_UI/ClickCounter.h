// Counts the clicks of a multiple click: a press continues the count when it is the same button,
// comes within the double-click interval of the previous press and lands within a few pixels of
// it; otherwise it starts again at 1. The toolkit layer keeps one per application.
#pragma once

#include "Zelk_UI/Geometry.h"

#include <cstdint>

namespace Zelk
{

class ClickCounter
{
public:
    ClickCounter(std::int64_t interval_ms, double max_distance)
        : m_interval_ms(interval_ms), m_max_distance(max_distance)
    {
    }

    void set_interval(std::int64_t interval_ms) { m_interval_ms = interval_ms; }
    // A button press at the time (milliseconds, any monotonic origin) and the screen point;
    // returns the press's click count (1 for a single click).
    std::int64_t press(std::uint32_t button, std::int64_t time_ms, const NativePoint& screen_point);
    // The count of the last press (what releases and drags of it report).
    std::int64_t current() const { return m_count; }
    void reset() { m_count = 0; }

private:
    std::int64_t m_interval_ms;
    double m_max_distance;
    std::uint32_t m_button = 0;
    std::int64_t m_time_ms = 0;
    NativePoint m_point;
    std::int64_t m_count = 0;
};

} // namespace Zelk
