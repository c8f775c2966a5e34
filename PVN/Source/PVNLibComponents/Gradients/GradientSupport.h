// What the gradient classes share: their interface descriptions (a "Repeat" count takes the range 1 to 100),
// the four "Rotate" items, the phase within a repetition and the blend of two colours.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Math.h"

#include <string>

#include <vector>

namespace PVNLib
{

// The inputs of a gradient class in order, with the map and curve inputs that new sources join by default.
ComponentInterfaceDescription describe_gradient_inputs(const std::vector<InputDeclaration>& inputs,
                                                       const wchar_t* default_map,
                                                       const wchar_t* default_curve = nullptr);

// The own perks of a gradient class: sizable and the base flag, discrete output where asked.
inline Perks gradient_perks(bool discrete)
{
    Perks perks{};
    perks[PERK_DISCRETE] = discrete ? 1 : 0;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

// The items of a "Rotate" list: 0 along x, 1 along y, 2 along x reversed, 3 along y reversed.
void add_rotate_items(ConnectionPoint& rotate);

// The position of s within its repetition: positive_fraction(s), except that a whole s of 1 or more gives 1
// (the end of its band) rather than 0. A negative whole s gives 1 through positive_fraction itself, so only
// s = 0 starts a band at 0; NaN stays NaN.
inline double repetition_phase(double s)
{
    const double f = Zelk::Math::positive_fraction(s);
    return f == 0.0 && s >= 1.0 ? 1.0 : f;
}

// The error of a "Rotate" index past the four items: StateError "Unexpected rotate index %u in CLASS 'NAME'.".
[[noreturn]] void throw_unexpected_rotate(uint32_t rotate, const wchar_t* class_name, const std::wstring& name);

// The record's colour becomes low + (high - low) * w on every channel, unclamped.
inline void blend_colors(SampleRecord& record, const double (&low)[4], const double (&high)[4], double w)
{
    record.red = low[0] + (high[0] - low[0]) * w;
    record.green = low[1] + (high[1] - low[1]) * w;
    record.blue = low[2] + (high[2] - low[2]) * w;
    record.alpha = low[3] + (high[3] - low[3]) * w;
}

inline void copy_color(const SampleRecord& record, double (&color)[4])
{
    color[0] = record.red;
    color[1] = record.green;
    color[2] = record.blue;
    color[3] = record.alpha;
}

// A colour input read apart from the caller's record: a map is sampled into a fresh record at the caller's
// point, whose checksum is then merged into the caller's; a constant is copied.
inline void read_color_apart(const ColorInput& input, SampleRecord& record, SamplingContext& context,
                             const MetadataStack* states, uint64_t key, bool hdr, double (&color)[4])
{
    if (input.map == nullptr)
    {
        for (int c = 0; c < 4; ++c)
            color[c] = input.color[c];
        return;
    }
    SampleRecord fresh = fresh_sample_record(record);
    input.sample(fresh, context, states, key, hdr);
    record.checksum = merge_sample_checksum(record.checksum, fresh.checksum);
    copy_color(fresh, color);
}

// Each channel clamped to 0..1, NaN to 0.
inline void clamp_color(SampleRecord& record)
{
    double* channels[4] = {&record.red, &record.green, &record.blue, &record.alpha};
    for (double* v : channels)
        *v = *v > 0.0 ? (*v < 1.0 ? *v : 1.0) : 0.0;
}

} // namespace PVNLib
