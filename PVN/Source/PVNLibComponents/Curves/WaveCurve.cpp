// Wave curves: a sine, rectangle, triangle or bounce wave over the argument, every half period bent by
// "Shape", its period boundaries and extremes jittered by a seeded noise, scaled into Minimum..Maximum.
// The three generations share the engine below: they differ only in which inputs a map may drive
// ("Invert" and "Randomizable" from the second, "Wave" from the third).
#include "PVNLibComponents/Curves/CurveShaping.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include <utility>

namespace PVNLib
{

namespace
{

constexpr uint32_t WAVE_CHOICE_BASE = 8323072u; // 127 * 65536
constexpr uint32_t WAVE_SHAPES = 4;

double wave_noise(uint32_t i)
{
    return Zelk::Math::integer_noise(i);
}

// The jittered half period holding the position t: its number n (wrapping 32-bit arithmetic) and the
// position u in it, mirrored on odd half periods and bent by c.
struct HalfPeriod
{
    uint32_t n;
    double u;
};

HalfPeriod locate_half_period(double t, uint32_t seed, double f_variance, double bend)
{
    // The total conversion gives a defined whole part for NaN and huge t; u is then whatever the formula gives.
    const int32_t whole = Zelk::Math::floor_to_int(t);
    uint32_t n = static_cast<uint32_t>(whole);
    double u = t - static_cast<double>(whole);
    if (!(f_variance == 0.0))
    {
        double b0 = (wave_noise(seed ^ n) - 0.5) * f_variance;
        double b1 = (wave_noise(seed ^ (n + 1u)) - 0.5) * f_variance + 1.0;
        if (u < b0)
        {
            u = u + 1.0;
            b1 = b0 + 1.0;
            b0 = (wave_noise(seed ^ (n - 1u)) - 0.5) * f_variance;
            n = n - 1u;
        }
        else if (u > b1)
        {
            u = u - 1.0;
            b0 = b1 - 1.0;
            b1 = (wave_noise(seed ^ (n + 2u)) - 0.5) * f_variance + 1.0;
            n = n + 1u;
        }
        u = (u - b0) / (b1 - b0);
    }
    if ((n & 1u) != 0)
        u = 1.0 - u;
    return {n, Curves::apply_shape_bias(u, bend)};
}

// The value of wave shape index at position t and its choice number; the index is below WAVE_SHAPES.
std::pair<double, uint32_t> wave_shape(uint32_t index, double t, uint32_t seed, double f_variance, double bend,
                                       uint32_t& n)
{
    switch (index)
    {
    case 1:
    {
        const HalfPeriod h = locate_half_period(t, seed, f_variance, bend);
        n = h.n;
        const bool high = h.u > 0.5;
        const uint32_t j = ((h.n & 1u) == 0) == high ? 2u : 1u;
        return {high ? 1.0 : 0.0, h.n + WAVE_CHOICE_BASE + j};
    }
    case 2:
    {
        const HalfPeriod h = locate_half_period(t, seed, f_variance, bend);
        n = h.n;
        return {h.u, h.n + WAVE_CHOICE_BASE};
    }
    case 3:
    {
        const HalfPeriod h = locate_half_period(t + 0.5, seed, f_variance, bend);
        n = h.n;
        return {Zelk::Math::sin(h.u * Curves::HALF_PI), h.n + (h.n & 1u) + WAVE_CHOICE_BASE};
    }
    default:
    {
        const HalfPeriod h = locate_half_period(t, seed, f_variance, bend);
        n = h.n;
        return {Zelk::Math::sin(h.u * Zelk::Math::PI - Curves::HALF_PI) * 0.5 + 0.5, WAVE_CHOICE_BASE};
    }
    }
}

} // namespace

class WaveCurveEngine : public CurveEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        if (generation == 1)
            return obsolete_class_info(L"WaveCurve", L"Wave 6.002", CLASS_TYPE_CURVE);
        if (generation == 2)
            return obsolete_class_info(L"WaveCurve2", L"Wave 6.003", CLASS_TYPE_CURVE);
        return current_class_info(L"WaveCurve3", L"Wave", L"Curves", CLASS_TYPE_CURVE);
    }

    // "Invert" and "Randomizable" are samplable from the second generation, "Wave" from the third.
    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t wave_flags = generation >= 3 ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_inputs({value_input(L"Shape"),
                                {L"AVariance", L"A-Variance", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                {L"FVariance", L"F-Variance", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                                value_input(L"Phase"),
                                value_input(L"Minimum"),
                                value_input(L"Maximum"),
                                {L"Wave", L"Wave", CONNECTION_POINT_LIST, wave_flags},
                                value_input(L"Frequency", 0),
                                {L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0, 1, 30000},
                                bool_input(L"Invert", generation >= 2),
                                bool_input(L"Randomizable", generation >= 2)},
                               L"Shape");
    }

    Perks get_own_perks() const override
    {
        Perks perks = CurveEngine::get_own_perks();
        perks[PERK_RANDOMIZABLE] = 1;
        return perks;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        CurveEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_maximum.update();
        m_minimum.update();
        m_phase.update();
        m_f_variance.update();
        m_a_variance.update();
        m_shape.update();
        if (m_generation >= 2)
        {
            m_invert.update();
            m_randomizable.update();
        }
        if (m_generation >= 3)
            m_wave.update();
        else
            m_wave_function = input(L"Wave").get_unsigned_value();
        m_frequency_factor = (input(L"Frequency").get_real_value() * 100.0) * 2.0;
        if (m_generation == 1)
            m_invert_flag = input(L"Invert").get_bool_value();
        m_seed = input(L"Variation").get_unsigned_value();
        // The first generation combines the render's variation into the seed once per pass.
        if (m_generation == 1)
            m_seed = randomize(m_seed, input(L"Randomizable").get_bool_value());
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        bool invert = m_invert_flag;
        bool randomizable = false;
        if (m_generation >= 2)
        {
            invert = m_invert.sample(record, context, states, key);
            randomizable = m_randomizable.sample(record, context, states, key);
        }
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        Curves::order_pair(record, get_checksum_salt(), lo, hi);
        const double phase = m_phase.sample(record, context, states, key, false);
        const double f_variance = m_f_variance.sample(record, context, states, key, false);
        const double a_variance = m_a_variance.sample(record, context, states, key, false);
        const double shape = m_shape.sample(record, context, states, key, false);
        const double offset = ((2.0 * phase) - 1.0) + 0.5;
        const double bend = Curves::shape_bias(shape);
        const double t = record.t * m_frequency_factor - offset;
        const uint32_t seed = m_generation >= 2 ? randomize(m_seed, randomizable) : m_seed;
        const uint32_t index = m_generation >= 3 ? m_wave.sample(record, context, states, key) : m_wave_function;

        uint32_t n = 0;
        auto [y, choice] = wave_shape(index, t, seed, f_variance, bend, n);
        merge_choice(record, choice);
        if (!(a_variance == 0.0))
        {
            const uint32_t odd = n & 1u;
            const double p = (wave_noise(seed ^ (n + odd)) * 0.5) * a_variance;
            const double q = (wave_noise(seed ^ (n + 1u - odd)) * 0.5) * a_variance;
            y = y * ((1.0 - p) - q) + p;
        }
        if (invert)
            y = 1.0 - y;
        record.value = lo + (hi - lo) * y;
    }

protected:
    WaveCurveEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : CurveEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            m_maximum = ValueInput(input(L"Maximum"));
            m_minimum = ValueInput(input(L"Minimum"));
            m_phase = ValueInput(input(L"Phase"));
            if (generation >= 2)
            {
                m_invert = BoolInput(input(L"Invert"));
                m_randomizable = BoolInput(input(L"Randomizable"));
            }
            if (generation >= 3)
                m_wave = IntegerInput(input(L"Wave"));
            m_shape = ValueInput(input(L"Shape"));
            m_f_variance = ValueInput(input(L"FVariance"));
            m_a_variance = ValueInput(input(L"AVariance"));
            m_invert_flag = false;
            const Serialization::DataItem* defaults = params.get_defaults();
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.apply_default(defaults, 0.5);
            m_a_variance.apply_default(defaults, 0.0);
            m_f_variance.apply_default(defaults, 0.0);
            m_phase.point->set_real_ui_range(-1.0, 1.0);
            m_phase.apply_default(defaults, 0.5);
            m_minimum.apply_default(defaults, 0.0);
            m_maximum.apply_default(defaults, 1.0);
            if (generation >= 2)
            {
                m_invert.apply_default(defaults, false);
                m_randomizable.apply_default(defaults, true);
            }
            ConnectionPoint& wave = input(L"Wave");
            for (const wchar_t* item : {L"Sine", L"Rectangle", L"Triangle", L"Bounce"})
                wave.add_string(item);
            if (generation >= 3)
                m_wave.apply_default(defaults, 0);
            else
                wave.apply_default_unsigned_value(defaults, 0);
            input(L"Frequency").apply_default_real_value(defaults, 0.01);
            if (generation == 1)
                input(L"Invert").apply_default_bool_value(defaults, false);
            input(L"Variation").apply_default_unsigned_value(defaults, 1);
            if (generation == 1)
                input(L"Randomizable").apply_default_bool_value(defaults, true);
        });
    }

private:
    const int m_generation;
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_phase;
    ValueInput m_shape;
    ValueInput m_f_variance;
    ValueInput m_a_variance;
    // (Frequency x 100) x 2.
    double m_frequency_factor = 0.01;
    // The first generation's Invert, read by initialize.
    bool m_invert_flag = false;
    // From the second generation: Invert and Randomizable, read per point.
    BoolInput m_invert;
    BoolInput m_randomizable;
    // The first two generations' wave, chosen by initialize from the "Wave" index.
    uint32_t m_wave_function = 0;
    // The third generation's "Wave", read per point.
    IntegerInput m_wave;
    uint32_t m_seed = 0;
};

class WaveCurve final : public ComponentGeneration<WaveCurveEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class WaveCurve2 final : public ComponentGeneration<WaveCurveEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class WaveCurve3 final : public ComponentGeneration<WaveCurveEngine, 3>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

PVN_REGISTER_COMPONENT(WaveCurve)
PVN_REGISTER_COMPONENT(WaveCurve2)
PVN_REGISTER_COMPONENT(WaveCurve3)

} // namespace PVNLib
