// The spectrum: the hue circle at full saturation and brightness along one axis, repeated "Repeat" times per
// unit. The obsolete generation reads Rotate and Repeat once per pass; the current one per sample, so that
// maps may feed them.
#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

template <int Generation>
class SpectrumGeneration final : public MapFrame<SpectrumGeneration<Generation>>
{
    using Frame = MapFrame<SpectrumGeneration<Generation>>;
    static constexpr bool MAPPED = Generation >= 2;

public:
    SpectrumGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_direction.rotate = IntegerInput(this->input(L"Rotate"));
            m_direction.repeat = IntegerInput(this->input(L"Repeat"));
            add_rotate_items(*m_direction.rotate.point);
            m_direction.rotate.apply_default(defaults, 0);
            m_direction.repeat.apply_default(defaults, 1);
        });
    }
    ~SpectrumGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info =
            MAPPED ? ClassInfo(L"Spectrum2", L"Spectrum", L"Gradients", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                   : ClassInfo(L"Spectrum", L"Spectrum 6.003", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t flags = MAPPED ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_gradient_inputs(
            {
                {L"Rotate", L"Rotate", CONNECTION_POINT_LIST, flags},
                {L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, flags},
            },
            nullptr);
    }

    Perks get_own_perks() const override { return gradient_perks(true); }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_direction.update(*this, L"Spectrum");
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t rotate =
            MAPPED ? m_direction.rotate.sample(record, context, states, key) : m_direction.rotate.constant;
        double t = (rotate & 1u) != 0 ? record.y : record.x;
        if (rotate >= 2)
            t = 1.0 - t;
        const double p = Zelk::Math::positive_fraction(t);
        const uint32_t n =
            MAPPED ? m_direction.repeat.sample(record, context, states, key) : m_direction.repeat.constant;
        Utils::hsba_to_rgba(static_cast<double>(n) * 360.0 * p, 1.0, 1.0, 1.0, record.red, record.green, record.blue,
                            record.alpha);
    }

private:
    // The obsolete generation reads the rotation and the count once per pass.
    GradientDirection<MAPPED> m_direction;
};

using Spectrum = SpectrumGeneration<1>;
using Spectrum2 = SpectrumGeneration<2>;

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Spectrum)
PVN_REGISTER_COMPONENT(Spectrum2)
