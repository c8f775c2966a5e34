#include "Application/Panels/EditorLayout.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"

#include <cmath>

namespace PVN::EditorLayout
{

Point double_click_position(Point origin, double width, double height, std::int32_t zoom, std::uint32_t& random_state)
{
    const double units = std::ldexp(1.0, zoom);
    const auto half = [](double length) { return static_cast<double>(static_cast<std::int64_t>(length) / 2); };
    Point point{origin.x + units * half(width), origin.y + units * half(height)};
    const auto offset = [&random_state] {
        const std::uint32_t r = Zelk::Math::next_random_int(random_state);
        return static_cast<double>(r % DOUBLE_CLICK_SPREAD) - static_cast<double>(DOUBLE_CLICK_HALF_SPREAD / 2);
    };
    point.x += offset();
    point.y += offset();
    return point;
}

std::uint32_t seed_random_state()
{
    return Zelk::OS::get_cpu_ticks().low;
}

} // namespace PVN::EditorLayout
