// The lookups: the Source read at the point (X, Y) that "Lookup X" and "Lookup Y" give, measured in the frame
// of the "XY Anchor"; maps on the two inputs remap the Source freely, constants pick one colour for the whole
// output. The first generation reads its anchor once per pass, the second per point.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

namespace PVNLib
{

class LookupEngine : public AnchoredEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return generation == 1 ? obsolete_class_info(L"Lookup", L"Lookup 6.003", CLASS_TYPE_MAP)
                               : current_class_info(L"Lookup2", L"Lookup", L"Transform", CLASS_TYPE_MAP);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t hdr = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_REQUIRED | CONNECTION_POINT_HDR},
             {L"LookupX", L"Lookup X", CONNECTION_POINT_GRAYSCALE, hdr},
             {L"LookupY", L"Lookup Y", CONNECTION_POINT_GRAYSCALE, hdr},
             {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, generation == 2 ? CONNECTION_POINT_SAMPLABLE : 0u}},
            L"Source");
    }

    Perks get_own_perks() const override { return geometry_perks(false); }
    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_source.update();
        m_x.update();
        m_y.update();
        refresh_anchor(m_mode, m_generation == 2, L"Remap XY");
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const XYAnchor anchor = anchor_at(m_mode, m_generation == 2, L"Remap XY", record, context, states, key);
        double x = m_x.sample(record, context, states, key, true);
        double y = m_y.sample(record, context, states, key, true);
        if (anchor.scaling)
        {
            x *= anchor.sx;
            y *= anchor.sy;
        }
        sample_source_at(m_source, record, x, y, context, states, key, true);
    }

protected:
    LookupEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : AnchoredEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_source = ColorInput(input(L"Source"));
            m_x = ValueInput(input(L"LookupX"));
            m_y = ValueInput(input(L"LookupY"));
            m_mode = IntegerInput(input(L"Mode"));
            m_x.apply_default(defaults, 0.33, 1);
            m_y.apply_default(defaults, 0.77, 1);
            add_xy_anchor_items(m_mode, defaults);
        });
    }

private:
    int m_generation;
    ColorInput m_source;
    ValueInput m_x;
    ValueInput m_y;
    IntegerInput m_mode;
};

class LookupXY final : public ComponentGeneration<LookupEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class LookupXY2 final : public ComponentGeneration<LookupEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(LookupXY)
PVN_REGISTER_COMPONENT(LookupXY2)

} // namespace PVNLib
