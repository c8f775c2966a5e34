/*
 * Moves a pass value one step along the run of passes or turns it into a pixel step, throwing on a
 * bad value before any arithmetic.
 */
#include "PVNLib/Imaging/RenderPasses.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

RenderPass get_next_pass(RenderPass pass)
{
    if (static_cast<uint32_t>(pass) >= 6u)
        throw Zelk::RuntimeError(L"Cannot calculate next pass value for an invalid rendering pass.");
    return pass - 1;
}

RenderPass get_previous_pass(RenderPass pass)
{
    // Adding 1 as unsigned lets -1 through, since it wraps to 0, while 5 gives 6 and -2 gives
    // 0xFFFFFFFF.
    if (static_cast<uint32_t>(pass) + 1u >= 6u)
        throw Zelk::RuntimeError(L"Cannot calculate previuos pass value for an invalid rendering pass.");
    return pass + 1;
}

int32_t get_pixel_step(RenderPass pass)
{
    if (pass < 2 || pass > 4)
        throw Zelk::RuntimeError(Zelk::Strings::format(L"Cannot get pixel step for invalid render pass %i.", pass));
    return 1 << (pass - 1);
}

} // namespace PVNLib
