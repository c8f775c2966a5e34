// The 5-colour gradient in its three generations.
#include "PVNLibComponents/Gradients/ColorGradient.h"

namespace PVNLib
{

using Color5Gradient = ColorGradientGeneration<1, 5>;
using Color5Gradient2 = ColorGradientGeneration<2, 5>;
using Color5Gradient3 = ColorGradientGeneration<3, 5>;

template <>
const ClassInfo& Color5Gradient::get_class_info_static()
{
    static const ClassInfo info(L"ColorGradient5", L"5-Color Gradient 1.017", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& Color5Gradient2::get_class_info_static()
{
    static const ClassInfo info(L"Color5Gradient", L"5-Color Gradient 6.003", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& Color5Gradient3::get_class_info_static()
{
    static const ClassInfo info(L"Color5Gradient3", L"5-Color Gradient", L"Gradients", PLACEMENT_MAPS, true,
                                CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Color5Gradient)
PVN_REGISTER_COMPONENT(Color5Gradient2)
PVN_REGISTER_COMPONENT(Color5Gradient3)
