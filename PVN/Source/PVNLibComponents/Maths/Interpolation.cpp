// Interpolation: Lerp blends two colours by a factor, channel by channel and unclamped (the current
// generation bounds only the alpha to 0..1); Double Lerp interpolates four values bilinearly across the unit
// cell, a greyscale test pattern repeating on the unit grid.
#include "PVNLibComponents/Maths/MathsSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Math.h"

namespace PVNLib
{

namespace
{

// v within 0..1; negative and NaN give 0.
double clamp_unit(double v)
{
    return v >= 0.0 ? (v < 1.0 ? v : 1.0) : 0.0;
}

} // namespace

class LerpEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return generation == 1 ? maths_class_info(L"Lerp", L"Lerp 6.006", true)
                               : maths_class_info(L"Lerp2", L"Lerp", false);
    }

    static ComponentInterfaceDescription describe(int)
    {
        return describe_inputs(
            {colour_input(L"SourceA", L"Source A"), colour_input(L"SourceB", L"Source B"), value_input(L"Factor")},
            L"SourceA");
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_b.update();
        m_factor.update();
        m_a.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        m_b.sample(record, context, states, key, true);
        const double b[4] = {record.red, record.green, record.blue, record.alpha};
        const double f = m_factor.sample(record, context, states, key, false);
        m_a.sample(record, context, states, key, true);
        double* const channels[4] = {&record.red, &record.green, &record.blue, &record.alpha};
        for (int k = 0; k < 4; ++k)
            *channels[k] += (b[k] - *channels[k]) * f;
        if (m_generation >= 2)
            record.alpha = clamp_unit(record.alpha);
    }

protected:
    LerpEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_a = ColorInput(input(L"SourceA"));
            m_b = ColorInput(input(L"SourceB"));
            m_factor = ValueInput(input(L"Factor"));
            m_a.apply_default(defaults, {0, 1, 1, 0.3});
            m_a.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_factor.apply_default(defaults, 0.5, 1);
            m_b.apply_default(defaults, {1, 0, 0, 0.7});
            m_b.point->set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }

private:
    int m_generation;
    ColorInput m_a;
    ColorInput m_b;
    ValueInput m_factor;
};

class Lerp final : public ComponentGeneration<LerpEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Lerp2 final : public ComponentGeneration<LerpEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class DoubleLerp final : public MapFrame<DoubleLerp>
{
public:
    DoubleLerp(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame(manager, params)
    {
        construct([&] {
            for (int k = 0; k < 5; ++k)
            {
                m_points[k] = &input(NAMES[k]);
                m_points[k]->apply_default_real_value(params.get_defaults(), m_values[k]);
            }
        });
    }
    ~DoubleLerp() override { prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = current_class_info(L"DoubleLerp", L"Double Lerp", L"Debug", CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return describe_inputs({value_input(L"Amplitude", 0), value_input(L"V0", 0), value_input(L"V1", 0),
                                value_input(L"V2", 0), value_input(L"V3", 0)});
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_DISCRETE] = 1;
        perks[PERK_SIZABLE] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        for (int k = 0; k < 5; ++k)
            m_values[k] = m_points[k]->get_real_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack*, uint64_t) override
    {
        const double fx = Zelk::Math::positive_fraction(record.x);
        const double fy = Zelk::Math::positive_fraction(record.y);
        const double top = m_values[1] + (m_values[2] - m_values[1]) * fx;
        const double bottom = m_values[3] + (m_values[4] - m_values[3]) * fx;
        const double v = clamp_unit((top + (bottom - top) * fy) * m_values[0]);
        record.red = v;
        record.green = v;
        record.blue = v;
        record.alpha = 1.0;
    }

private:
    static constexpr const wchar_t* NAMES[5] = {L"Amplitude", L"V0", L"V1", L"V2", L"V3"};
    ConnectionPoint* m_points[5] = {};
    // Amplitude, then the values at the cell's corners (0, 0), (1, 0), (0, 1) and (1, 1).
    double m_values[5] = {1.0, 0.0, 1.0, 1.0, 0.0};
};

PVN_REGISTER_COMPONENT(Lerp)
PVN_REGISTER_COMPONENT(Lerp2)

} // namespace PVNLib

PVN_REGISTER_COMPONENT(DoubleLerp)
