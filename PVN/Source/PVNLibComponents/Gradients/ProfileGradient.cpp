// The profile gradient: a ramp repeated along x or y, reversed by Rotate, optionally mirrored, shaped by a
// profile curve and blending Color1 into Color2. Four generations stay registered:
//   1: colours read clamped and the result clamped; Rotate, Repeat and Mirror read once per pass;
//   2: colours in high dynamic range, the result unclamped;
//   3: Mirror may be fed by a map;
//   4: Rotate and Repeat may be fed by maps as well.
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

// The index of "Smooth" in the Profile point's presets, after the built-in "Linear".
constexpr uint32_t SMOOTH_PRESET = 1;

} // namespace

// The members of each generation, in declaration order. Generations 1 to 3 keep the rotation and the repeat
// count of the pass; the third generation's mirror flag, and the current generation's rotation, repeat count and
// mirror flag, are inputs that maps may drive.
template <int Generation>
struct ProfileGradientMembers
{
    ColorInput m_color2;
    ColorInput m_color1;
    ValueInput m_offset;
    bool m_reversed = false;
    bool m_horizontal = true;
    uint32_t m_repeat = 1;
    std::conditional_t<(Generation >= 3), BoolInput, bool> m_mirror{};
    ConnectionPoint* m_profile_point = nullptr;
    // The profile taken from the point in initialize, or none (the phase itself is the weight).
    Curve* m_profile_curve = nullptr;
};

template <>
struct ProfileGradientMembers<4>
{
    ColorInput m_color2;
    ColorInput m_color1;
    ValueInput m_offset;
    IntegerInput m_rotate;
    IntegerInput m_repeat;
    BoolInput m_mirror;
    ConnectionPoint* m_profile_point = nullptr;
    Curve* m_profile_curve = nullptr;
};

template <int Generation>
class ProfileGradientGeneration : public MapFrame<ProfileGradientGeneration<Generation>>,
                                  private ProfileGradientMembers<Generation>
{
    using Frame = MapFrame<ProfileGradientGeneration<Generation>>;
    static constexpr bool HDR = Generation >= 2;
    static constexpr bool MAPPED_MIRROR = Generation >= 3;
    static constexpr bool MAPPED_LISTS = Generation >= 4;

public:
    ProfileGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            this->m_color2 = ColorInput(this->input(L"Color2"));
            this->m_color1 = ColorInput(this->input(L"Color1"));
            this->m_offset = ValueInput(this->input(L"Offset"));
            if constexpr (MAPPED_LISTS)
            {
                this->m_rotate = IntegerInput(this->input(L"Rotate"));
                this->m_repeat = IntegerInput(this->input(L"Repeat"));
            }
            else
            {
                this->m_reversed = false;
                this->m_horizontal = true;
                this->m_repeat = 1;
            }
            if constexpr (MAPPED_MIRROR)
                this->m_mirror = BoolInput(this->input(L"Mirror"));
            else
                this->m_mirror = false;
            this->m_profile_point = &this->input(L"Profile");
            this->m_color2.apply_default(defaults, {1.0, 1.0, 1.0, 1.0});
            this->m_color2.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            this->m_color1.apply_default(defaults, {0.0, 0.0, 0.0, 1.0});
            this->m_color1.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            this->m_offset.apply_default(defaults, 0.0);
            this->m_offset.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if constexpr (MAPPED_MIRROR)
                this->m_mirror.apply_default(defaults, false);
            if constexpr (MAPPED_LISTS)
            {
                add_rotate_items(*this->m_rotate.point);
                this->m_rotate.apply_default(defaults, 0);
                this->m_repeat.apply_default(defaults, 1);
            }
            else
            {
                ConnectionPoint& rotate = this->input(L"Rotate");
                add_rotate_items(rotate);
                rotate.apply_default_unsigned_value(defaults, 0);
                this->input(L"Repeat").apply_default_unsigned_value(defaults, this->m_repeat);
            }
            // After the point's built-in "Linear" (index 0); "Smooth" is selected.
            for (const wchar_t* preset : {L"Smooth", L"Reflected Linear", L"Reflected Smooth"})
                this->m_profile_point->add_string(preset);
            this->m_profile_point->apply_default_unsigned_value(defaults, SMOOTH_PRESET);
            if constexpr (!MAPPED_MIRROR)
                this->input(L"Mirror").apply_default_bool_value(defaults, false);
            if (Generation == 1)
                this->m_profile_point->set_perks(POINT_PERK_FORWARDS_KEYS);
        });
    }
    ~ProfileGradientGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = Generation == 4 ? ClassInfo(L"ProfileGradient4", L"Profile Gradient",
                                                                  L"Gradients", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                                                      : ClassInfo(class_name(), display_name(), L"Obsolete",
                                                                  PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t colour = HDR ? CONNECTION_POINT_HDR : 0u;
        const uint32_t lists = MAPPED_LISTS ? CONNECTION_POINT_SAMPLABLE : 0u;
        return describe_gradient_inputs(
            {
                {L"Color1", L"Color 1", CONNECTION_POINT_COLOR, colour},
                {L"Color2", L"Color 2", CONNECTION_POINT_COLOR, colour},
                {L"Offset", L"Offset", CONNECTION_POINT_GRAYSCALE, CONNECTION_POINT_SAMPLABLE},
                {L"Rotate", L"Rotate", CONNECTION_POINT_LIST, lists},
                {L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, lists},
                {L"Profile", L"Profile", CONNECTION_POINT_CURVE, 0},
                {L"Mirror", L"Mirror", CONNECTION_POINT_BOOL, MAPPED_MIRROR ? CONNECTION_POINT_SAMPLABLE : 0u},
            },
            L"Color1", L"Profile");
    }

    bool clamps_output() const final { return HDR; }

    Perks get_own_perks() const final { return gradient_perks(true); }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        this->m_color2.update();
        this->m_color1.update();
        this->m_offset.update();
        // The point's curve (connected, default or preset) when it supplies one or is required, else none.
        this->m_profile_curve = nullptr;
        if (this->m_profile_point->has_samplable_source() ||
            (this->m_profile_point->get_flags() & CONNECTION_POINT_REQUIRED) != 0)
            this->m_profile_curve = this->m_profile_point->get_curve();
        if constexpr (MAPPED_MIRROR)
            this->m_mirror.update();
        if constexpr (MAPPED_LISTS)
        {
            this->m_rotate.update();
            this->m_repeat.update();
        }
        else
        {
            // The older generations check the index before they keep it: a bad one leaves the previous
            // pass's rotation, count and mirror flag in place.
            const uint32_t rotate = this->input(L"Rotate").get_unsigned_value();
            if (rotate >= 4)
                throw_unexpected_rotate(rotate, class_name(), this->get_name());
            this->m_reversed = rotate == 2 || rotate == 3;
            this->m_horizontal = rotate % 2 == 0;
            this->m_repeat = this->input(L"Repeat").get_unsigned_value();
        }
        if constexpr (!MAPPED_MIRROR)
            this->m_mirror = this->input(L"Mirror").get_bool_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        gradient_at(
            record, context, states, key, [&] { return this->m_offset.sample(record, context, states, key, false); },
            [&](const ColorInput& input, double(&colour)[4]) {
                read_color_apart(input, record, context, states, key, HDR, colour);
            });
    }

