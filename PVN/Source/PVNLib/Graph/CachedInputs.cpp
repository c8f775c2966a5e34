/*
 * Sets the inputs' defaults and refreshes what they hold for a pass. Each default goes both into
 * the record and to the point, and a later update() reads back the value in force. Apart from the
 * curve, an update tries the map first, then leaves an externally fed constant alone, and only
 * then reads the point.
 */
#include "PVNLib/Graph/CachedInputs.h"

namespace PVNLib
{

void ColorInput::apply_default(const Serialization::DataItem* defaults, const RGBAColor& built_in)
{
    color[0] = built_in.r;
    color[1] = built_in.g;
    color[2] = built_in.b;
    color[3] = built_in.a;
    point->apply_default_color_value(defaults, built_in);
}

bool ColorInput::update()
{
    if (take_map(map))
        return map != nullptr;
    if (keeps_constant())
        return false;
    const RGBAColor value = point->get_color_value();
    const double fresh[4] = {value.r, value.g, value.b, value.a};
    bool changed = false;
    // replace() stands before the || so that it runs for all four channels; the other way round,
    // the first change would leave later channels stale.
    for (int i = 0; i < 4; ++i)
        changed = replace(color[i], fresh[i]) || changed;
    return changed;
}

void ValueInput::apply_default(const Serialization::DataItem* defaults, double built_in)
{
    constant = built_in;
    if ((point->get_flags() & CONNECTION_POINT_HDR) != 0)
        point->apply_default_big_value(defaults, built_in);
    else
        point->apply_default_real_value(defaults, built_in);
}

bool ValueInput::update()
{
    if (take_map(map))
        return map != nullptr;
    if (keeps_constant())
        return false;
    const bool hdr = (point->get_flags() & CONNECTION_POINT_HDR) != 0;
    return replace(constant, hdr ? point->get_big_value() : point->get_real_value());
}

void BoolInput::apply_default(const Serialization::DataItem* defaults, bool built_in)
{
    constant = built_in;
    point->apply_default_bool_value(defaults, built_in);
}

bool BoolInput::update()
{
    if (take_map(map))
        return map != nullptr;
    if (keeps_constant())
        return false;
    return replace(constant, point->get_bool_value());
}

void IntegerInput::apply_default(const Serialization::DataItem* defaults, uint32_t built_in)
{
    value = built_in;
    point->apply_default_unsigned_value(defaults, built_in);
}

bool IntegerInput::update()
{
    // Read before the map is taken, as sampling needs the range to limit its index. Once the ends
    // differ, say 0 and 7, the range is kept.
    if ((point->get_flags() & CONNECTION_POINT_SAMPLABLE) != 0 && minimum == maximum)
        point->get_unsigned_range(minimum, maximum);
    if (take_map(map))
        return map != nullptr;
    if (keeps_constant())
        return false;
    return replace(value, point->get_unsigned_value());
}

bool CurveInput::update()
{
    Curve* const previous = curve;
    // Cleared first, so a get_curve() that throws leaves no old curve behind.
    curve = nullptr;
    if (point->has_samplable_source() || (point->get_flags() & CONNECTION_POINT_REQUIRED) != 0)
        curve = point->get_curve();
    return curve != previous;
}

} // namespace PVNLib
