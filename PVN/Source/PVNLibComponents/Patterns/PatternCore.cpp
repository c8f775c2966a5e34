#include "PVNLibComponents/Patterns/PatternCore.h"

#include "PVNLib/Graph/ComponentInterface.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

void PatternCore::bind(ComponentInterface& points, const Serialization::DataItem* defaults)
{
    inputs.bind(points, defaults);
    hue_range = ValueInput(*points.get_connection_point(L"HRange"));
    lightness_range = ValueInput(*points.get_connection_point(L"LRange"));
    saturation_range = ValueInput(*points.get_connection_point(L"SRange"));
    hue_range.apply_default(defaults, 0.05, 1);
    lightness_range.apply_default(defaults, 0.15, 1);
    saturation_range.apply_default(defaults, 0.25, 1);
    inputs.set_chaos_default(points, defaults);
    ConnectionPoint& fill_mode = *points.get_connection_point(L"FillMode");
    for (const wchar_t* item : {L"Normal", L"Jumble", L"Solid Fill"})
        fill_mode.add_string(item);
    fill_mode.apply_default_unsigned_value(defaults, 0);
    inputs.finish(points, defaults);
}

void PatternCore::update_inputs()
{
    inputs.color.update();
    inputs.mortar.update();
    inputs.mortar_width.update();
    inputs.bevel_width.update();
    inputs.corners.update();
    hue_range.update();
    lightness_range.update();
    saturation_range.update();
    inputs.bevel.update();
}

void PatternCore::read_layout(const ComponentInterface& points, bool seamless)
{
    read_repeat_counts(points, layout);
    layout.chaos = points.get_connection_point(L"Chaos")->get_real_value();
    layout.seamless = seamless;
}

void PatternCore::update_periods(const SamplableComponent& engine)
{
    if (layout.seamless)
        layout.update_periods(engine.get_seamless_region_x(), engine.get_seamless_region_y());
}

uint32_t PatternCore::read_fill_mode(const RenderableComponent& engine)
{
    const uint32_t mode = engine.get_interface().get_connection_point(L"FillMode")->get_unsigned_value();
    if (mode > 2)
        raise_fill_mode(engine, mode);
    return mode;
}

void PatternCore::raise_fill_mode(const RenderableComponent& engine, uint32_t mode)
{
    throw Zelk::StateError(Zelk::Strings::format(L"Unexpected fill mode %u in pattern '%ls'(%ls).", mode,
                                                 engine.get_name().c_str(), Zelk::describe_object(&engine).c_str()));
}

} // namespace PVNLib
