// What both generations of the pattern engine of Bricks, Pavements and Tiles share: their inputs, the bond
// layout that locates and shapes their elements, and the sampling of one point once the fill mode is known
// (mortar, element colour by fill mode, colour variation, bevel and compositing). The element record is the
// engine's; the record operations here read its fields.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/Patterns/BondLayout.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Math.h"

#include <functional>

namespace PVNLib
{

class PatternCore
{
public:
    // Binds the inputs to their points and gives them their defaults, the fill mode its items and default
    // index, "Chaos", "Variation" and the bevel presets theirs.
    void bind(ComponentInterface& points, const Serialization::DataItem* defaults);
    // Refreshes the colour, width and range inputs and the bevel curve of a changed pass.
    void update_inputs();
    // Reads the repeat counts, chaos and seamless flag of a changed pass.
    void read_layout(const ComponentInterface& points, bool seamless);
    // The seamless periods of the bond just set (in seamless renders only).
    void update_periods(const SamplableComponent& engine);

    // The fill mode of the "FillMode" setting: StateError when it is above 2.
    static uint32_t read_fill_mode(const RenderableComponent& engine);
    [[noreturn]] static void raise_fill_mode(const RenderableComponent& engine, uint32_t mode);

    // The record located in the bound bond, and its element box and profile.
    template <class Result>
    void locate(Result& result) const;
    template <class Result>
    ElementBox shape(double mortar_width, double bevel_width, double corners, Result& result) const;
    // The record's centre and profile for the box (identity 0 outside the box or a rounded corner).
    template <class Result>
    void compute_profile(const ElementBox& box, Result& result) const;

    // The pattern at the record's point in the given fill mode, with the engine's bound locate and shape steps.
    template <class Result>
    void sample(const Map& engine, SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                uint64_t key, uint32_t mode, const std::function<void(Result&)>& locate_step,
                const std::function<void(double, double, double, Result&)>& shape_step) const;

