// What the coordinate transforms share. Each one works out, per sample, the point at which it reads its
// "Source" and hands back the Source's colour there: one read, no filtering of its own (smooth edges come from
// the renderer's supersampling, which the checksum steers). The record's point is never changed; its colour
// is overwritten by the Source's and every input read merges its checksum on the way, in reading order.
#pragma once

#include "PVNLibComponents/ComponentFrame.h"
#include "PVNLibComponents/XYAnchor.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace PVNLib
{

// Reads the Source at (x, y) in a fresh record (colour zeroed) and writes the colour found there into the
// caller's record, merging the fresh record's checksum; a Source without a map gives its cached colour and
// merges nothing. Any point is passed on, finite or not: the samplers below are total.
inline void sample_source_at(const ColorInput& source, SampleRecord& record, double x, double y,
                             SamplingContext& context, const MetadataStack* states, uint64_t key, bool hdr)
{
    SampleRecord fresh;
    fresh.x = x;
    fresh.y = y;
    source.sample(fresh, context, states, key, hdr);
    if (source.map != nullptr)
        record.checksum = merge_sample_checksum(record.checksum, fresh.checksum);
    record.red = fresh.red;
    record.green = fresh.green;
    record.blue = fresh.blue;
    record.alpha = fresh.alpha;
}

// A transform's sample: engine.transform(record, context, states, key, read_at) is its own step at the
// record's point, ending with read_at(record, x, y, hdr) for the read of Source at the point it works out.
template <class Engine>
void transform_sample(Engine& engine, const ColorInput& source, SampleRecord& record, SamplingContext& context,
                      const MetadataStack* states, uint64_t key)
{
    engine.transform(record, context, states, key, [&](SampleRecord& at, double x, double y, bool hdr) {
        sample_source_at(source, at, x, y, context, states, key, hdr);
    });
}

// The own perks of a transform: sizable and the base flag; the rotations, the scalings and the first polar
// coordinates also refuse seamless rendering, the kaleidoscopes have a discrete output.
inline Perks geometry_perks(bool not_seamless, bool discrete = false)
{
    Perks perks{};
    perks[PERK_SIZABLE] = 1;
    perks[PERK_BASE] = 1;
    perks[PERK_NOT_SEAMLESS] = not_seamless ? 1 : 0;
    perks[PERK_DISCRETE] = discrete ? 1 : 0;
    return perks;
}

// The engine base of the transforms with an "XY Anchor": the output's extent of the pass, and the anchor of
// a mode with the error that names the class by its fixed word.
class AnchoredEngine : public MapEngine
{
protected:
    AnchoredEngine(ComponentManager* manager, const ComponentCreateParams& params,
                   const ComponentInterfaceDescription& description)
        : MapEngine(manager, params, description)
    {
    }

    // Takes the output's extent in units for the anchors of this pass (in initialize, while changed).
    void take_extent() { output_extent_in_units(*this, m_width, m_height); }

    // In initialize, while changed: the output's extent, then either the "Mode" record refreshed (a class that
    // reads its anchor per point) or the anchor of the pass read from the "Mode" point, found by name (one that
    // reads it once).
    void refresh_anchor(IntegerInput& mode, bool per_point, const wchar_t* word)
    {
        take_extent();
        if (per_point)
            mode.update();
        else
            m_anchor = anchor_of(input(L"Mode").get_unsigned_value(), word);
    }

    // The anchor at the record's point: read per point (merging the map's words) or the one of the pass.
    XYAnchor anchor_at(const IntegerInput& mode, bool per_point, const wchar_t* word, SampleRecord& record,
                       SamplingContext& context, const MetadataStack* states, uint64_t key) const
    {
        return per_point ? anchor_of(mode.sample(record, context, states, key), word) : m_anchor;
    }

    // The anchor of a mode; StateError "Unexpected mode %u in <word> '<name>'." for a mode beyond the list.
    XYAnchor anchor_of(uint32_t mode, const wchar_t* word) const
    {
        XYAnchor anchor;
        if (!XYAnchor::of_mode(mode, m_width, m_height, anchor))
            throw_unexpected_anchor_mode(mode, word, this->get_name());
        return anchor;
    }

    double m_width = 0.0;
    double m_height = 0.0;
    // The anchor of the pass of a class that reads it once per pass.
    XYAnchor m_anchor;
};

// The engine base of the transforms about an origin (the rotations and the scalings): the Source, the class's
// own inputs, the origin measured in the frame of the "XY Anchor" and the "Percentage" of the effect. The first
// generation reads its anchor once per pass, the second per point (its anchor list takes maps).
class OriginTransformEngine : public AnchoredEngine
{
protected:
    // word names the class in the anchor's errors.
    OriginTransformEngine(ComponentManager* manager, const ComponentCreateParams& params,
                          const ComponentInterfaceDescription& description, int generation, const wchar_t* word)
        : AnchoredEngine(manager, params, description), m_generation(generation), m_word(word)
    {
    }

    // Source, then the class's own inputs, then "OriginX", "OriginY", "Percentage" and "Mode" (the anchor list).
    static ComponentInterfaceDescription describe_origin_transform(std::initializer_list<InputDeclaration> own,
                                                                   int generation)
    {
        const uint32_t hdr = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        ComponentInterfaceDescription description;
        declare_input(description,
                      {L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR});
        for (const InputDeclaration& declaration : own)
            declare_input(description, declaration);
        declare_input(description, {L"OriginX", L"Origin X", CONNECTION_POINT_GRAYSCALE, hdr});
        declare_input(description, {L"OriginY", L"Origin Y", CONNECTION_POINT_GRAYSCALE, hdr});
        declare_input(description, value_input(L"Percentage"));
        declare_input(description, {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST,
                                    generation == 2 ? CONNECTION_POINT_SAMPLABLE : 0u});
        description.set_default_connection(L"Source", DEFAULT_MAP);
        return description;
    }

    Perks get_own_perks() const override { return geometry_perks(true); }
    bool clamps_output() const override { return true; }

    // In the constructor's step, before the class's own defaults: the shared inputs and their defaults (origin
    // at the centre, full percentage).
    void take_origin_inputs(const Serialization::DataItem* defaults)
    {
        m_source = ColorInput(input(L"Source"));
        m_origin_x = ValueInput(input(L"OriginX"));
        m_origin_y = ValueInput(input(L"OriginY"));
        m_percentage = ValueInput(input(L"Percentage"));
        m_mode = IntegerInput(input(L"Mode"));
        m_origin_y.apply_default(defaults, 0.5, 1);
        m_origin_x.apply_default(defaults, 0.5, 1);
        m_percentage.apply_default(defaults, 1.0, 1);
    }

    // In initialize while changed, after the class's own inputs: the shared inputs and the anchor.
    void update_origin_inputs()
    {
        m_percentage.update();
        m_origin_x.update();
        m_origin_y.update();
        m_source.update();
        refresh_anchor(m_mode, m_generation == 2, m_word);
    }

    // The anchor at the record's point; the second generation names itself by its class name.
    XYAnchor origin_anchor_at(const wchar_t* class_word, SampleRecord& record, SamplingContext& context,
                              const MetadataStack* states, uint64_t key) const
    {
        return anchor_at(m_mode, m_generation == 2, class_word, record, context, states, key);
    }

    // The origin at the record's point, in the anchor's frame when the anchor scales.
    void origin_at(const XYAnchor& anchor, SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                   uint64_t key, double& ox, double& oy) const
    {
        ox = m_origin_x.sample(record, context, states, key, true);
        oy = m_origin_y.sample(record, context, states, key, true);
        if (anchor.scaling)
        {
            ox *= anchor.sx;
            oy *= anchor.sy;
        }
    }

    int m_generation;
    const wchar_t* m_word;
    ColorInput m_source;
    ValueInput m_origin_x;
    ValueInput m_origin_y;
    ValueInput m_percentage;
    IntegerInput m_mode;
};

} // namespace PVNLib
