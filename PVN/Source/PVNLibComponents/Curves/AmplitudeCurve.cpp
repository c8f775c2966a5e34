// Amplitude curves: the "Source" curve's value with its contrast around 0.5 raised by "Amplify", scaled into
// Minimum..Maximum and shifted by "Offset", then clamped to 0..1, or in the current generation wrapped into it
// when "Wrap" is on. Both generations share the engine below.
#include "PVNLibComponents/Curves/CurveClassSupport.h"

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
        constexpr double EXACT_LIMIT = 9007199254740992.0;  // 2^53: below it u - 1 is exact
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

class AmplitudeCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    void refresh() override
    {
        m_source.update();
        m_amplify.update();
        m_minimum.update();
        m_maximum.update();
        m_offset.update();
        if (m_wrap)
            m_wrap->update();
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        const uint32_t salt = get_checksum_salt();
        const double amplify = m_amplify.sample(record, context, states, key, false);
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        order_range(record, salt, lo, hi);
        const double offset = m_offset.sample(record, context, states, key, false);
        double v = m_source.sample_here(record, context, states, key);

        const double g = (1.0 - amplify) * 0.5;
        const double low_edge = 0.5 - g;
        if (v < low_edge)
        {
            v = 0.0;
            merge_choice(record, salt ^ 1u);
        }
        else
        {
            const double high_edge = g + 0.5;
            if (high_edge == low_edge || v > high_edge)
            {
                v = 1.0;
                merge_choice(record, salt ^ 2u);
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
                merge_choice(record, salt ^ 1u);
            }
            else if (u > 1.0)
            {
                u = 1.0;
                merge_choice(record, salt ^ 2u);
            }
        }
        else
        {
            uint32_t counter = 2147483647u;
            u = wrap_unit(u, counter);
            merge_choice(record, salt ^ counter);
        }
        record.value = u;
    }

protected:
    AmplitudeCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                         const ComponentInterfaceDescription& description, bool wraps)
        : CurveComponent(manager, params, description), m_amplify(input_point(*this, L"Amplify")),
          m_maximum(input_point(*this, L"Maximum")), m_minimum(input_point(*this, L"Minimum")),
          m_offset(input_point(*this, L"Offset")), m_source(input_point(*this, L"Source"))
    {
        construct_curve(*this, [&] {
            if (wraps)
                m_wrap.emplace(input_point(*this, L"Wrap"));
            const Serialization::DataItem* defaults = params.get_defaults();
            m_amplify.point->apply_default_real_value(defaults, 0.0);
            m_maximum.constant = 1.0;
            m_maximum.point->apply_default_real_value(defaults, 1.0);
            m_minimum.point->apply_default_real_value(defaults, 0.0);
            m_offset.point->set_real_ui_range(-1.0, 1.0);
            m_offset.constant = 0.5;
            m_offset.point->apply_default_real_value(defaults, 0.5);
            if (m_wrap)
                m_wrap->point->apply_default_bool_value(defaults, false);
        });
    }

    static ComponentInterfaceDescription describe(bool wraps)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Amplify", L"Amplify", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Minimum", L"Minimum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Maximum", L"Maximum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Offset", L"Offset", CONNECTION_POINT_GRAYSCALE, 16);
        if (wraps)
            description.add_connection_point(L"Wrap", L"Wrap", CONNECTION_POINT_BOOL, 16);
        description.add_connection_point(L"Source", L"Source", CONNECTION_POINT_CURVE, 8);
        description.set_default_connection(L"Amplify", DEFAULT_MAP);
        description.set_default_connection(L"Source", DEFAULT_CURVE);
        return description;
    }

private:
    ValueInput m_amplify;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_offset;
    // The current generation's "Wrap"; the first generation always clamps.
    std::optional<BoolInput> m_wrap;
    CurveSourceInput m_source;
};

PVN_CURVE_GENERATION(AmplitudeCurve, AmplitudeCurveEngine, L"AmplitudeCurve", L"Amplitude 6.003", L"Obsolete",
                     (false), false)
PVN_CURVE_GENERATION(AmplitudeCurve2, AmplitudeCurveEngine, L"AmplitudeCurve2", L"Amplitude", L"Curve Ops", (true),
                     true)

} // namespace PVNLib
