// The map switches: a greyscale Selector spread over the first MaxSource of ten colour sources, taking whole
// sources (rounded, floored or ceiled) or blending the two neighbours ("Continuous"). The current generation
// lets maps drive MaxSource and Mode per point; the older one reads them once per pass.
#include "PVNLibComponents/ComponentFrame.h"

#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <array>

namespace PVNLib
{

// Shared body of both map switch generations. MaxSource (n) stretches the Selector s to a position
// m = s * (n - 1), and Mode turns m into one source or a blend of two. The Selector is sampled per
// point in both; mapped_settings decides whether MaxSource and Mode are sampled too, and what an
// unknown mode does.
template <class T, bool mapped_settings>
class MapSwitchComponent : public MapFrame<T>
{
public:
    static constexpr uint32_t SOURCES = 10;

    // The values are the positions of the Mode captions added in the constructor, and CEIL doubles
    // as the upper limit in compute_sample's check. A new mode needs a caption, a value and a
    // branch there.
    enum Mode : uint32_t
    {
        CONTINUOUS = 0,
        ROUND = 1,
        FLOOR = 2,
        CEIL = 3,
    };

    MapSwitchComponent(ComponentManager* manager, const ComponentCreateParams& params) : MapFrame<T>(manager, params)
    {
        this->construct([&] {
            const Serialization::DataItem* defaults = params.get_defaults();
            for (uint32_t i = 0; i < SOURCES; ++i)
            {
                m_sources[i] = ColorInput(this->input(SOURCE_NAMES[i]));
                m_sources[i].apply_default(defaults, SOURCE_COLORS[i]);
                m_sources[i].point->set_perks(POINT_PERK_FORWARDS_KEYS);
            }
            m_selector = ValueInput(this->input(L"Selector"));
            // With the defaults of ten sources and ROUND this gives m = 1.0 * 9 = 9, so an
            // untouched switch shows Source10.
            m_selector.apply_default(defaults, 1.0);
            m_selector.point->set_perks(POINT_PERK_FORWARDS_KEYS);
            m_max_source = IntegerInput(this->input(L"MaxSource"));
            m_max_source.apply_default(defaults, 10);
            ConnectionPoint& mode = this->input(L"Mode");
            for (const wchar_t* caption : {L"Continuous", L"Discrete: Round", L"Discrete: Floor", L"Discrete: Ceil"})
                mode.add_string(caption);
            m_mode = IntegerInput(mode);
            m_mode.apply_default(defaults, ROUND);
        });
    }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        ComponentInterfaceDescription description;
        for (uint32_t i = 0; i < SOURCES; ++i)
            description.add_connection_point(SOURCE_NAMES[i], SOURCE_CAPTIONS[i], CONNECTION_POINT_COLOR,
                                             CONNECTION_POINT_HDR, 0, 0);
        const uint32_t settings = mapped_settings ? CONNECTION_POINT_SAMPLABLE : 0u;
        description.add_connection_point(L"Selector", L"Selector", CONNECTION_POINT_GRAYSCALE,
                                         CONNECTION_POINT_SAMPLABLE, 0, 0);
        description.add_connection_point(L"MaxSource", L"Max Source", CONNECTION_POINT_UNSIGNED, settings, 0, 0)
            .set_unsigned_range(1, SOURCES);
        description.add_connection_point(L"Mode", L"Mode", CONNECTION_POINT_LIST, settings, 0, 0);
        return description;
    }

    bool clamps_output() const override { return true; }

