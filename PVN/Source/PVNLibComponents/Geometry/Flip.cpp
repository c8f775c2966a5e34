// The flips: the Source mirrored about a vertical line, a horizontal one or both, through an origin measured
// in the frame of the "XY Anchor"; an unflipped axis reads the point itself (as origin plus difference).
// Three generations share one engine:
//   1: the two flags and the anchor read once per pass;
//   2: the flags read per point (maps may drive them), the anchor once per pass;
//   3: flags and anchor read per point.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

namespace PVNLib
{

class FlipEngine : public AnchoredEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        switch (generation)
        {
        case 1:
            return obsolete_class_info(L"Flip", L"Flip 6.002", CLASS_TYPE_MAP);
        case 2:
            return obsolete_class_info(L"Flip2", L"Flip 6.003", CLASS_TYPE_MAP);
        default:
            return current_class_info(L"Flip3", L"Flip", L"Transform", CLASS_TYPE_MAP);
        }
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t hdr = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        const uint32_t flags = generation >= 2 ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"FlipX", L"Flip X", CONNECTION_POINT_BOOL, flags},
             {L"FlipY", L"Flip Y", CONNECTION_POINT_BOOL, flags},
             {L"OriginX", L"Origin X", CONNECTION_POINT_GRAYSCALE, hdr},
             {L"OriginY", L"Origin Y", CONNECTION_POINT_GRAYSCALE, hdr},
             {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, generation == 3 ? CONNECTION_POINT_SAMPLABLE : 0u}},
            L"Source");
    }

    Perks get_own_perks() const override { return geometry_perks(false); }
    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_origin_x.update();
        m_origin_y.update();
        m_source.update();
        if (m_generation == 1)
        {
            m_flip_x_flag = input(L"FlipX").get_bool_value();
            m_flip_y_flag = input(L"FlipY").get_bool_value();
        }
        else
        {
            m_flip_x.update();
            m_flip_y.update();
        }
        if (m_generation == 3)
            refresh_anchor(m_mode, true, L"Flip3");
        else
        {
            // The earlier generations take the anchor of the pass from the list's index.
            take_extent();
            m_anchor = anchor_of(input(L"Mode").get_unsigned_value(), m_generation == 1 ? L"Flip" : L"Flip2");
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        transform_sample(*this, m_source, record, context, states, key);
    }

    // The transform at the record's point, ending with read_at(record, x, y, hdr): Source read at (x, y).
    template <class ReadAt>
    void transform(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                   const ReadAt& read_at)
    {
        const XYAnchor anchor = anchor_at(m_mode, m_generation == 3, L"Flip3", record, context, states, key);
        // The first generation's flags are the settings read by initialize.
        const bool flip_x = m_generation == 1 ? m_flip_x_flag : m_flip_x.sample(record, context, states, key);
        const bool flip_y = m_generation == 1 ? m_flip_y_flag : m_flip_y.sample(record, context, states, key);
        double ox = m_origin_x.sample(record, context, states, key, true);
        double oy = m_origin_y.sample(record, context, states, key, true);
        if (anchor.scaling)
        {
            ox *= anchor.sx;
            oy *= anchor.sy;
        }
        double dx = record.x - ox;
        double dy = record.y - oy;
        if (flip_x)
            dx = -dx;
        if (flip_y)
            dy = -dy;
        read_at(record, ox + dx, oy + dy, true);
    }

protected:
    FlipEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : AnchoredEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            if (m_generation != 1)
            {
                m_flip_x = BoolInput(input(L"FlipX"));
                m_flip_y = BoolInput(input(L"FlipY"));
            }
            m_flip_x_flag = false;
            m_flip_y_flag = true;
            m_origin_x = ValueInput(input(L"OriginX"));
            m_origin_y = ValueInput(input(L"OriginY"));
            if (m_generation == 3)
                m_mode = IntegerInput(input(L"Mode"));
            else
            {
                // No scaling and no scales until the first pass sets the anchor.
                m_anchor.scaling = false;
                m_anchor.sx = 0.0;
                m_anchor.sy = 0.0;
            }
            m_origin_y.apply_default(defaults, 0.5, 1);
            m_origin_x.apply_default(defaults, 0.5, 1);
            if (m_generation == 1)
            {
                input(L"FlipX").apply_default_bool_value(defaults, false);
                input(L"FlipY").apply_default_bool_value(defaults, true);
            }
            else
            {
                m_flip_x.apply_default(defaults, false);
                m_flip_y.apply_default(defaults, true);
            }
            if (m_generation == 3)
                add_xy_anchor_items(m_mode, defaults);
            else
                add_xy_anchor_items(input(L"Mode"), defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_source;
    ValueInput m_origin_x;
    ValueInput m_origin_y;
    // Flip X and Y: settings read once per pass in the first generation, inputs a map may drive later.
    bool m_flip_x_flag = false;
    bool m_flip_y_flag = true;
    BoolInput m_flip_x;
    BoolInput m_flip_y;
    // The third generation's anchor list, which a map may drive; the earlier ones read the list by name.
    IntegerInput m_mode;
};

class Flip final : public ComponentGeneration<FlipEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Flip2 final : public ComponentGeneration<FlipEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Flip3 final : public ComponentGeneration<FlipEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Flip)
PVN_REGISTER_COMPONENT(Flip2)
PVN_REGISTER_COMPONENT(Flip3)

} // namespace PVNLib
