// What the brick, pavement and tile components share across their engines (the pattern engines and the
// pattern masters): their kind-specific inputs, the bond and brick type items with their numbers, and the
// reading of the chosen items.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/BondLayout.h"

#include <algorithm>

namespace PVNLib
{

enum PatternKind
{
    PATTERN_BRICKS,
    PATTERN_PAVEMENTS,
    PATTERN_TILES,
};

// A repeat count read from a setting, kept inside its range so that element sizes stay finite.
inline uint32_t repeat_count(uint32_t value)
{
    return std::clamp(value, 1u, 100u);
}

// A greyscale input that a map may drive per point.
constexpr InputDeclaration width_input(const wchar_t* name, const wchar_t* caption)
{
    return {name, caption, CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE};
}

// The inputs both engines read the same way: element and mortar colours, the three widths and the bevel curve.
struct PatternInputs
{
    // Binds the records to their points and gives them their defaults (perks 1 on the mortar and the widths;
    // the element colour keeps the perks each engine gives it).
    void bind(ComponentInterface& points, const Serialization::DataItem* defaults);
    // Gives "Chaos" its default.
    void set_chaos_default(ComponentInterface& points, const Serialization::DataItem* defaults);
    // Gives "Variation" its default and the bevel its presets "Smooth2" and "Contours6", with "Linear" selected.
    void finish(ComponentInterface& points, const Serialization::DataItem* defaults);
    void update();

    ColorInput color;
    ColorInput mortar;
    ValueInput mortar_width;
    ValueInput bevel_width;
    ValueInput corners;
    CurveInput bevel;
};

// The description of a kind: the leading inputs (colours and widths), then the kind's bond, brick type or row
// shift and repeat counts, with the fill mode among them when given, then "Chaos", "Variation" and "Bevel";
// "Color" is the default map input and "Bevel" the default curve input.
ComponentInterfaceDescription describe_pattern(PatternKind kind, std::initializer_list<InputDeclaration> leading,
                                               const InputDeclaration* fill_mode);
// The defaults of the kind's own inputs: repeat counts, the bond and brick type items and indices, the row shift.
void apply_pattern_defaults(ComponentInterface& points, PatternKind kind, const Serialization::DataItem* defaults);
// Reads "Repeat" (both counts), then "RepeatH" and "RepeatV", where the interface has them.
void read_repeat_counts(const ComponentInterface& points, BondLayout& layout);
// The settings a kind chose: the brick type and bond numbers of the chosen items (0 for an index past the
// items, which changes nothing), and the tiles' row shift (their bond is always 22).
struct PatternChoice
{
    int32_t brick_type = 0;
    int32_t bond = 0;
    bool row_shift = false;
};
PatternChoice read_pattern_choice(const ComponentInterface& points, PatternKind kind);

} // namespace PVNLib
