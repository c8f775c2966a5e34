// The elevation gradient: colours a height by reading the connected gradient along x at the height's position
// within its repetition. Six generations stay registered; each changed one or two rules:
//   1: clamped reads of height and gradient, no band in the checksum, Flip and Repeat read per pass;
//   2: the gradient read in high dynamic range;
//   3: the height read in high dynamic range, its band in the checksum, and a whole height starts the
//      gradient again (position 0) instead of ending it;
//   4: a whole height ends the gradient again (position 1);
//   5: Flip may be fed by a map;
//   6: Repeat may be fed by a map.
#include "PVNLibComponents/Gradients/GradientSupport.h"

#include "PVNLib/Graph/ComponentPerks.h"

namespace PVNLib
{

template <int Generation>
class ElevationGradientGeneration : public MapFrame<ElevationGradientGeneration<Generation>>
{
    using Frame = MapFrame<ElevationGradientGeneration<Generation>>;
    static constexpr bool HDR_GRADIENT = Generation >= 2;
    static constexpr bool HDR_ELEVATION = Generation >= 3;
    static constexpr bool BAND_CHECKSUM = Generation >= 3;
    static constexpr bool END_OF_BAND = Generation != 3;
    static constexpr bool MAPPED_FLIP = Generation >= 5;
    static constexpr bool MAPPED_REPEAT = Generation >= 6;

public:
    ElevationGradientGeneration(ComponentManager* manager, const ComponentCreateParams& params) : Frame(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            m_elevation = ColorInput(this->input(L"Elevation"));
            m_gradient = ColorInput(this->input(L"Gradient"));
            m_flip = BoolInput(this->input(L"Flip"));
            m_repeat = IntegerInput(this->input(L"Repeat"));
            // The height is read with the caller's key unchanged. The generations block the gradient's change
            // propagation at different points of the defaults: before them up to 6.002, between the flag and
            // the count in 6.003, after them since.
            m_elevation.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            if constexpr (Generation <= 4)
                m_gradient.point->set_propagation_blocked();
            m_flip.apply_default(defaults, false);
            if constexpr (Generation == 5)
                m_gradient.point->set_propagation_blocked();
            m_repeat.apply_default(defaults, 1);
            if constexpr (Generation == 6)
                m_gradient.point->set_propagation_blocked();
        });
    }
    ~ElevationGradientGeneration() override { this->prepare_destruction(); }

    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info = Generation == 6 ? ClassInfo(L"ElevationGradient6", L"Elevation Gradient",
                                                                  L"Gradients", PLACEMENT_MAPS, true, CLASS_TYPE_MAP)
                                                      : ClassInfo(class_name(), display_name(), L"Obsolete",
                                                                  PLACEMENT_OTHERS, true, CLASS_TYPE_MAP);
        return info;
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        const uint32_t required = CONNECTION_POINT_REQUIRED;
        return describe_gradient_inputs(
            {
                {L"Elevation", L"Elevation", CONNECTION_POINT_GRAYSCALE,
                 required | CONNECTION_POINT_SAMPLABLE | (HDR_ELEVATION ? CONNECTION_POINT_HDR : 0u)},
                {L"Gradient", L"Gradient", CONNECTION_POINT_COLOR,
                 required | (HDR_GRADIENT ? CONNECTION_POINT_HDR : 0u)},
                {L"Flip", L"Flip", CONNECTION_POINT_BOOL, MAPPED_FLIP ? CONNECTION_POINT_SAMPLABLE : 0u},
                {L"Repeat", L"Repeat", CONNECTION_POINT_UNSIGNED, MAPPED_REPEAT ? CONNECTION_POINT_SAMPLABLE : 0u},
            },
            L"Elevation");
    }

    bool clamps_output() const final { return Generation >= 2; }

    Perks get_own_perks() const final { return gradient_perks(false); }

    // As the base, except that a discrete gradient does not make the heights it colours discrete.
    Perks collect_perks(PerksMemo& memo) const final
    {
        Perks perks = get_own_perks();
        for (const ConnectionPoint* point : this->get_interface())
        {
            if (!point->has_connected_component())
                continue;
            const Perks& source = point->get_connected_component_perks(memo);
            const bool gradient = point == m_gradient.point;
            for (size_t i = 0; i < PERKS_COUNT; ++i)
                if (perks[i] == 0 && !(gradient && i == PERK_DISCRETE))
                    perks[i] = source[i];
        }
        return perks;
    }

    void initialize(Renderer& renderer, const Map::SampleFlowValues& flow_values) final
    {
        Map::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        m_elevation.update();
        m_gradient.update();
        if constexpr (MAPPED_FLIP)
            m_flip.update();
        m_is_gradient_connected = m_gradient.point->is_connected();
        if constexpr (!MAPPED_FLIP)
            m_flip.constant = m_flip.point->get_bool_value();
        if constexpr (MAPPED_REPEAT)
            m_repeat.update();
        else
            m_repeat.value = m_repeat.point->get_unsigned_value();
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key) final
    {
        const uint32_t n = MAPPED_REPEAT ? m_repeat.sample(record, context, states, key) : m_repeat.value;
        const bool flip = MAPPED_FLIP ? m_flip.sample(record, context, states, key) : m_flip.constant;
        m_elevation.sample(record, context, states, key, HDR_ELEVATION);
        const double h = static_cast<double>(n) * gray_value(record);
        if constexpr (BAND_CHECKSUM)
        {
            // The band's low word; a NaN height is band 0 and huge ones saturate.
            const int64_t band = Zelk::Math::to_int64_saturated(Zelk::Math::floor(h));
            this->merge_choice(record, static_cast<uint32_t>(static_cast<uint64_t>(band)));
        }
        double t = Zelk::Math::positive_fraction(h);
        // A whole height of at least one band either way ends its band rather than starting the next.
        if (END_OF_BAND && t == 0.0 && (h >= 1.0 || h <= -1.0))
            t = 1.0;
        if (flip)
            t = 1.0 - t;
        if (m_gradient.map == nullptr)
        {
            m_gradient.sample(record, context, states, key, HDR_GRADIENT);
            return;
        }
        SampleRecord at = record;
        at.x = t;
        if (m_is_gradient_connected)
            at.y = 0.0;
        double color[4];
        read_color_apart(m_gradient, at, context, states, key, HDR_GRADIENT, color);
        record.checksum = at.checksum;
        record.red = color[0];
        record.green = color[1];
        record.blue = color[2];
        record.alpha = color[3];
    }