private:
    // The gradient at the record's point, Offset read through read_offset() and a colour input through
    // read_colour(input, colour).
    template <class ReadOffset, class ReadColour>
    void gradient_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key,
                     const ReadOffset& read_offset, const ReadColour& read_colour)
    {
        uint32_t repeat = 0;
        bool horizontal = true;
        bool reversed = false;
        if constexpr (!MAPPED_LISTS)
        {
            repeat = this->m_repeat;
            horizontal = this->m_horizontal;
            reversed = this->m_reversed;
        }
        else
        {
            repeat = this->m_repeat.sample(record, context, states, key);
            const uint32_t rotate = this->m_rotate.sample(record, context, states, key);
            if (rotate >= 4)
                throw_unexpected_rotate(rotate, class_name(), this->get_name());
            horizontal = (rotate & 1u) == 0;
            reversed = rotate >= 2;
        }
        bool mirror = false;
        if constexpr (MAPPED_MIRROR)
            mirror = this->m_mirror.sample(record, context, states, key);
        else
            mirror = this->m_mirror;
        const double offset = read_offset();
        double p = repetition_phase(static_cast<double>(repeat) * ((horizontal ? record.x : record.y) - offset));
        double high[4];
        read_colour(this->m_color2, high);
        double low[4];
        read_colour(this->m_color1, low);
        record.red = low[0];
        record.green = low[1];
        record.blue = low[2];
        record.alpha = low[3];
        if (reversed)
            p = 1.0 - p;
        if (p < 0.5)
        {
            this->merge_choice(record, 1);
            if (mirror)
                p = 2.0 * p;
        }
        else if (mirror)
            p = 2.0 * (1.0 - p);
        const double w = sample_curve_input(
            record, context, states, curve_input_sample_key(*this->m_profile_point, key), this->m_profile_curve, p);
        blend_colors(record, low, high, w);
        if constexpr (!HDR)
            clamp_color(record);
    }

    static const wchar_t* class_name()
    {
        constexpr const wchar_t* names[] = {L"ProfileGradient", L"ProfileGradient2", L"ProfileGradient3",
                                            L"ProfileGradient4"};
        return names[Generation - 1];
    }
    static const wchar_t* display_name()
    {
        constexpr const wchar_t* names[] = {L"Profile Gradient 1.017", L"Profile Gradient 6.002",
                                            L"Profile Gradient 6.003", L"Profile Gradient"};
        return names[Generation - 1];
    }
};

class ProfileGradient final : public ProfileGradientGeneration<1>
{
public:
    using ProfileGradientGeneration::ProfileGradientGeneration;
};

class ProfileGradient2 final : public ProfileGradientGeneration<2>
{
public:
    using ProfileGradientGeneration::ProfileGradientGeneration;
};

class ProfileGradient3 final : public ProfileGradientGeneration<3>
{
public:
    using ProfileGradientGeneration::ProfileGradientGeneration;
};

class ProfileGradient4 final : public ProfileGradientGeneration<4>
{
public:
    using ProfileGradientGeneration::ProfileGradientGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(ProfileGradient)
PVN_REGISTER_COMPONENT(ProfileGradient2)
PVN_REGISTER_COMPONENT(ProfileGradient3)
PVN_REGISTER_COMPONENT(ProfileGradient4)
