// The free gradient: a parameter t from the sample's position relative to a start and an end point (linear
// projection, radial distance or angle around the start), folded into 0..1 by a continuation rule, shaped by
// a profile curve and blending Color1 into Color2. The obsolete generation reads its three lists once per
// pass (and its perks depend on the Mode); the current one reads them per sample.
#include "PVNLibComponents/Gradients/GradientSupport.h"
#include "PVNLibComponents/XYAnchor.h"

#include "PVNLib/Graph/ComponentPerks.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

namespace
{

constexpr double TWO_PI = 6.283185307179586;
constexpr double SMALLEST_DIRECTION = 2.220446049250313e-16;

} // namespace

template <int Generation>
class FreeGradientGeneration : public MapFrame<FreeGradientGeneration<Generation>>
{
    using Frame = MapFrame<FreeGradientGeneration<Generation>>;
    static constexpr bool MAPPED_LISTS = Generation >= 2;

public:
    FreeGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_color1 = ColorInput(this->input(L"Color1"));
            m_color2 = ColorInput(this->input(L"Color2"));
            m_start_x = ValueInput(this->input(L"StartX"));
            m_start_y = ValueInput(this->input(L"StartY"));
            m_end_x = ValueInput(this->input(L"EndX"));
            m_end_y = ValueInput(this->input(L"EndY"));
            m_mode = IntegerInput(this->input(L"Mode"));
            m_continuation = IntegerInput(this->input(L"Continuation"));
            m_type = IntegerInput(this->input(L"Type"));
            m_profile = CurveInput(this->input(L"Profile"));
            m_color1.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            m_color1.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_color2.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            m_color2.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            for (auto [input, value] :
                 {std::pair{&m_end_y, 0.88}, {&m_end_x, 0.77}, {&m_start_y, 0.33}, {&m_start_x, 0.22}})
            {
                input->apply_default(defaults, value);
                input->point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            for (const wchar_t* item : {L"Linear", L"Radial", L"Angular"})
                m_type.point->add_string(item);
            m_type.apply_default(defaults, 0);
            for (const wchar_t* item : {L"Flat", L"Repeat", L"Mirror", L"Relative Repeat"})
                m_continuation.point->add_string(item);
            m_continuation.apply_default(defaults, 0);
            add_xy_anchor_items(m_mode, defaults);
            for (const wchar_t* preset : {L"Smooth", L"Reflected Linear", L"Reflected Smooth"})
                m_profile.point->add_string(preset);
            m_profile.apply_default(defaults, 0);
        });
    }
    ~FreeGradientGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = MAPPED_LISTS ? ClassInfo(L"FreeGradient2", L"Free Gradient", L"Gradients",
                                                               PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                                                   : ClassInfo(L"FreeGradient", L"Free Gradient 6.003", L"Obsolete",
                                                               PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t point = CONNECTION_POINT_HDR | CONNECTION_POINT_SAMPLABLE;
        const uint32_t lists = MAPPED_LISTS ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_gradient_inputs(
            {
                {L"Color1", L"Color 1", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"Color2", L"Color 2", CONNECTION_POINT_COLOR, CONNECTION_POINT_HDR},
                {L"StartX", L"Start X", CONNECTION_POINT_GRAYSCALE, point},
                {L"StartY", L"Start Y", CONNECTION_POINT_GRAYSCALE, point},
                {L"EndX", L"End X", CONNECTION_POINT_GRAYSCALE, point},
                {L"EndY", L"End Y", CONNECTION_POINT_GRAYSCALE, point},
                {L"Type", L"Type", CONNECTION_POINT_LIST, lists},
                {L"Continuation", L"Continuation", CONNECTION_POINT_LIST, lists},
                {L"Mode", L"XY Anchor", CONNECTION_POINT_LIST, lists},
                {L"Profile", L"Profile", CONNECTION_POINT_CURVE, 0},
            },
            L"Color1", L"Profile");
    }

    bool clamps_output() const final { return true; }

    Perks get_own_perks() const final
    {
        Perks perks = gradient_perks(false);
        perks[PERK_NOT_SEAMLESS] = 1;
        if constexpr (!MAPPED_LISTS)
        {
            const uint32_t mode = m_mode.point->get_unsigned_value();
            if (mode > 2)
                throw_unexpected_mode(mode);
            if (mode != 0)
                perks[PERK_IMAGE_DEPENDENT] = 1;
        }
        return perks;
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_start_x.update();
        m_start_y.update();
        m_end_x.update();
        m_end_y.update();
        m_color2.update();
        m_color1.update();
        output_extent_in_units(*this, m_width, m_height);
        if constexpr (MAPPED_LISTS)
        {
            m_mode.update();
            m_continuation.update();
            m_type.update();
        }
        else
        {
            // Every list is checked before any is kept; a failed pass leaves the component to be read again.
            const uint32_t mode = m_mode.point->get_unsigned_value();
            const uint32_t continuation = m_continuation.point->get_unsigned_value();
            const uint32_t type = m_type.point->get_unsigned_value();
            if (mode > 2 || continuation > 3 || type > 2)
            {
                this->mark_changed();
                if (mode > 2)
                    throw_unexpected_mode(mode);
                if (continuation > 3)
                    throw Zelk::StateError(
                        Zelk::Strings::format(L"Unexpected continuation mode %u in FreeGradient '%ls'.", continuation,
                                              this->get_name().c_str()));
                throw Zelk::StateError(Zelk::Strings::format(L"Unexpected gradient type %u in FreeGradient '%ls'.",
                                                             type, this->get_name().c_str()));
            }
            m_mode.value = mode;
            m_continuation.value = continuation;
            m_type.value = type;
        }
        m_profile.update();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        gradient_at(record, context, states, key, [&](const ColorInput& input, double(&colour)[4]) {
            input.sample(record, context, states, key, true);
            copy_color(record, colour);
        });
    }

private:
    // The gradient at the record's point, a colour input read through read_colour(input, colour), which leaves
    // the colour in the record too.
    template <class ReadColour>
    void gradient_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                     const ReadColour& read_colour)
    {
        uint32_t continuation = m_continuation.value;
        uint32_t type = m_type.value;
        uint32_t mode = m_mode.value;
        if constexpr (MAPPED_LISTS)
        {
            continuation = m_continuation.sample(record, context, states, key);
            type = m_type.sample(record, context, states, key);
            mode = m_mode.sample(record, context, states, key);
        }
        double fx = 1.0;
        double fy = 1.0;
        if (!anchor_factors(mode, fx, fy))
            throw_unexpected_mode(mode);
        const double start_x = m_start_x.sample(record, context, states, key, true);
        const double start_y = m_start_y.sample(record, context, states, key, true);
        const double end_x = m_end_x.sample(record, context, states, key, true);
        const double end_y = m_end_y.sample(record, context, states, key, true);
        const Geometry geometry(mode, fx, fy, start_x, start_y, end_x, end_y);
        double high[4];
        read_colour(m_color2, high);
        double low[4];
        read_colour(m_color1, low);

        const double sx = geometry.sx;
        const double sy = geometry.sy;
        const double dx = geometry.dx;
        const double dy = geometry.dy;
        const double u = record.x - sx;
        const double v = record.y - sy;
        const double length2 = geometry.length2;
        double t = 0.0;
        if (type == 0)
            t = (u * dx + v * dy) / length2;
        else if (type == 1)
            t = Zelk::Math::sqrt((u * u + v * v) / length2);
        else if (type == 2)
        {
            const double a0 = geometry.direction_angle();
            double a1 = Zelk::Math::atan2(v, u);
            if (a1 < 0.0)
                a1 += TWO_PI;
            double d = a0 - a1;
            if (d < 0.0)
                d += TWO_PI;
            t = d / TWO_PI;
            this->merge_choice(record, t < 0.5 ? 0u : 1u);
        }

        using Zelk::Math::positive_fraction;
        switch (continuation)
        {
        case 0:
            this->merge_choice(record, t > 1.0 || t < 0.0 ? 0u : 1u);
            t = t > 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
            break;
        case 1:
            this->merge_choice(record, positive_fraction(t / 2.0) < 0.5 ? 0u : 1u);
            t = positive_fraction(t);
            break;
        case 2:
        {
            const double g = positive_fraction(t / 2.0);
            if (g < 0.5)
                t = 2.0 * g;
            else
            {
                record.checksum = merge_sample_checksum(record.checksum, 1);
                t = 2.0 * (1.0 - g);
            }
            break;
        }
        case 3:
        {
            if (positive_fraction(t / 2.0) >= 0.5)
                record.checksum = merge_sample_checksum(record.checksum, 1);
            const double n = Zelk::Math::floor(t);
            const double r = positive_fraction(t);
            const double p1 = m_profile.sample(record, context, states, key, 1.0);
            const double p0 = m_profile.sample(record, context, states, key, 0.0);
            const double pr = m_profile.sample(record, context, states, key, r);
            blend_colors(record, low, high, pr + n * (p1 - p0));
            return;
        }
        default:
            return;
        }
        blend_colors(record, low, high, m_profile.sample(record, context, states, key, t));
    }

    // The start point and the direction to the end, anchored by the mode (0 none, 1 the smaller side, 2 each
    // side); a direction shorter than 2^-52 becomes (2^-52, 2^-52).
    struct Geometry
    {
        Geometry() = default;
        Geometry(uint32_t mode, double fx, double fy, double start_x, double start_y, double end_x, double end_y)
        {
            if (mode != 0)
            {
                start_x *= fx;
                end_x *= fx;
                start_y *= fy;
                end_y *= fy;
            }
            sx = start_x;
            sy = start_y;
            dx = end_x - start_x;
            dy = end_y - start_y;
            if (dx * dx + dy * dy < SMALLEST_DIRECTION)
                dx = dy = SMALLEST_DIRECTION;
            length2 = dx * dx + dy * dy;
        }

        // The direction's angle in 0..2 pi.
        double direction_angle() const
        {
            const double a = Zelk::Math::atan2(dy, dx);
            return a < 0.0 ? a + TWO_PI : a;
        }

        double sx = 0.0;
        double sy = 0.0;
        double dx = 1.0;
        double dy = 0.0;
        double length2 = 1.0;
    };

    // The anchor factors of a mode; false for an index beyond the list.
    bool anchor_factors(uint32_t mode, double& fx, double& fy) const
    {
        XYAnchor anchor;
        if (!XYAnchor::of_mode(mode, m_width, m_height, anchor))
            return false;
        fx = anchor.sx;
        fy = anchor.sy;
        return true;
    }

    [[noreturn]] void throw_unexpected_mode(uint32_t mode) const
    {
        throw_unexpected_anchor_mode(mode, L"Free Gradient", this->get_name());
    }

    ColorInput m_color1;
    ColorInput m_color2;
    ValueInput m_start_x;
    ValueInput m_start_y;
    ValueInput m_end_x;
    ValueInput m_end_y;
    // The obsolete generation holds the three indices read per pass as constants.
    IntegerInput m_mode;
    IntegerInput m_continuation;
    IntegerInput m_type;
    CurveInput m_profile;
    // The output in sample units: the anchors of "Max Size" and "Image Bounds".
    double m_width = 1.0;
    double m_height = 1.0;
};

class FreeGradient final : public FreeGradientGeneration<1>
{
public:
    using FreeGradientGeneration::FreeGradientGeneration;
};

class FreeGradient2 final : public FreeGradientGeneration<2>
{
public:
    using FreeGradientGeneration::FreeGradientGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(FreeGradient)
PVN_REGISTER_COMPONENT(FreeGradient2)