    void initialize(Renderer& renderer, const typename MapFrame<T>::SampleFlowValues& flow_values) override
    {
        MapFrame<T>::initialize(renderer, flow_values);
        if (!this->is_changed())
            return;
        // All ten are readied, even those past MaxSource, since the choice falls per point and a
        // mapped MaxSource is not known yet.
        for (ColorInput& source : m_sources)
            source.update();
        m_selector.update();
        if constexpr (mapped_settings)
        {
            m_mode.update();
            m_max_source.update();
        }
        else
        {
            m_max_source.value = m_max_source.point->get_unsigned_value();
            m_mode.value = m_mode.point->get_unsigned_value();
        }
    }

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t key) override
    {
        const uint32_t n = mapped_settings ? m_max_source.sample(record, context, states, key) : m_max_source.value;
        // Catches 0 as well as 1, so that n - 1u below cannot wrap around. With one source there
        // is nothing to choose: the Selector and Mode are not sampled and no position is merged
        // into the checksum.
        if (n < 2)
        {
            read_source(0, record, context, states, key);
            return;
        }
        // The Selector lies in [0, 1] (NaN as 0) whatever a map gives, so that every position names a source.
        const double s = clamp_selector(m_selector.sample(record, context, states, key, false));
        const uint32_t mode = mapped_settings ? m_mode.sample(record, context, states, key) : m_mode.value;
        if (mode > CEIL)
        {
            // The older generation fails on an unknown mode; the current one falls back to
            // Source1.
            if constexpr (!mapped_settings)
                throw Zelk::RuntimeError(
                    Zelk::Strings::format(L"Unexpected map switch mode %d.", static_cast<int32_t>(mode)));
            read_source(0, record, context, states, key);
            return;
        }
        // last keeps the index inside the array, while m is scaled by n itself: with n = 12 and s
        // = 1, m is 11 and the index is held at 9.
        const uint32_t last = (n < SOURCES ? n : SOURCES) - 1u;
        const double m = s * static_cast<double>(n - 1u);
        uint32_t e;
        // With n = 3, m is 2s. ROUND gives the middle source the half of the range around s = 0.5
        // and the outer two a quarter each; FLOOR reaches the third source only at s = 1, and CEIL
        // gives the first only at s = 0.
        if (mode == ROUND)
            e = limit(Zelk::Math::round_to_int(m), last);
        else if (mode == FLOOR)
            e = limit(Zelk::Math::floor_to_int(m), last);
        else if (mode == CEIL)
            e = limit(Zelk::Math::ceil_to_int(m), last);
        else
        {
            const uint32_t lo = limit(Zelk::Math::floor_to_int(m), last);
            const uint32_t hi = limit(Zelk::Math::ceil_to_int(m), last);
            if (lo != hi)
            {
                // The upper source is read first and copied out, because the second read replaces
                // the colour. The record then ends on the lower source, from which the blend
                // starts.
                read_source(hi, record, context, states, key);
                const double upper[4] = {record.red, record.green, record.blue, record.alpha};
                read_source(lo, record, context, states, key);
                // t lies strictly between 0 and 1, as m is not whole here. With n = 10 and s =
                // 0.5, m = 4.5, lo = 4, hi = 5 and t = 0.5: the default green Source5 and cyan
                // Source6 give (0, 1, 0.5, 1).
                const double t = m - static_cast<double>(lo);
                record.red += (upper[0] - record.red) * t;
                record.green += (upper[1] - record.green) * t;
                record.blue += (upper[2] - record.blue) * t;
                record.alpha += (upper[3] - record.alpha) * t;
                // Both positions go into one number, 5 * 65536 + 4 = 327684 for that pair. As hi
                // is at least 1 here, it cannot equal a bare position, 0 to 9, merged for a single
                // source.
                record.checksum = merge_sample_checksum(record.checksum, hi * 65536u + lo);
                return;
            }
            // At a whole m, such as s = 0 or s = 1, one source is enough and is read once, as in
            // the discrete modes.
            e = lo;
        }
        read_source(e, record, context, states, key);
        record.checksum = merge_sample_checksum(record.checksum, e);
    }

protected:
    ~MapSwitchComponent() override = default;

private:
    static double clamp_selector(double s) { return BlendMaths::clamp_unit(s); }
    // A source position within 0 to last.
    static uint32_t limit(int32_t e, uint32_t last)
    {
        // Tested before the cast: -1 as unsigned would be 4294967295 and end up at last instead of
        // 0.
        if (e < 0)
            return 0;
        return static_cast<uint32_t>(e) < last ? static_cast<uint32_t>(e) : last;
    }

    // Replaces the record's colour with that of source e, which must be below SOURCES because the
    // array access is unchecked.
    void read_source(uint32_t e, SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                     uint64_t key) const
    {
        m_sources[e].sample(record, context, states, key, true);
    }

    static constexpr const wchar_t* SOURCE_NAMES[SOURCES] = {L"Source1", L"Source2", L"Source3", L"Source4",
                                                             L"Source5", L"Source6", L"Source7", L"Source8",
                                                             L"Source9", L"Source10"};
    static constexpr const wchar_t* SOURCE_CAPTIONS[SOURCES] = {L"Source 1", L"Source 2", L"Source 3", L"Source 4",
                                                                L"Source 5", L"Source 6", L"Source 7", L"Source 8",
                                                                L"Source 9", L"Source 10"};
    static inline const RGBAColor SOURCE_COLORS[SOURCES] = {
        {1.0, 0.066, 0.0, 1.0}, {1.0, 0.753, 0.0, 1.0}, {1.0, 1.0, 0.0, 1.0},   {0.753, 1.0, 0.0, 1.0},
        {0.0, 1.0, 0.0, 1.0},   {0.0, 1.0, 1.0, 1.0},   {0.0, 0.501, 1.0, 1.0}, {0.0, 0.0, 1.0, 1.0},
        {0.501, 0.0, 1.0, 1.0}, {1.0, 0.0, 1.0, 1.0}};

    std::array<ColorInput, SOURCES> m_sources;
    ValueInput m_selector;
    IntegerInput m_mode;
    IntegerInput m_max_source;
};

class MapSwitch2 final : public MapSwitchComponent<MapSwitch2, true>
{
public:
    using MapSwitchComponent::MapSwitchComponent;
    ~MapSwitch2() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"MapSwitch2", L"Map Switch", L"Processing", PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
};

class MapSwitch final : public MapSwitchComponent<MapSwitch, false>
{
public:
    using MapSwitchComponent::MapSwitchComponent;
    ~MapSwitch() override { prepare_destruction(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"MapSwitch", L"Map Switch 6.003", L"Obsolete", PLACEMENT_OTHERS, true,
                                    CLASS_TYPE_MAP);
        return info;
    }
};

} // namespace PVNLib

PVN_REGISTER_COMPONENT(MapSwitch2)
PVN_REGISTER_COMPONENT(MapSwitch)
