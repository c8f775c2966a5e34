// The 3-colour gradient in its three generations.
#include "PVNLibComponents/Gradients/ColorGradient.h"

namespace PVNLib
{

class Color3Gradient final : public ColorGradientGeneration<1, 3>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

class Color3Gradient2 final : public ColorGradientGeneration<2, 3>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

class Color3Gradient3 final : public ColorGradientGeneration<3, 3>
{
public:
    using ColorGradientGeneration::ColorGradientGeneration;
};

template <>
const ClassInfo& ColorGradientGeneration<1, 3>::get_class_info_static()
{
    static const ClassInfo info(L"ColorGradient3", L"3-Color Gradient 1.017", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& ColorGradientGeneration<2, 3>::get_class_info_static()
{
    static const ClassInfo info(L"Color3Gradient", L"3-Color Gradient 6.003", L"Obsolete", PLACEMENT_OTHERS, true,
                                CLASS_TYPE_MAP);
    return info;
}

template <>
const ClassInfo& ColorGradientGeneration<3, 3>::get_class_info_static()
{
    static const ClassInfo info(L"Color3Gradient3", L"3-Color Gradient", L"Gradients", PLACEMENT_MAPS, true,
                                CLASS_TYPE_MAP);
    return info;
}

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Color3Gradient)
PVN_REGISTER_COMPONENT(Color3Gradient2)
PVN_REGISTER_COMPONENT(Color3Gradient3)
