// The rotations: the Source turned by "Rotation" turns (times "Percentage") about an origin measured in the
// frame of the "XY Anchor". The output point is turned back by the angle to find the Source point, so the
// picture turns forward. The first generation reads its anchor once per pass, the second per point.
#include "PVNLibComponents/Geometry/GeometryFrame.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

class RotateEngine : public OriginTransformEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return generation == 1 ? obsolete_class_info(L"Rotate", L"Rotate 6.003", CLASS_TYPE_MAP)
                               : current_class_info(L"Rotate2", L"Rotate", L"Transform", CLASS_TYPE_MAP);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        return describe_origin_transform({value_input(L"Rotation", CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE)},
                                         generation);
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_rotation.update();
        update_origin_inputs();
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
        const XYAnchor anchor = origin_anchor_at(L"Rotate2", record, context, states, key);
        const double r = m_rotation.sample(record, context, states, key, true);
        const double p = m_percentage.sample(record, context, states, key, false);
        double ox = 0.0;
        double oy = 0.0;
        origin_at(anchor, record, context, states, key, ox, oy);
        const double dx = record.x - ox;
        const double dy = record.y - oy;
        const double theta = (r * Zelk::Math::TWO_PI) * p;
        double s = 0.0;
        double c = 1.0;
        Zelk::Math::sin_cos(theta, s, c);
        read_at(record, c * dx + s * dy + ox, c * dy - s * dx + oy, true);
    }

protected:
    RotateEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : OriginTransformEngine(manager, params, describe(generation), generation, L"Rotate")
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            take_origin_inputs(defaults);
            m_rotation = ValueInput(input(L"Rotation"));
            m_rotation.apply_default(defaults, 0.11, 1);
            add_xy_anchor_items(m_mode, defaults);
        });
    }

private:
    ValueInput m_rotation;
};

class Rotate final : public ComponentGeneration<RotateEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Rotate2 final : public ComponentGeneration<RotateEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(Rotate)
PVN_REGISTER_COMPONENT(Rotate2)

} // namespace PVNLib
