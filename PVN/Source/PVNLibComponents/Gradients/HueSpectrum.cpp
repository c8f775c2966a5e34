// The spectrum: the hue circle at full saturation and brightness along one axis, repeated "Repeat" times per
// unit. The obsolete generation reads Rotate and Repeat once per pass; the current one per sample, so that
// maps may feed them.
#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>
#include <type_traits>

namespace PVNLib
{

template <int Generation>
class SpectrumGeneration : public MapFrame<SpectrumGeneration<Generation>>
{
    using Frame = MapFrame<SpectrumGeneration<Generation>>;
    static constexpr bool MAPPED = Generation >= 2;

public:
    SpectrumGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            if constexpr (MAPPED)
            {
                m_rotate = IntegerInput(this->input(L"Rotate"));
                m_repeat = IntegerInput(this->input(L"Repeat"));
                add_rotate_items(*m_rotate.point);
                m_rotate.apply_default(defaults, 0);
                m_repeat.apply_default(defaults, 1);
            }
            else
            {
                ConnectionPoint& rotate = this->input(L"Rotate");
                ConnectionPoint& repeat = this->input(L"Repeat");
                add_rotate_items(rotate);
                rotate.apply_default_unsigned_value(defaults, 0);
                repeat.apply_default_unsigned_value(defaults, 1);
            }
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

    Perks get_own_perks() const final { return gradient_perks(true); }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        if constexpr (MAPPED)
        {
            m_rotate.update();
            m_repeat.update();
        }
        else
        {
            m_rotate = this->input(L"Rotate").get_unsigned_value();
            if (m_rotate > 3)
                throw_unexpected_rotate(m_rotate, L"Spectrum", this->get_name());
            m_repeat = this->input(L"Repeat").get_unsigned_value();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        uint32_t rotate = 0;
        if constexpr (MAPPED)
            rotate = m_rotate.sample(record, context, states, key);
        else
            rotate = m_rotate;
        double t = (rotate & 1u) != 0 ? record.y : record.x;
        if (rotate >= 2)
            t = 1.0 - t;
        const double p = Zelk::Math::positive_fraction(t);
        uint32_t n = 0;
        if constexpr (MAPPED)
            n = m_repeat.sample(record, context, states, key);
        else
            n = m_repeat;
        Utils::hsba_to_rgba(static_cast<double>(n) * 360.0 * p, 1.0, 1.0, 1.0, record.red, record.green, record.blue,
                            record.alpha);
    }

private:
    // The current generation caches both inputs, which maps may drive; the obsolete one keeps the rotation
    // (all bits set until the first pass) and the count, read once per pass.
    using Member = std::conditional_t<MAPPED, IntegerInput, uint32_t>;
    static Member initial(uint32_t obsolete_value)
    {
        if constexpr (MAPPED)
            return IntegerInput();
        else
            return obsolete_value;
    }

    Member m_rotate = initial(UINT32_MAX);
    Member m_repeat = initial(1);
};

class Spectrum final : public SpectrumGeneration<1>
{
public:
    using SpectrumGeneration::SpectrumGeneration;
};

class Spectrum2 final : public SpectrumGeneration<2>
{
public:
    using SpectrumGeneration::SpectrumGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Spectrum)
PVN_REGISTER_COMPONENT(Spectrum2)
