#include "PVNLib/Graph/Controls/ControlClasses.h"

#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/CurveControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Controls/AngleControlComponent.h"
#include "PVNLib/Graph/Controls/CheckboxControlComponent.h"
#include "PVNLib/Graph/Controls/ColorControlComponent.h"
#include "PVNLib/Graph/Controls/SliderControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlComponent.h"

#include <mutex>

namespace PVNLib
{

const ClassInfo* find_control_class_info(uint32_t control_type)
{
    switch (control_type)
    {
    case CONTROL_COLOR_MAP:
        return &ColorMapControlComponent::get_class_info_static();
    case CONTROL_GRAYSCALE_MAP:
        return &GrayscaleMapControlComponent::get_class_info_static();
    case CONTROL_COLOR:
        return &ColorControlComponent::get_class_info_static();
    case CONTROL_SLIDER:
        return &SliderControlComponent::get_class_info_static();
    case CONTROL_ANGLE:
        return &AngleControlComponent::get_class_info_static();
    case CONTROL_INT_SLIDER:
        return &IntSliderControlComponent::get_class_info_static();
    case CONTROL_VALUE:
        return &ValueControlComponent::get_class_info_static();
    case CONTROL_CHECKBOX:
        return &CheckboxControlComponent::get_class_info_static();
    case CONTROL_CURVE:
        return &CurveControlComponent::get_class_info_static();
    default:
        return nullptr;
    }
}

void register_builtin_control_components()
{
    static std::once_flag once;
    std::call_once(once, [] {
        ControlComponentRegistrar<ColorMapControlComponent>::register_class();
        ControlComponentRegistrar<GrayscaleMapControlComponent>::register_class();
        ControlComponentRegistrar<ColorControlComponent>::register_class();
        ControlComponentRegistrar<SliderControlComponent>::register_class();
        ControlComponentRegistrar<AngleControlComponent>::register_class();
        ControlComponentRegistrar<IntSliderControlComponent>::register_class();
        ControlComponentRegistrar<CheckboxControlComponent>::register_class();
        ControlComponentRegistrar<ValueControlComponent>::register_class();
        ControlComponentRegistrar<CurveControlComponent>::register_class();
    });
}

namespace
{

// Registers the classes before main in every program that links this file.
const bool control_components_registered = (register_builtin_control_components(), true);

} // namespace

} // namespace PVNLib
