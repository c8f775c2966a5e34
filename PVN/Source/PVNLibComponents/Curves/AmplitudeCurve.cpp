// Amplitude curves: the "Source" curve's value with its contrast around 0.5 raised by "Amplify", scaled into
// Minimum..Maximum and shifted by "Offset", then clamped to 0..1, or in the current generation wrapped into it
// when "Wrap" is on. Both generations share the engine below.
#include "PVNLibComponents/Curves/CurveShaping.h"

#include <cmath>
#include <optional>
#include <utility>

namespace PVNLib
{

namespace
{

// n mod 2^32 of a whole number n >= 0 (fmod is exact); 0 for infinity.
uint32_t low_word(double n)
{
    return std::isfinite(n) ? static_cast<uint32_t>(std::fmod(n, 4294967296.0)) : 0u;
}

// Wraps u into 0..1: below 0 it moves up by the least whole n that reaches 0 and the counter goes up by n;
// then above 1 it moves down by the least whole n that reaches 1 and the counter goes down by n. Whole values
// land on 0 from below and on 1 from above. Done at once rather than step by step, so that every double ends:
// -inf lands on 0 and +inf on 1 with the counter unchanged, and a value of 2^53 or more (a whole number) on 1.
// NaN stays NaN. The counter wraps modulo 2^32.
double wrap_unit(double u, uint32_t& counter)
{
    if (u < 0.0)
    {
        const double n = std::ceil(-u);
        u = std::isfinite(n) ? u + n : 0.0;
        counter += low_word(n);
    }
    if (u > 1.0)
    {
        constexpr double EXACT_LIMIT = 9007199254740992.0; // 2^53: below it u - 1 is exact
        if (u < EXACT_LIMIT)
        {
            const double n = std::ceil(u - 1.0);
            u -= n;
            counter -= low_word(n);
        }
        else
        {
            if (std::isfinite(u))
                counter -= low_word(u) - 1u;
            u = 1.0;
        }
    }
    return u;
}

} // namespace

class AmplitudeCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"AmplitudeCurve", L"Amplitude 6.003", CLASS_TYPE_CURVE);
        return current_class_info(L"AmplitudeCurve2", L"Amplitude", L"Curve Ops", CLASS_TYPE_CURVE);
    }

    // The current generation adds "Wrap".
    static ComponentInterfaceDescription describe(int generation)
    {
        ComponentInterfaceDescription description = describe_inputs(
            {value_input(L"Amplify"), value_input(L"Minimum"), value_input(L"Maximum"), value_input(L"Offset")},
            L"Amplify");
        if (generation != 1)
            declare_input(description, bool_input(L"Wrap", true));
        declare_input(description, {L"Source", L"Source", CONNECTION_POINT_CURVE, CONNECTION_POINT_REQUIRED});
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed() || is_incomplete())
            return;
        m_source.update();
        m_amplify.update();
        m_minimum.update();
        m_maximum.update();
        m_offset.update();
        if (m_wrap)
            m_wrap->update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        if (is_incomplete())
        {
            record.value = 0.0;
            return;
        }
        const double amplify = m_amplify.sample(record, context, states, key, false);
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, get_checksum_salt(), lo, hi);
        const double offset = m_offset.sample(record, context, states, key, false);
        double v = m_source.sample_here(record, context, states, key);

        const double g = (1.0 - amplify) * 0.5;
        const double low_edge = 0.5 - g;
        if (v < low_edge)
        {
            v = 0.0;
            merge_choice(record, 1);
        }
        else
        {
            const double high_edge = g + 0.5;
            if (high_edge == low_edge || v > high_edge)
            {
                v = 1.0;
                merge_choice(record, 2);
            }
            else
            {
                v = (v - low_edge) / (high_edge - low_edge);
            }
        }
        double u = (hi - lo) * v + (((2.0 * offset) - 1.0) + lo);

        const bool wrap = m_wrap && m_wrap->sample(record, context, states, key);
        if (!wrap)
        {
            if (u < 0.0)
            {
                u = 0.0;
                merge_choice(record, 1);
            }
            else if (u > 1.0)
            {
                u = 1.0;
                merge_choice(record, 2);
            }
        }
        else
        {
            uint32_t counter = 2147483647u;
            u = wrap_unit(u, counter);
            merge_choice(record, counter);
        }
        record.value = u;
    }

protected:
    AmplitudeCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation))
    {
        construct([&] {
            m_amplify = ValueInput(input(L"Amplify"));
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            m_offset = ValueInput(input(L"Offset"));
            if (generation != 1)
                m_wrap.emplace(input(L"Wrap"));
            m_source = CurveInput(input(L"Source"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_amplify.apply_default(defaults, 0.0);
            m_maximum.apply_default(defaults, 1.0);
            m_minimum.apply_default(defaults, 0.0);
            m_offset.point->set_real_ui_range(-1.0, 1.0);
            m_offset.apply_default(defaults, 0.5);
            if (m_wrap)
                m_wrap->apply_default(defaults, false);
        });
    }

private:
    ValueInput m_amplify;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_offset;
    // The current generation's "Wrap"; the first generation always clamps.
    std::optional<BoolInput> m_wrap;
    CurveInput m_source;
};

class AmplitudeCurve final : public ComponentGeneration<AmplitudeCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class AmplitudeCurve2 final : public ComponentGeneration<AmplitudeCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(AmplitudeCurve)
PVN_REGISTER_COMPONENT(AmplitudeCurve2)

} // namespace PVNLib
