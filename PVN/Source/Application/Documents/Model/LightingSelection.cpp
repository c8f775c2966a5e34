/*
 * Checks that a selected lighting item and a light index fit together and throws when they do not.
 */
#include "Application/Documents/Model/LightingSelection.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

void LightingSelection::check(std::int32_t item, std::int32_t light_index)
{
    const bool valid = item == LIGHT_ITEM ? light_index >= 0 : light_index == -1;
    if (valid)
        return;
    // (4, -2) is reported as a bad index, while (4, -1) and (2, 0) are reported as a bad
    // combination.
    if (item == LIGHT_ITEM && light_index < -1)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid selected light index = %d", static_cast<int>(light_index)));
    throw Zelk::ArgumentError(
        Zelk::Strings::format(L"Invalid combination of selected light index = %d and selected lighting item = %d",
                              static_cast<int>(light_index), static_cast<int>(item)));
}

} // namespace PVN
