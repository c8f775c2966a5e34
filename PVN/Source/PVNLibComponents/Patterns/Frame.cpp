// The frame in its two generations: over the whole output image a margin band, inside it a frame band with
// rounded corners whose colour runs from the outer to the inner frame colour along a bevel curve, and inside
// the band the contents. The current generation reads its colours in high dynamic range and leaves the band's
// channels unclamped (its reads are clamped for plain consumers); the first clamps them.
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Math.h"

#include <algorithm>

namespace PVNLib
{

namespace
{

constexpr double EPSILON = 2.220446049250313e-16;

} // namespace

using BlendMaths::clamp_unit;

class FrameEngine : public MapEngine
{
public:
    static ClassInfo class_info(int generation)
    {
        return generation == 1
                   ? ClassInfo(L"Frame", L"Frame 1.017", L"Obsolete", PLACEMENT_OTHERS, true, CLASS_TYPE_MAP)
                   : ClassInfo(L"Frame2", L"Frame", L"External", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
    }

    static ComponentInterfaceDescription describe(int generation)
    {
        const uint32_t colour = generation == 1 ? 0u : CONNECTION_POINT_HDR;
        ComponentInterfaceDescription description = describe_inputs(
            {
                {L"Contents", L"Contents", CONNECTION_POINT_COLOR, colour},
                {L"InnerFrame", L"Inner Frame", CONNECTION_POINT_COLOR, colour},
                {L"OuterFrame", L"Outer Frame", CONNECTION_POINT_COLOR, colour},
                {L"Margins", L"Margins", CONNECTION_POINT_COLOR, colour},
                {L"FrameWidth", L"Frame Width", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"MarginWidth", L"Margin Width", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Corners", L"Corners", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Proportional", L"Proportional", CONNECTION_POINT_BOOL, 0},
                {L"FixedSize", L"Fixed Size", CONNECTION_POINT_BOOL, 0},
                {L"Bevel", L"Bevel", CONNECTION_POINT_CURVE, 0},
            },
            L"Contents");
        description.set_default_connection(L"Bevel", DEFAULT_CURVE);
        return description;
    }

    Perks get_own_perks() const override
    {
        Perks perks{};
        perks[PERK_SIZABLE] = 1;
        perks[PERK_IMAGE_DEPENDENT] = 1;
        perks[PERK_BASE] = 1;
        return perks;
    }

    bool clamps_output() const override { return m_generation != 1; }
    bool can_generate_bounds(const MapBound&) const override { return true; }
    bool generate_bound() const override { return true; }

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        MapEngine::initialize(renderer, flow_values);
        if (!is_changed())
            return;
        m_margin_width.update();
        m_margins.update();
        m_frame_width.update();
        m_corners.update();
        m_contents.update();
        m_inner_frame.update();
        m_outer_frame.update();
        m_bevel.update();
        const bool fixed = input(L"FixedSize").get_bool_value();
        const bool proportional = input(L"Proportional").get_bool_value();
        const double g = get_sampling_scale();
        const double w = get_output_width();
        const double h = get_output_height();
        const double shorter = std::min(w, h);
        if (proportional && fixed)
            m_unit_u = m_unit_v = 0.5;
        else if (proportional)
            m_unit_u = m_unit_v = g / shorter * 0.5;
        else if (fixed)
        {
            m_unit_u = shorter * 0.5 / w;
            m_unit_v = shorter * 0.5 / h;
        }
        else
        {
            m_unit_u = g * 0.5 / w;
            m_unit_v = g * 0.5 / h;
        }
        m_scale_u = g / w;
        m_scale_v = g / h;
        MapBound bound;
        bound.left = 0.0;
        bound.top = 0.0;
        bound.right = w / g;
        bound.bottom = h / g;
        bound.width = w / g;
        bound.height = h / g;
        bound.first[0] = bound.first[1] = 1;
        bound.second[0] = bound.second[1] = 1;
        set_bound(bound);
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const bool hdr = m_generation != 1;
        frame_at(record, context, states, key,
                 [&](const ColorInput& input, SampleRecord& at) { input.sample(at, context, states, key, hdr); });
    }

protected:
    FrameEngine(ComponentManager* manager, const ComponentCreateParams& params, int generation)
        : MapEngine(manager, params, describe(generation)), m_generation(generation)
    {
        construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_margins = ColorInput(input(L"Margins"));
            m_contents = ColorInput(input(L"Contents"));
            m_outer_frame = ColorInput(input(L"OuterFrame"));
            m_inner_frame = ColorInput(input(L"InnerFrame"));
            m_margin_width = ValueInput(input(L"MarginWidth"));
            m_frame_width = ValueInput(input(L"FrameWidth"));
            m_corners = ValueInput(input(L"Corners"));
            m_bevel = CurveInput(input(L"Bevel"));
            m_outer_frame.apply_default(defaults, {0.5, 0.5, 0.5, 1.0});
            m_outer_frame.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_inner_frame.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_inner_frame.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_contents.apply_default(defaults, {125.0 / 255.0, 160.0 / 255.0, 180.0 / 255.0, 1.0});
            m_contents.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_corners.apply_default(defaults, 0.5, 1);
            m_frame_width.apply_default(defaults, 0.4, 1);
            m_margins.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_margins.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_margin_width.apply_default(defaults, 0.1, 1);
            input(L"Proportional").apply_default_bool_value(defaults, false);
            input(L"FixedSize").apply_default_bool_value(defaults, false);
            for (const wchar_t* preset : {L"Round", L"Contour", L"Bands1", L"Grooves"})
                m_bevel.point->add_string(preset);
            // The first generation selects "Linear"; the current one its first own preset, "Round".
            m_bevel.apply_default(defaults, m_generation == 1 ? 0 : 1);
        });
    }

