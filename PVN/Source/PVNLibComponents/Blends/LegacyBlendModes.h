// The blend modes of the oldest blend generations (releases 1.002, 1.003, 1.005 and 1.017). They keep their
// own constants, luma weights and order of operations so that filters saved by those releases render as
// they did; they do not share the current blend maths.
#pragma once

#include "PVNLib/Imaging/BlendModes.h"

#include <cstdint>

namespace PVNLib::LegacyBlend
{

// The generations by release.
enum Generation : uint32_t
{
    GENERATION_1002 = 0,
    GENERATION_1003 = 1,
    GENERATION_1005 = 2,
    GENERATION_1017 = 3,
};

// The generation's operation for a mode index of its own list (15 modes in 1.002, 19 in the others); null
// past the list.
BlendFunction get_function(Generation generation, uint32_t mode);
uint32_t mode_count(Generation generation);
// The generation's mode captions, in index order.
const wchar_t* const* mode_captions(Generation generation);

} // namespace PVNLib::LegacyBlend