    PatternInputs inputs;
    ValueInput hue_range;
    ValueInput lightness_range;
    ValueInput saturation_range;
    BondLayout layout{BondLayout::RowGroups::SIGNED};

private:
    template <class Result>
    static BondCell cell_of(const Result& result);
    template <class Result>
    static void take_cell(const BondCell& cell, Result& result);
    // The element colour at the record in the fill mode (the constant colour when "Color" has no map).
    template <class Result>
    void read_element(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                      uint32_t mode, const Result& result, double lightness_noise, double saturation_noise,
                      double (&element)[4]) const;
};

template <class Result>
BondCell PatternCore::cell_of(const Result& result)
{
    BondCell cell;
    cell.profile = result.m_profile;
    cell.id = result.m_id;
    cell.vertical = result.m_vertical;
    cell.center_x = result.m_center_x;
    cell.center_y = result.m_center_y;
    cell.local_x = result.m_local_x;
    cell.local_y = result.m_local_y;
    cell.origin_x = result.m_origin_x;
    cell.origin_y = result.m_origin_y;
    cell.x = result.m_x;
    cell.y = result.m_y;
    cell.alternate = result.m_alternate;
    cell.kind = result.m_kind;
    cell.row_offset = result.m_row_offset;
    return cell;
}

template <class Result>
void PatternCore::take_cell(const BondCell& cell, Result& result)
{
    result.m_profile = cell.profile;
    result.m_id = cell.id;
    result.m_vertical = cell.vertical;
    result.m_center_x = cell.center_x;
    result.m_center_y = cell.center_y;
    result.m_local_x = cell.local_x;
    result.m_local_y = cell.local_y;
    result.m_origin_x = cell.origin_x;
    result.m_origin_y = cell.origin_y;
    result.m_alternate = cell.alternate;
    result.m_kind = cell.kind;
    result.m_row_offset = cell.row_offset;
}

template <class Result>
void PatternCore::locate(Result& result) const
{
    BondCell cell = cell_of(result);
    layout.locate(cell);
    take_cell(cell, result);
}

template <class Result>
ElementBox PatternCore::shape(double mortar_width, double bevel_width, double corners, Result& result) const
{
    BondCell cell = cell_of(result);
    const ElementBox box = layout.shape(mortar_width, bevel_width, corners, cell);
    take_cell(cell, result);
    return box;
}

template <class Result>
void PatternCore::compute_profile(const ElementBox& box, Result& result) const
{
    BondCell cell = cell_of(result);
    layout.compute_profile(box, cell);
    take_cell(cell, result);
}

template <class Result>
void PatternCore::read_element(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t key, uint32_t mode, const Result& result, double lightness_noise,
                               double saturation_noise, double (&element)[4]) const
{
    for (int c = 0; c < 4; ++c)
        element[c] = inputs.color.color[c];
    if (inputs.color.map == nullptr)
        return;
    if (mode == 0)
    {
        inputs.color.sample(record, context, states, key, false);
        element[0] = record.red;
        element[1] = record.green;
        element[2] = record.blue;
        element[3] = record.alpha;
        return;
    }
    SampleRecord at = fresh_sample_record(record);
    if (mode == 1)
    {
        at.x = record.x + lightness_noise - 0.5;
        at.y = record.y + saturation_noise - 0.5;
        if (result.m_vertical == 1)
        {
            const double dx = at.x - result.m_center_x;
            const double dy = at.y - result.m_center_y;
            at.x = result.m_center_x + dy;
            at.y = result.m_center_y - dx;
        }
    }
    else
    {
        at.x = result.m_center_x;
        at.y = result.m_center_y;
    }
    inputs.color.map->sample_cached(at, context, states, input_sample_key(*inputs.color.point, key));
    record.checksum = merge_sample_checksum(record.checksum, at.checksum);
    element[0] = at.red;
    element[1] = at.green;
    element[2] = at.blue;
    element[3] = at.alpha;
}

template <class Result>
void PatternCore::sample(const Map& engine, SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                         uint64_t key, uint32_t mode, const std::function<void(Result&)>& locate_step,
                         const std::function<void(double, double, double, Result&)>& shape_step) const
{
    using BlendMaths::clamp_unit;
    const uint32_t salt = engine.get_checksum_salt();
    Result result;
    result.m_x = record.x;
    result.m_y = record.y;
    engine.wrap_point(result.m_x, result.m_y);
    locate_step(result);

    const double mortar_width = inputs.mortar_width.sample(record, context, states, key, false);
    if (mortar_width == 1.0)
    {
        merge_choice(record, salt, 0);
        inputs.mortar.sample(record, context, states, key, false);
        return;
    }
    const double bevel_width = inputs.bevel_width.sample(record, context, states, key, false);
    const double corners = inputs.corners.sample(record, context, states, key, false);
    shape_step(mortar_width, bevel_width, corners, result);
    merge_choice(record, salt, result.m_id);
    if (result.m_id == 0)
    {
        inputs.mortar.sample(record, context, states, key, false);
        return;
    }

    const uint32_t id = result.m_id;
    const uint32_t seed = layout.seed;
    const double h = hue_range.sample(record, context, states, key, false);
    const double s = saturation_range.sample(record, context, states, key, false);
    const double l = lightness_range.sample(record, context, states, key, false);
    const auto noise = [](uint32_t v) { return Zelk::Math::integer_noise(static_cast<int32_t>(v)); };
    const double hue_noise = noise(id ^ seed);
    const double lightness_noise = noise((id << 8) ^ seed);
    const double saturation_noise = noise((id << 16) ^ seed);
    const double hue_shift = h * (hue_noise * 360.0 - 180.0);
    const double lightness_shift = (lightness_noise - 0.5) * l;
    const double saturation_shift = (saturation_noise - 0.5) * s;

    double element[4];
    read_element(record, context, states, key, mode, result, lightness_noise, saturation_noise, element);

    double hue = 0.0;
    double lightness = 0.0;
    double saturation = 0.0;
    Utils::rgb_to_hls(element[0], element[1], element[2], hue, lightness, saturation);
    Utils::hlsa_to_rgba(hue + hue_shift, clamp_unit(lightness + lightness_shift),
                        clamp_unit(saturation + saturation_shift), element[3], element[0], element[1], element[2],
                        element[3]);

    const double t = result.m_profile;
    if (t == 1.0)
        merge_choice(record, salt, 1);
    const double g = inputs.bevel.sample(record, context, states, key, t);
    inputs.mortar.sample(record, context, states, key, false);
    const double mortar[4] = {record.red, record.green, record.blue, record.alpha};
    const double coverage = g * element[3];
    const double alpha = clamp_unit(mortar[3] + coverage * (1.0 - mortar[3]));
    record.alpha = alpha;
    if (alpha == 0.0)
        return;
    double* channels[3] = {&record.red, &record.green, &record.blue};
    for (int c = 0; c < 3; ++c)
        *channels[c] = clamp_unit((element[c] * coverage + mortar[c] * mortar[3] * (1.0 - coverage)) / alpha);
}

} // namespace PVNLib