private:
    // The frame at the record's point, a colour input read into the record through read_colour(input, record).
    template <class ReadColour>
    void frame_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                  const ReadColour& read_colour)
    {
        const bool hdr = m_generation != 1;
        const double u = Zelk::Math::positive_fraction(record.x * m_scale_u);
        const double v = Zelk::Math::positive_fraction(record.y * m_scale_v);
        const double m = m_margin_width.sample(record, context, states, key, false);
        const double mu = m_unit_u * m;
        const double mv = m_unit_v * m;
        if (mu > u || mv > v || u > 1.0 - mu || v > 1.0 - mv)
        {
            paint_margin(record, read_colour);
            return;
        }
        const double fw = m_frame_width.sample(record, context, states, key, false);
        double t = fw * (1.0 - m);
        // A thickness that is not above 0 becomes 2^-52; the current generation keeps a NaN one as it is.
        if (m_generation == 1 ? !(t > 0.0) : t <= 0.0)
            t = EPSILON;
        const double c = m_corners.sample(record, context, states, key, false);
        const double k = (1.0 - m) * c + m;
        const double bu = t * m_unit_u;
        const double bv = t * m_unit_v;
        const double du = std::min(Zelk::Math::abs(u - mu), Zelk::Math::abs((1.0 - mu) - u));
        const double dv = std::min(Zelk::Math::abs(v - mv), Zelk::Math::abs((1.0 - mv) - v));
        double p = std::min(du / bu, dv / bv);
        if (k > 0.0)
        {
            const double gu = m_unit_u * k - mu;
            const double gv = k * m_unit_v - mv;
            const double q = (k - m) / t;
            const double low_u = mu + gu;
            const double high_u = (1.0 - mu) - gu;
            const double low_v = mv + gv;
            const double high_v = (1.0 - mv) - gv;
            const bool in_low_u = mu - EPSILON <= u && u < low_u + EPSILON;
            const bool in_high_u = high_u - EPSILON <= u && u < (1.0 - mu) + EPSILON;
            const bool in_low_v = mv - EPSILON <= v && v < low_v + EPSILON;
            const bool in_high_v = high_v - EPSILON <= v && v < (1.0 - mv) + EPSILON;
            const auto arc = [&](double cu, double cv) {
                return q - Zelk::Math::sqrt(((cu - u) / bu) * ((cu - u) / bu) + ((cv - v) / bv) * ((cv - v) / bv));
            };
            if (in_low_u && in_low_v)
                p = arc(low_u, low_v);
            else if (in_low_u && in_high_v)
                p = arc(low_u, high_v);
            else if (in_high_u && in_low_v)
                p = arc(high_u, low_v);
            else if (in_high_u && in_high_v)
                p = arc(high_u, high_v);
        }
        if (p <= 0.0)
        {
            paint_margin(record, read_colour);
            return;
        }
        if (p >= 1.0)
        {
            read_colour(m_contents, record);
            return;
        }
        const double b = m_bevel.sample(record, context, states, key, p);
        read_colour(m_inner_frame, record);
        const double inner[4] = {record.red, record.green, record.blue, record.alpha};
        read_colour(m_outer_frame, record);
        const double outer[4] = {record.red, record.green, record.blue, record.alpha};
        const double a = b * inner[3];
        const double alpha = clamp_unit((1.0 - outer[3]) * a + outer[3]);
        record.alpha = alpha;
        if (alpha != 0.0)
        {
            double* channels[3] = {&record.red, &record.green, &record.blue};
            for (int i = 0; i < 3; ++i)
            {
                const double value = ((inner[i] - outer[i] * outer[3]) * a + outer[i] * outer[3]) / alpha;
                *channels[i] = hdr ? value : clamp_unit(value);
            }
        }
        merge_choice(record, 2);
    }

    template <class ReadColour>
    void paint_margin(SampleRecord& record, const ReadColour& read_colour) const
    {
        read_colour(m_margins, record);
        merge_choice(record, 1);
    }

    int m_generation;
    double m_scale_u = 1.0;
    double m_scale_v = 1.0;
    double m_unit_u = 0.5;
    double m_unit_v = 0.5;
    ColorInput m_margins;
    ColorInput m_contents;
    ColorInput m_outer_frame;
    ColorInput m_inner_frame;
    ValueInput m_margin_width;
    ValueInput m_frame_width;
    ValueInput m_corners;
    CurveInput m_bevel;
};

class Frame final : public ComponentGeneration<FrameEngine, 1>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

class Frame2 final : public ComponentGeneration<FrameEngine, 2>
{
public:
    using ComponentGeneration::ComponentGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(Frame)
PVN_REGISTER_COMPONENT(Frame2)
