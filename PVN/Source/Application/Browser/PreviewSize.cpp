/*
 * Derives a preview's whole reduction factor from the picture's pixel count and tells whether
 * reducing is offered and switched on.
 */
#include "Application/Browser/PreviewSize.h"

#include "Zelk_Core/Math.h"

#include <cmath>

namespace PVN
{

namespace
{

constexpr double SMALL_IMAGE_PIXELS = 16385;
constexpr double PREVIEW_PIXELS = 360000;

} // namespace

PreviewSize::Decision PreviewSize::decide(std::uint32_t width, std::uint32_t height, bool reduce_option)
{
    Decision decision;
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    if (pixels < SMALL_IMAGE_PIXELS)
        return decision;
    decision.can_reduce = true;
    // Halves round to the even factor: 2.5 gives 2, 4.5 gives 4.
    const double exact = std::sqrt(pixels / PREVIEW_PIXELS);
    double whole = std::floor(exact);
    if (exact - whole > 0.5 || (exact - whole == 0.5 && std::fmod(whole, 2.0) != 0.0))
        whole += 1.0;
    const std::int32_t factor = Zelk::Math::to_int(whole);
    // An 800 x 600 picture gives a root of about 1.15 and a whole factor of 1; it gets factor 2
    // but stays unreduced even with the option on.
    if (factor < 2)
    {
        decision.factor = 2;
        return decision;
    }
    decision.factor = factor;
    decision.reduced = reduce_option;
    return decision;
}

} // namespace PVN
