// The offsets: the Source shifted by a vector, the output at (x, y) being the Source at (x - dx, y - dy).
// Four generations share one engine:
//   1, 2: "Offset H" and "Offset V" read in 0..1 (shown over -1..1), the offset being 2v - 1; the first reads
//         its Source clamped, the second unclamped;
//   3:    offsets in units (HDR), measured in the frame of the "XY Anchor" read once per pass;
//   4:    the same with the anchor read per point (a map may drive it).
#include "PVNLibComponents/Geometry/GeometryFrame.h"

namespace PVNLib
{

class OffsetEngine : public AnchoredEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        switch (generation)
        {
        case 1:
            return obsolete_class_info(L"Offset", L"Offset 1.017", CLASS_TYPE_MAP);
        case 2:
            return obsolete_class_info(L"Offset2", L"Offset 2.004", CLASS_TYPE_MAP);
        case 3:
            return obsolete_class_info(L"Offset3", L"Offset 6.003", CLASS_TYPE_MAP);
        default:
            return current_class_info(L"Offset4", L"Offset", L"Transform", CLASS_TYPE_MAP);
        }
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t samplable = CONNECTION_POINT_SAMPLABLE;
        const uint32_t hdr = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        if (generation <= 2)
            return describe_inputs({{L"Source", L"Source", CONNECTION_POINT_COLOR,
                                     CONNECTION_POINT_REQUIRED | (generation == 2 ? CONNECTION_POINT_HDR : 0u)},
                                    {L"OffsetH", L"Offset H", CONNECTION_POINT_GRAYSCALE, samplable},
                                    {L"OffsetV", L"Offset V", CONNECTION_POINT_GRAYSCALE, samplable},
                                    value_input(L"Percentage")},
                                   L"Source");
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"OffsetX", L"Offset X", CONNECTION_POINT_GRAYSCALE, hdr},
             {L"OffsetY", L"Offset Y", CONNECTION_POINT_GRAYSCALE, hdr},
             value_input(L"Percentage"),
             {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, generation == 4 ? samplable : 0u}},
            L"Source");
    }

    Perks get_own_perks() const override { return geometry_perks(false); }
    bool clamps_output() const override { return m_generation >= 2; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        m_x.update();
        m_y.update();
        m_percentage.update();
        if (m_generation <= 2)
        {
            if (m_x.map == nullptr)
                m_stored_x = (m_x.constant + m_x.constant) - 1.0;
            if (m_y.map == nullptr)
                m_stored_y = (m_y.constant + m_y.constant) - 1.0;
            return;
        }
        refresh_anchor(m_mode, m_generation == 4, L"Offset3");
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
        double sx;
        double sy;
        if (m_generation <= 2)
        {
            const double p = m_percentage.sample(record, context, states, key, false);
            const double h =
                m_x.map == nullptr ? m_stored_x : 2.0 * m_x.sample(record, context, states, key, false) - 1.0;
            sx = record.x - h * p;
            const double v =
                m_y.map == nullptr ? m_stored_y : 2.0 * m_y.sample(record, context, states, key, false) - 1.0;
            sy = record.y - v * p;
        }
        else
        {
            const XYAnchor anchor = anchor_at(m_mode, m_generation == 4, L"Offset4", record, context, states, key);
            double dx = m_x.sample(record, context, states, key, true);
            double dy = m_y.sample(record, context, states, key, true);
            if (anchor.scaling)
            {
                dx *= anchor.sx;
                dy *= anchor.sy;
            }
            const double p = m_percentage.sample(record, context, states, key, false);
            sx = record.x - dx * p;
            sy = record.y - dy * p;
        }
        read_at(record, sx, sy, m_generation >= 2);
    }

protected:
    OffsetEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : AnchoredEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            m_percentage = ValueInput(input(L"Percentage"));
            if (generation <= 2)
            {
                m_x = ValueInput(input(L"OffsetH"));
                m_y = ValueInput(input(L"OffsetV"));
                m_x.point->set_real_ui_range(-1.0, 1.0);
                m_x.apply_default(defaults, 0.6, 1);
                m_y.point->set_real_ui_range(-1.0, 1.0);
                m_y.apply_default(defaults, 0.55, 1);
                m_percentage.apply_default(defaults, 1.0, 1);
                return;
            }
            m_x = ValueInput(input(L"OffsetX"));
            m_y = ValueInput(input(L"OffsetY"));
            m_mode = IntegerInput(input(L"Mode"));
            m_x.apply_default(defaults, 0.6, 1);
            m_y.apply_default(defaults, 0.55, 1);
            m_percentage.apply_default(defaults, 1.0, 1);
            add_xy_anchor_items(m_mode, defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_source;
    // "OffsetH" and "OffsetV" in the first two generations.
    ValueInput m_x;
    ValueInput m_y;
    ValueInput m_percentage;
    IntegerInput m_mode;
    // The first two generations' offsets 2v - 1 of unconnected inputs.
    double m_stored_x = 0.0;
    double m_stored_y = 0.0;
};

class Offset final : public ComponentGeneration<OffsetEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Offset2 final : public ComponentGeneration<OffsetEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Offset3 final : public ComponentGeneration<OffsetEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Offset4 final : public ComponentGeneration<OffsetEngine, 4>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Offset)
PVN_REGISTER_COMPONENT(Offset2)
PVN_REGISTER_COMPONENT(Offset3)
PVN_REGISTER_COMPONENT(Offset4)

} // namespace PVNLib