private:
    static const wchar_t* class_name()
    {
        constexpr const wchar_t* names[] = {L"ElevationGradient", L"ElevationGradient2", L"ElevationGradient3",
                                            L"ElevationGradient4", L"ElevationGradient5"};
        return names[Generation - 1];
    }
    static const wchar_t* display_name()
    {
        constexpr const wchar_t* names[] = {L"Elevation Gradient 1.017", L"Elevation Gradient 2.001",
                                            L"Elevation Gradient 3.004", L"Elevation Gradient 6.002",
                                            L"Elevation Gradient 6.003"};
        return names[Generation - 1];
    }

    ColorInput m_elevation;
    ColorInput m_gradient;
    // Generations 1 to 4 hold the flag, 1 to 5 the count, as constants read per pass.
    BoolInput m_flip;
    IntegerInput m_repeat;
    bool m_is_gradient_connected = false;
};

class ElevationGradient final : public ElevationGradientGeneration<1>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

class ElevationGradient2 final : public ElevationGradientGeneration<2>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

class ElevationGradient3 final : public ElevationGradientGeneration<3>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

class ElevationGradient4 final : public ElevationGradientGeneration<4>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

class ElevationGradient5 final : public ElevationGradientGeneration<5>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

class ElevationGradient6 final : public ElevationGradientGeneration<6>
{
public:
    using ElevationGradientGeneration::ElevationGradientGeneration;
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(ElevationGradient)
PVN_REGISTER_COMPONENT(ElevationGradient2)
PVN_REGISTER_COMPONENT(ElevationGradient3)
PVN_REGISTER_COMPONENT(ElevationGradient4)
PVN_REGISTER_COMPONENT(ElevationGradient5)
PVN_REGISTER_COMPONENT(ElevationGradient6)
