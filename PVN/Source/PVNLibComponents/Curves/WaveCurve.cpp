// Wave curves: a sine, rectangle, triangle or bounce wave over the argument, every half period bent by
// "Shape", its period boundaries and extremes jittered by a seeded noise, scaled into Minimum..Maximum.
// The three generations share the engine below: they differ only in which inputs a map may drive
// ("Invert" and "Randomizable" from the second, "Wave" from the third).
#include "PVNLibComponents/Curves/CurveClassSupport.h"

#include "PVNLib/ComponentPerks.h"

#include <utility>

namespace PVNLib
{

namespace
{

constexpr uint32_t WAVE_CHOICE_BASE = 8323072u;  // 127 * 65536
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
    return {n, apply_bias(u, bend)};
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
        return {Zelk::Math::sin(h.u * HALF_PI), h.n + (h.n & 1u) + WAVE_CHOICE_BASE};
    }
    default:
    {
        const HalfPeriod h = locate_half_period(t, seed, f_variance, bend);
        n = h.n;
        return {Zelk::Math::sin(h.u * Zelk::Math::PI - HALF_PI) * 0.5 + 0.5, WAVE_CHOICE_BASE};
    }
    }
}

} // namespace

class WaveCurveEngine : public CurveComponent, public virtual Zelk::Features::NonCopyable
{
public:
    Perks get_own_perks() const override
    {
        Perks perks = Curve::get_own_perks();
        perks[PERK_RANDOMIZABLE] = 1;
        return perks;
    }

    void refresh() override
    {
        m_maximum.update();
        m_minimum.update();
        m_phase.update();
        m_f_variance.update();
        m_a_variance.update();
        m_shape.update();
        m_invert.update();
        m_randomizable.update();
        m_wave.update();
        // An index outside the shapes leaves the previous choice (the sine from construction) in force.
        if (m_wave.constant < WAVE_SHAPES)
            m_wave_choice = m_wave.constant;
        m_frequency_factor = (input_point(*this, L"Frequency").get_real_value() * 100.0) * 2.0;
        m_seed = input_point(*this, L"Variation").get_unsigned_value();
        m_variation = static_cast<uint32_t>(get_last_settings().variation);
    }

