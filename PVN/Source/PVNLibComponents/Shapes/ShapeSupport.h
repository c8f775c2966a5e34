// What every shape component shares: the colour, background and bevel inputs, and the two results a shape
// gives a sample once its own measure has placed the point. Outside (or for a shape without extent) the
// background shows and the salt XOR 1 is merged. Inside, at depth m with a bevel band of width w, the colour
// is laid over the background with the opacity of the bevel curve at t = m / w (1 on the flat part beyond the
// band, which merges the salt XOR 2); the curve's checksum follows, then the salt itself. There is no
// anti-aliasing of the edge: the bevel profile alone softens it.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Shapes/StarMeasure.h"
#include "PVNLibComponents/XYAnchor.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Math.h"

#include <cstddef>
#include <cstdint>

namespace PVNLib
{

namespace Shapes
{

// 2^-52: the smallest extent a shape may have, and the tolerance of the rectangle's edges.
constexpr double SMALLEST_EXTENT = 2.220446049250313e-16;
constexpr double TURN = 6.283185307179586;

// The inputs of every shape: an unclamped colour and background, the bevel width and the bevel curve.
constexpr InputDeclaration COLOR_INPUT = {L"Color", L"Color", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR};
constexpr InputDeclaration BACKGROUND_INPUT = {L"Background", L"Background", CONNECTION_POINT_COLOR,
                                               CONNECTION_POINT_HDR};
constexpr InputDeclaration BEVEL_WIDTH_INPUT = {L"BevelWidth", L"Bevel Width", CONNECTION_POINT_GRAYSCALE,
                                                CONNECTION_POINT_SAMPLABLE};
constexpr InputDeclaration BEVEL_CURVE_INPUT = {L"BevelCurve", L"Bevel", CONNECTION_POINT_CURVE, 0};
// The anchor list of the free shapes: samplable in the current generations.
constexpr InputDeclaration anchor_input(bool samplable)
{
    return {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, samplable ? CONNECTION_POINT_SAMPLABLE : 0u};
}
// A greyscale input of a shape, unclamped (HDR) or clamped, always samplable.
constexpr InputDeclaration shape_value(const wchar_t* name, const wchar_t* caption, bool hdr = false)
{
    return {name, caption, CONNECTION_POINT_GRAYSCALE,
            hdr ? CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE : CONNECTION_POINT_SAMPLABLE};
}

// A description whose default map input is "Color" and default curve input "BevelCurve".
ComponentInterfaceDescription describe_shape(std::initializer_list<InputDeclaration> inputs);

// Class information: current shapes are listed under "Patterns".
ClassInfo shape_class_info(const wchar_t* class_name, const wchar_t* display_name, bool obsolete);

// Class information of generation 1..N of a shape whose class and display names are listed oldest first; the
// last generation is the current one.
template <size_t N>
ClassInfo generation_class_info(int generation, const wchar_t* const (&class_names)[N],
                                const wchar_t* const (&display_names)[N])
{
    const size_t index = static_cast<size_t>(generation - 1);
    return shape_class_info(class_names[index], display_names[index], index + 1 < N);
}

// Own perks: the pattern shapes are discrete and sizable; the free shapes sizable and not seamless, and, where
// asked (the older generations that answer by their anchor outside "Default (Size)"), dependent on the output
// size.
Perks pattern_shape_perks();
Perks free_shape_perks(bool image_dependent = false);

// Sets a colour's default (a stored component default wins), blocks the propagation of its source's flags
// when asked (a shape's own colour), then sets the perks 1, which pass the sample key on unmixed.
void apply_color_default(ColorInput& input, const Serialization::DataItem* defaults, const RGBAColor& colour,
                         bool block_propagation = false);

// Adds the bevel presets "Smooth2" and "Contours6" after the point's built-in "Linear" and selects "Smooth2"
// unless a stored component default selects another; a preset missing from the manager fails with the
// point's error.
void add_bevel_presets(CurveInput& bevel, const Serialization::DataItem* defaults);

// The "Rotation" input of a shape, in whole turns, and the sine and cosine of its angle (the polygons add a
// quarter turn), worked out at every point from the map or the constant.
struct TurnInput : ValueInput
{
    TurnInput() = default;
    TurnInput(ConnectionPoint& input_point, bool quarter_turn) : ValueInput(input_point), quarter(quarter_turn) {}

    // The sine and cosine at the record's point; a map is read clamped.
    void at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key, double& s,
            double& c) const
    {
        sine_cosine(ValueInput::sample(record, context, states, key, false), s, c);
    }
    void sine_cosine(double turns, double& s, double& c) const
    {
        if (quarter)
            star_turn(turns, s, c);
        else
            Zelk::Math::sin_cos(turns * TURN, s, c);
    }

    bool quarter = false;
};

// The XY anchor of a free shape: its "Mode" list read at every point (where a map may drive it) in the current
// generations, once per pass in the older ones.
struct ShapeAnchor
{
    // Binds the list, adds its three captions and sets its default.
    void bind(ConnectionPoint& point, const Serialization::DataItem* defaults, bool at_every_point);
    // Readies the anchor for the pass (the component's base has been initialised).
    void update(const SamplableComponent& component);
    // The anchor at the record's point; a map on the list merges its checksum and choice. The index is always
    // one of the list's three (a map's is held to the list's range), so nothing is raised.
    XYAnchor at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        if (!per_point)
            return pass;
        XYAnchor anchor;
        XYAnchor::of_mode(mode.sample(record, context, states, key), width, height, anchor);
        return anchor;
    }
    // The list's current index is not "Default (Size)".
    bool scales() const { return mode.point->get_unsigned_value() != 0; }

