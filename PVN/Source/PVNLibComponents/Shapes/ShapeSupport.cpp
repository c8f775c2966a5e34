#include "PVNLibComponents/Shapes/ShapeSupport.h"

namespace PVNLib
{

namespace Shapes
{

ComponentInterfaceDescription describe_shape(std::initializer_list<InputDeclaration> inputs)
{
    ComponentInterfaceDescription description;
    for (const InputDeclaration& declaration : inputs)
        declare_input(description, declaration);
    description.set_default_connection(L"Color", DEFAULT_MAP);
    description.set_default_connection(L"BevelCurve", DEFAULT_CURVE);
    return description;
}

ClassInfo shape_class_info(const wchar_t* class_name, const wchar_t* display_name, bool obsolete)
{
    return obsolete ? obsolete_class_info(class_name, display_name, CLASS_TYPE_MAP)
                    : current_class_info(class_name, display_name, L"Patterns", CLASS_TYPE_MAP);
}

Perks pattern_shape_perks()
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

Perks free_shape_perks(bool image_dependent)
{
    Perks perks{};
    perks[PERK_SIZABLE] = 1;
    perks[PERK_IMAGE_DEPENDENT] = image_dependent ? 1 : 0;
    perks[PERK_NOT_SEAMLESS] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void apply_color_default(ColorInput& input, const Serialization::DataItem* defaults, const RGBAColor& colour,
                         bool block_propagation)
{
    input.apply_default(defaults, colour);
    if (block_propagation)
        input.point->set_propagation_blocked();
    input.point->set_perks(POINT_PERK_FORWARDS_KEYS);
}

void add_bevel_presets(CurveInput& bevel, const Serialization::DataItem* defaults)
{
    bevel.point->add_string(L"Smooth2");
    bevel.point->add_string(L"Contours6");
    // Index 0 is the built-in "Linear".
    bevel.apply_default(defaults, 1);
}

void ShapeAnchor::bind(ConnectionPoint& point, const Serialization::DataItem* defaults, bool at_every_point)
{
    mode = IntegerInput(point);
    per_point = at_every_point;
    add_xy_anchor_items(mode, defaults);
}

void ShapeAnchor::update(const SamplableComponent& component)
{
    output_extent_in_units(component, width, height);
    if (per_point)
    {
        mode.update();
        return;
    }
    pass = XYAnchor{};
    XYAnchor::of_mode(mode.point->get_unsigned_value(), width, height, pass);
}

} // namespace Shapes

} // namespace PVNLib
