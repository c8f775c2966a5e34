// The gradient map: a greyscale test pattern of square cells, each holding a sphere cap, a pyramid or a
// product of sines, scaled by an amplitude. The first generation reads its shape once per pass; the second
// per sample, so that a map may choose it.
#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>
#include <type_traits>

namespace PVNLib
{

namespace
{

// The shape value of a cell position (u, w) in 0..1; 0 for an index beyond the list.
double cell_shape(uint32_t function, double u, double w)
{
    switch (function)
    {
    case 0:
    {
        const double d = 0.25 - ((u - 0.5) * (u - 0.5) + (w - 0.5) * (w - 0.5));
        return d > 0.0 ? Zelk::Math::sqrt(d) : 0.0;
    }
    case 1:
        if (u > w)
            return u + w < 1.0 ? 2.0 * w : 2.0 * (1.0 - u);
        return u + w < 1.0 ? 2.0 * u : 2.0 * (1.0 - w);
    case 2:
        return Zelk::Math::sin(6.283185307179586 * u) * Zelk::Math::sin(6.283185307179586 * w) * 0.5 + 0.5;
    default:
        return 0.0;
    }
}

// The members of a generation, in their order: the first keeps the shape index read per pass (-1 until the
// first pass) ahead of the four value inputs, the second its shape list, which a map may drive, after them.
template <bool Mapped>
struct GradientMapMembers;

template <>
struct GradientMapMembers<false>
{
    int32_t m_function = -1;
    ValueInput m_amplitude;
    ValueInput m_frequency;
    ValueInput m_phase_h;
    ValueInput m_phase_v;
};

template <>
struct GradientMapMembers<true>
{
    ValueInput m_amplitude;
    ValueInput m_frequency;
    ValueInput m_phase_h;
    ValueInput m_phase_v;
    IntegerInput m_function;
};

} // namespace

template <int Generation>
class GradientMapGeneration : public MapFrame<GradientMapGeneration<Generation>>,
                              private GradientMapMembers<(Generation >= 2)>
{
    using Frame = MapFrame<GradientMapGeneration<Generation>>;
    static constexpr bool MAPPED = Generation >= 2;
    using Members = GradientMapMembers<MAPPED>;
    using Members::m_amplitude;
    using Members::m_frequency;
    using Members::m_function;
    using Members::m_phase_h;
    using Members::m_phase_v;

public:
    GradientMapGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_amplitude = ValueInput(this->input(L"Amplitude"));
            m_frequency = ValueInput(this->input(L"Frequency"));
            m_phase_h = ValueInput(this->input(L"PhaseH"));
            m_phase_v = ValueInput(this->input(L"PhaseV"));
            if constexpr (MAPPED)
                m_function = IntegerInput(this->input(L"Function"));
            m_phase_v.apply_default(defaults, 0.0);
            m_phase_h.apply_default(defaults, 0.0);
            m_frequency.apply_default(defaults, 0.0);
            m_amplitude.apply_default(defaults, 1.0);
            ConnectionPoint& function = this->input(L"Function");
            for (const wchar_t* item : {L"Sphere", L"Pyramid", L"Sine"})
                function.add_string(item);
            if constexpr (MAPPED)
                m_function.apply_default(defaults, 0);
            else
                function.apply_default_unsigned_value(defaults, 0);
        });
    }
    ~GradientMapGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(MAPPED ? L"GradientMap2" : L"GradientMap", L"Gradient Map", L"Debug",
                                    PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t samplable = CONNECTION_POINT_SAMPLABLE;
        return describe_gradient_inputs(
            {
                {L"Amplitude", L"Amplitude", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"Frequency", L"Frequency", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"PhaseH", L"Phase H", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"PhaseV", L"Phase V", CONNECTION_POINT_GRAYSCALE, samplable},
                {L"Function", L"Function", CONNECTION_POINT_LIST, MAPPED ? samplable : 0u},
            },
            nullptr);
    }

    Perks get_own_perks() const final { return gradient_perks(true); }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_amplitude.update();
        m_frequency.update();
        m_phase_h.update();
        m_phase_v.update();
        if constexpr (MAPPED)
            m_function.update();
        else
        {
            // The index is kept (a sample would give black).
            const uint32_t function = this->input(L"Function").get_unsigned_value();
            m_function = static_cast<int32_t>(function);
            if (function >= 3)
                throw Zelk::StateError(Zelk::Strings::format(L"Unexpected function %u in gradient map '%ls'.", function,
                                                             this->get_name().c_str()));
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        uint32_t function = 0;
        if constexpr (MAPPED)
            function = m_function.sample(record, context, states, key);
        else
            function = static_cast<uint32_t>(m_function);
        const double amplitude = m_amplitude.sample(record, context, states, key, false);
        const double frequency = m_frequency.sample(record, context, states, key, false);
        const double phase_h = m_phase_h.sample(record, context, states, key, false);
        const double phase_v = m_phase_v.sample(record, context, states, key, false);
        const double k = frequency * 100.0 + 1.0;
        const double u = Zelk::Math::positive_fraction(record.x * k - phase_h);
        const double w = Zelk::Math::positive_fraction(k * record.y - phase_v);
        const double value = amplitude * cell_shape(function, u, w);
        record.red = value;
        record.green = value;
        record.blue = value;
        record.alpha = 1.0;
    }
};

class GradientMap final : public GradientMapGeneration<1>
{
public:
    using GradientMapGeneration::GradientMapGeneration;
};

class GradientMap2 final : public GradientMapGeneration<2>
{
public:
    using GradientMapGeneration::GradientMapGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(GradientMap)
PVN_REGISTER_COMPONENT(GradientMap2)