    IntegerInput mode;
    bool per_point = false;
    // The anchor of the pass (older generations); the output in units (current ones).
    XYAnchor pass;
    double width = 0.0;
    double height = 0.0;
};

// The colour of an input at the record's point (unclamped), copied out of the record.
inline void read_color(const ColorInput& input, SampleRecord& record, SamplingContext& context,
                       const MetadataStack* states, uint64_t key, double (&colour)[4])
{
    input.sample(record, context, states, key, true);
    colour[0] = record.red;
    colour[1] = record.green;
    colour[2] = record.blue;
    colour[3] = record.alpha;
}

inline void set_color(SampleRecord& record, const double (&colour)[4])
{
    record.red = colour[0];
    record.green = colour[1];
    record.blue = colour[2];
    record.alpha = colour[3];
}

// The outside result: the background, and the salt XOR 1.
inline void outside(SampleRecord& record, uint32_t salt, const double (&background)[4])
{
    set_color(record, background);
    merge_choice(record, salt, 1);
}

// The bevel position of depth m in a band of width w: m / w inside the band, else 1 with the salt XOR 2
// merged (also for w <= 0 and NaN).
inline double bevel_position(SampleRecord& record, uint32_t salt, double m, double w)
{
    if (w > m)
        return m / w;
    merge_choice(record, salt, 2);
    return 1.0;
}

// Lays colour c over background b with the profile p: coverage k = cA * p, alpha bA + (1 - bA) * k clamped to
// 0..1 (NaN gives 0), the colour channels (bX * bA + (cX - bX * bA) * k) / alpha, or the background's when the
// alpha is 0; clamp_rgb keeps each channel within 0..1 (negative and NaN give 0). Unpremultiplied.
inline void compose(SampleRecord& record, const double (&c)[4], const double (&b)[4], double p, bool clamp_rgb)
{
    const double k = c[3] * p;
    double alpha = b[3] + (1.0 - b[3]) * k;
    alpha = alpha >= 1.0 ? 1.0 : (alpha >= 0.0 ? alpha : 0.0);
    record.alpha = alpha;
    double* const channels[3] = {&record.red, &record.green, &record.blue};
    for (int i = 0; i < 3; ++i)
    {
        double v = b[i];
        if (alpha != 0.0)
        {
            const double under = b[i] * b[3];
            v = (under + (c[i] - under) * k) / alpha;
            if (clamp_rgb)
                v = v >= 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
        }
        *channels[i] = v;
    }
}

// The end of every inside result once the colour and the bevel position are known: the profile of the bevel
// curve at t (its checksum merged), the composition, and the salt.
inline void finish_inside(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                          const CurveInput& bevel, uint32_t salt, const double (&c)[4], const double (&b)[4], double t,
                          bool clamp_rgb = false)
{
    const double p = bevel.sample(record, context, states, key, t);
    compose(record, c, b, p, clamp_rgb);
    merge_choice(record, salt, 0);
}

// The inside result of the shapes that read their colour first: the colour, then (through the callback, which
// may sample further inputs) the bevel width w, the bevel position of m, the profile and the composition.
template <class BevelWidth>
void inside(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
            const ColorInput& colour, const CurveInput& bevel, uint32_t salt, const double (&background)[4], double m,
            BevelWidth&& bevel_width)
{
    double c[4];
    read_color(colour, record, context, states, key, c);
    const double w = bevel_width();
    set_color(record, background);
    const double t = bevel_position(record, salt, m, w);
    finish_inside(record, context, states, key, bevel, salt, c, background, t);
}

// The end of a polygon sample: the star measure of the rotated offset (pu, pv), then the outside result, or the
// inside result with the bevel band of the measure.
inline void polygon_result(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                           const ColorInput& colour, const CurveInput& bevel, uint32_t salt,
                           const double (&background)[4], const StarSector& sector, const StarFrame& frame, bool fit,
                           double bevel_width, double pu, double pv)
{
    double m = 0.0;
    double w = 0.0;
    if (!star_measure(sector, frame, fit, bevel_width, pu, pv, m, w))
    {
        outside(record, salt, background);
        return;
    }
    inside(record, context, states, key, colour, bevel, salt, background, m, [w] { return w; });
}

// The tile point of the pattern shapes: the fraction of a coordinate moved into [0, 1) (a negative whole
// coordinate gives 0).
inline double tile_coordinate(double v)
{
    double f = Zelk::Math::fraction(v);
    if (f < 0.0)
        f += 1.0;
    return f;
}

// The half sizes of an ellipse of radius r and squash q: q < 0.5 flattens it along y, above along x; false for
// an ellipse without extent.
inline bool ellipse_half_sizes(double r, double q, double& hx, double& hy)
{
    const double h = r * 0.5;
    if (q < 0.5)
    {
        hx = h;
        hy = 2.0 * q * h;
    }
    else
    {
        hx = 2.0 * (1.0 - q) * h;
        hy = h;
    }
    return !(Zelk::Math::abs(hx) < SMALLEST_EXTENT || Zelk::Math::abs(hy) < SMALLEST_EXTENT);
}

} // namespace Shapes

} // namespace PVNLib
