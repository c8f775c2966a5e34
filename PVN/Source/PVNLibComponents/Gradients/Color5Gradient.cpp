// The 5-colour gradient in its three generations.
#include "PVNLibComponents/Gradients/ColorGradient.h"

namespace PVNLib
{

class Color5Gradient final : public ColorGradientGeneration<1, 5>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

class Color5Gradient2 final : public ColorGradientGeneration<2, 5>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

class Color5Gradient3 final : public ColorGradientGeneration<3, 5>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

template <>
const ClassInfo& ColorGradientGeneration<1, 5>::get_class_info_static()
{
    static const ClassInfo info(L"ColorGradient5", L"5-Color Gradient 1.017", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& ColorGradientGeneration<2, 5>::get_class_info_static()
{
    static const ClassInfo info(L"Color5Gradient", L"5-Color Gradient 6.003", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& ColorGradientGeneration<3, 5>::get_class_info_static()
{
    static const ClassInfo info(L"Color5Gradient3", L"5-Color Gradient", L"Gradients", PLACEMENT_MAPS, true,
                                CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Color5Gradient)
PVN_REGISTER_COMPONENT(Color5Gradient2)
PVN_REGISTER_COMPONENT(Color5Gradient3)