    void compute(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                 uint64_t key) override
    {
        // Unconnected flags read nothing and merge nothing, so the older generations' fixed settings fit here.
        const bool invert = m_invert.sample(record, context, states, key);
        const bool randomizable = m_randomizable.sample(record, context, states, key);
        const uint32_t salt = get_checksum_salt();
        double hi = m_maximum.sample(record, context, states, key, false);
        double lo = m_minimum.sample(record, context, states, key, false);
        order_range(record, salt, lo, hi);
        const double phase = m_phase.sample(record, context, states, key, false);
        const double f_variance = m_f_variance.sample(record, context, states, key, false);
        const double a_variance = m_a_variance.sample(record, context, states, key, false);
        const double shape = m_shape.sample(record, context, states, key, false);
        const double offset = ((2.0 * phase) - 1.0) + 0.5;
        const double bend = shape_bias(shape);
        const double t = record.t * m_frequency_factor - offset;
        const uint32_t seed = randomizable ? m_seed ^ m_variation : m_seed;
        const uint32_t index = m_wave.map != nullptr ? m_wave.sample(record, context, states, key) : m_wave_choice;

        uint32_t n = 0;
        auto [y, choice] = wave_shape(index, t, seed, f_variance, bend, n);
        merge_choice(record, salt ^ choice);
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
    WaveCurveEngine(ComponentManager* manager, const ComponentCreateParams& params,
                    const ComponentInterfaceDescription& description)
        : CurveComponent(manager, params, description), m_maximum(input_point(*this, L"Maximum")),
          m_minimum(input_point(*this, L"Minimum")), m_phase(input_point(*this, L"Phase")),
          m_shape(input_point(*this, L"Shape")), m_f_variance(input_point(*this, L"FVariance")),
          m_a_variance(input_point(*this, L"AVariance")), m_invert(input_point(*this, L"Invert")),
          m_randomizable(input_point(*this, L"Randomizable")), m_wave(input_point(*this, L"Wave"))
    {
        construct_curve(*this, [&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_shape.point->set_real_ui_range(-1.0, 1.0);
            m_shape.constant = 0.5;
            m_shape.point->apply_default_real_value(defaults, 0.5);
            m_a_variance.point->apply_default_real_value(defaults, 0.0);
            m_f_variance.point->apply_default_real_value(defaults, 0.0);
            m_phase.point->set_real_ui_range(-1.0, 1.0);
            m_phase.constant = 0.5;
            m_phase.point->apply_default_real_value(defaults, 0.5);
            m_minimum.point->apply_default_real_value(defaults, 0.0);
            m_maximum.constant = 1.0;
            m_maximum.point->apply_default_real_value(defaults, 1.0);
            m_invert.point->apply_default_bool_value(defaults, false);
            m_randomizable.point->apply_default_bool_value(defaults, true);
            for (const wchar_t* item : {L"Sine", L"Rectangle", L"Triangle", L"Bounce"})
                m_wave.point->add_string(item);
            m_wave.point->apply_default_unsigned_value(defaults, 0);
            input_point(*this, L"Frequency").apply_default_real_value(defaults, 0.01);
            input_point(*this, L"Variation").apply_default_unsigned_value(defaults, 1);
        });
    }

    // "Wave" is a setting (flags 0) or samplable (16); so are "Invert" and "Randomizable".
    static ComponentInterfaceDescription describe(uint32_t wave_flags, uint32_t flag_flags)
    {
        ComponentInterfaceDescription description;
        description.add_connection_point(L"Shape", L"Shape", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"AVariance", L"A-Variance", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"FVariance", L"F-Variance", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Phase", L"Phase", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Minimum", L"Minimum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Maximum", L"Maximum", CONNECTION_POINT_GRAYSCALE, 16);
        description.add_connection_point(L"Wave", L"Wave", CONNECTION_POINT_LIST, wave_flags);
        description.add_connection_point(L"Frequency", L"Frequency", CONNECTION_POINT_GRAYSCALE, 0);
        description.add_connection_point(L"Variation", L"Variation", CONNECTION_POINT_UNSIGNED, 0)
            .set_unsigned_range(1, 30000);
        description.add_connection_point(L"Invert", L"Invert", CONNECTION_POINT_BOOL, flag_flags);
        description.add_connection_point(L"Randomizable", L"Randomizable", CONNECTION_POINT_BOOL, flag_flags);
        description.set_default_connection(L"Shape", DEFAULT_MAP);
        return description;
    }

private:
    ValueInput m_maximum;
    ValueInput m_minimum;
    ValueInput m_phase;
    ValueInput m_shape;
    ValueInput m_f_variance;
    ValueInput m_a_variance;
    // (Frequency x 100) x 2.
    double m_frequency_factor = 0.01;
    BoolInput m_invert;
    BoolInput m_randomizable;
    IntegerInput m_wave;
    // The shape of an unconnected "Wave": the last valid index read, the sine until then.
    uint32_t m_wave_choice = 0;
    uint32_t m_seed = 0;
    // The rendering settings' variation of the pass.
    uint32_t m_variation = 0;
};

PVN_CURVE_GENERATION(WaveCurve, WaveCurveEngine, L"WaveCurve", L"Wave 6.002", L"Obsolete", (0, 0))
PVN_CURVE_GENERATION(WaveCurve2, WaveCurveEngine, L"WaveCurve2", L"Wave 6.003", L"Obsolete", (0, 16))
PVN_CURVE_GENERATION(WaveCurve3, WaveCurveEngine, L"WaveCurve3", L"Wave", L"Curves", (16, 16))

} // namespace PVNLib
