// The blur engine class of each generation: 1 BlurBase, 2 BlurBase2, 3 BlurBase3.
#pragma once

#include "PVNLibComponents/Blurs/BlurBase.h"
#include "PVNLibComponents/Blurs/BlurBase2.h"
#include "PVNLibComponents/Blurs/BlurBase3.h"

#include <type_traits>

namespace PVNLib
{

template <int GENERATION>
using BlurBaseOf =
    std::conditional_t<GENERATION >= 3, BlurBase3, std::conditional_t<GENERATION == 2, BlurBase2, BlurBase>>;

} // namespace PVNLib
