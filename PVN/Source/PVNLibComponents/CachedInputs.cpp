#include "PVNLibComponents/CachedInputs.h"

#include <cmath>
#include <limits>

namespace PVNLib
{

namespace
{

// Whether an input is fed by a map this pass: a connected samplable source, or a required input, whose
// point then hands out its own warning map (or fails when it has none).
bool is_map_fed(const ConnectionPoint& point)
{
    return point.has_samplable_source() || (point.get_flags() & INPUT_FLAG_REQUIRED) != 0;
}

} // namespace

void ColorInput::apply_default(const Serialization::DataItem* defaults, const RGBAColor& built_in)
{
    color[0] = built_in.r;
    color[1] = built_in.g;
    color[2] = built_in.b;
    color[3] = built_in.a;
    point->apply_default_color_value(defaults, built_in);
}

void ColorInput::update()
{
    map = nullptr;
    if (is_map_fed(*point))
    {
        map = point->get_map();
        return;
    }
    const RGBAColor value = point->get_color_value();
    color[0] = value.r;
    color[1] = value.g;
    color[2] = value.b;
    color[3] = value.a;
}

bool ValueInput::update()
{
    map = nullptr;
    if (is_map_fed(*point))
    {
        map = point->get_map();
        return true;
    }
    const uint32_t flags = point->get_flags();
    if ((flags & INPUT_FLAG_KEEP_CONSTANT) != 0)
        return false;
    const double value = (flags & INPUT_FLAG_HDR) != 0 ? point->get_big_value() : point->get_real_value();
    // A NaN constant counts as unchanged only against itself bit for bit; compare as values.
    const bool changed = !(value == constant);
    constant = value;
    return changed;
}

bool BoolInput::update()
{
    Map* const previous = map;
    map = nullptr;
    if (is_map_fed(*point))
    {
        map = point->get_map();
        return map != previous;
    }
    if ((point->get_flags() & INPUT_FLAG_KEEP_CONSTANT) != 0)
        return previous != nullptr;
    const bool value = point->get_bool_value();
    const bool changed = previous != nullptr || value != constant;
    constant = value;
    return changed;
}

bool IntegerInput::update()
{
    const uint32_t flags = point->get_flags();
    if ((flags & INPUT_FLAG_SAMPLABLE) != 0 && minimum == maximum)
    {
        uint32_t low = 0;
        uint32_t high = 0;
        point->get_unsigned_range(low, high);
        minimum = static_cast<int32_t>(low);
        maximum = static_cast<int32_t>(high);
    }
    Map* const previous = map;
    map = nullptr;
    if (is_map_fed(*point))
    {
        map = point->get_map();
        return map != previous;
    }
    if ((flags & INPUT_FLAG_KEEP_CONSTANT) != 0)
        return previous != nullptr;
    const uint32_t value = point->get_unsigned_value();
    const bool changed = previous != nullptr || value != constant;
    constant = value;
    return changed;
}

uint32_t IntegerInput::round_grey_index(double grey)
{
    const double rounded = std::round(grey);
    if (!(rounded > 0.0))
        return 0;
    if (rounded >= 9223372036854775807.0)
        return static_cast<uint32_t>(std::numeric_limits<int64_t>::max());
    return static_cast<uint32_t>(static_cast<int64_t>(rounded));
}

} // namespace PVNLib
