// The directional derivative of a source along an angle (in turns), channel by channel: a central difference
// over a step tied to the output resolution, from two exact samples of the source taken past its cache. The
// alpha is the mean of the two samples'. Nothing is clamped.
#include "PVNLibComponents/Maths/MathsSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

class Derivative final : public MapFrame<Derivative>
{
public:
    Derivative(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            m_angle = ValueInput(input(L"Angle"));
            m_source_point = &input(L"Source");
            m_source_point->set_perks(POINT_PERK_OWN_KEY);
            m_angle.apply_default(params.get_defaults(), 0.625);
        });
        m_angle.point->set_perks(POINT_PERK_FORWARDS_KEYS);
    }
    ~Derivative() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"Derivative", L"Derivative", L"RGB Math", CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs(
            {{L"Source", L"Source", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR | CONNECTION_POINT_REQUIRED},
             value_input(L"Angle", CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE)},
            L"Source");
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_SIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_angle.update();
        m_source = m_source_point->get_map();
        m_step = 0.0005 / static_cast<double>(std::min(get_output_width(), get_output_height()));
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const double turns = m_angle.sample(record, context, states, key, true);
        double sine = 0.0;
        double cosine = 0.0;
        Zelk::Math::sin_cos(turns * Zelk::Math::TWO_PI, sine, cosine);
        const double dx = m_step * cosine;
        const double dy = m_step * sine;
        // The probes are sampled under the source point's own identity, not the caller's key.
        const uint64_t probe_key = reinterpret_cast<uintptr_t>(m_source_point);
        SampleRecord first = fresh_sample_record(record);
        first.x -= dx;
        first.y -= dy;
        m_source->compute_sample(first, context, states, probe_key);
        SampleRecord second = fresh_sample_record(record);
        second.x += dx;
        second.y += dy;
        m_source->compute_sample(second, context, states, probe_key);
        record.checksum = merge_sample_checksum(record.checksum, first.checksum);
        record.checksum = merge_sample_checksum(record.checksum, second.checksum);
        record.red = (second.red - first.red) * 0.5 / m_step;
        record.green = (second.green - first.green) * 0.5 / m_step;
        record.blue = (second.blue - first.blue) * 0.5 / m_step;
        record.alpha = (second.alpha + first.alpha) * 0.5;
    }

private:
    Map* m_source = nullptr;
    ConnectionPoint* m_source_point = nullptr;
    ValueInput m_angle;
    // The probes' distance from the point: 0.0005 divided by the output's smaller side in pixels (infinite for
    // an empty output).
    double m_step = 0.0;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Derivative)
