/*
 * Computes a brick, pavement or tile pattern one sample at a time. The constructor binds the
 * inputs; on a changed pass prepare sets the perks of the colour input and initialize copies the
 * settings into m_layout. The bond is left to the subclass, which calls update_seamless_counts
 * once it is set. compute_sample hands pattern_at two callbacks, one for the element colour and
 * one for the mortar. pattern_at finds the element under the point, shifts its colour by noise
 * drawn from its identifier and the seed, and composites it over the mortar.
 */
#include "PVNLibComponents/Patterns/PatternEngine.h"
#include "PVNLibComponents/Patterns/PatternKinds.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Imaging/BlendModes.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

using BlendMaths::clamp_unit;

namespace
{

// The cast keeps the bit pattern, so a mix of identifier and seed may use all 32 bits and reach
// the noise as a negative integer.
inline double element_noise(uint32_t v)
{
    return Zelk::Math::integer_noise(static_cast<int32_t>(v));
}

} // namespace

PatternEngine::PatternEngine(ComponentManager* manager, const ComponentCreateParams& params,
                             const ComponentInterfaceDescription& description, bool current)
    : MapEngine(manager, params, description), m_current(current)
{
    construct([&] {
        const Serialization::DataItem* defaults = params.get_defaults();
        ComponentInterface& points = get_interface();
        m_inputs.bind(points, defaults);
        m_hue_range = ValueInput(input(L"HRange"));
        m_lightness_range = ValueInput(input(L"LRange"));
        m_saturation_range = ValueInput(input(L"SRange"));
        m_hue_range.apply_default(defaults, 0.05, 1);
        m_lightness_range.apply_default(defaults, 0.15, 1);
        m_saturation_range.apply_default(defaults, 0.25, 1);
        m_inputs.set_chaos_default(points, defaults);
        ConnectionPoint& fill_mode = input(L"FillMode");
        // In the first generation m_fill_mode stays unbound and the point is read through
        // read_fill_mode, so each use of m_fill_mode has to be guarded by m_current.
        if (m_current)
            m_fill_mode = IntegerInput(fill_mode);
        // An item's position is the mode number that read_element tests: 0 samples at the point, 1
        // at a shifted point, 2 at the cell centre. Reordering the items would change what a
        // chosen index does.
        for (const wchar_t* item : {L"Normal", L"Jumble", L"Solid Fill"})
            fill_mode.add_string(item);
        fill_mode.apply_default_unsigned_value(defaults, 0);
        m_inputs.finish(points, defaults);
    });
}

PatternEngine::~PatternEngine()
{
    prepare_destruction();
}

Perks PatternEngine::get_own_perks() const
{
    Perks perks{};
    perks[PERK_DISCRETE] = 1;
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void PatternEngine::raise_fill_mode(uint32_t mode) const
{
    throw Zelk::StateError(Zelk::Strings::format(L"Unexpected fill mode %u in pattern '%ls'(%ls).", mode,
                                                 get_name().c_str(), Zelk::describe_object(this).c_str()));
}

// prepare uses the result as an index into a table of three, so the range check has to come before
// the return.
uint32_t PatternEngine::read_fill_mode() const
{
    const uint32_t mode = get_interface().get_connection_point(L"FillMode")->get_unsigned_value();
    if (mode > 2)
        raise_fill_mode(mode);
    return mode;
}

void PatternEngine::prepare(Renderer& renderer)
{
    MapEngine::prepare(renderer);
    if (!is_changed())
        return;
    // A filled pattern's colour keys count twice in the sample flow.
    constexpr uint32_t filled = POINT_PERK_FORWARDS_KEYS | POINT_PERK_MIXES_KEY | POINT_PERK_DOUBLE_WEIGHT;
    static const uint32_t perks_by_mode[3] = {POINT_PERK_FORWARDS_KEYS, DEFAULT_POINT_PERKS, filled};
    // In the current generation the mode can differ from point to point, so the perks of mode 2
    // are set whatever the mode turns out to be.
    m_inputs.color.point->set_perks(m_current ? filled : perks_by_mode[read_fill_mode()]);
}

void PatternEngine::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    MapEngine::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    m_inputs.color.update();
    m_inputs.mortar.update();
    m_inputs.mortar_width.update();
    m_inputs.bevel_width.update();
    m_inputs.corners.update();
    m_hue_range.update();
    m_lightness_range.update();
    m_saturation_range.update();
    m_inputs.bevel.update();
    if (m_current)
        m_fill_mode.update();
    m_layout.seed = randomize(input(L"Variation").get_unsigned_value());
    // Checked once here, so that pattern_at can use the stored mode at each point without testing
    // it again.
    if (!m_current)
        m_fixed_fill_mode = read_fill_mode();
    read_repeat_counts(get_interface(), m_layout);
    m_layout.chaos = input(L"Chaos").get_real_value();
    m_layout.seamless = get_last_settings().seamless;
}

// Tests the flag that initialize stores, so it has to run after it; called earlier it would go by
// the flag of the previous pass.
void PatternEngine::update_seamless_counts()
{
    if (m_layout.seamless)
        m_layout.update_periods(get_seamless_region_x(), get_seamless_region_y());
}

void PatternEngine::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t key)
{
    const auto read_element = [&](SampleRecord& at_point, uint32_t mode, const BondCell& cell, double lightness_noise,
                                  double saturation_noise, double(&element)[4]) {
        // The plain colour is loaded first and is the final answer when no map is connected.
        for (int c = 0; c < 4; ++c)
            element[c] = m_inputs.color.color[c];
        if (m_inputs.color.map == nullptr)
            return;
        if (mode == 0)
        {
            // Mode 0 samples straight into the caller's record and overwrites its colour.
            // pattern_at takes the colour from element and reads the mortar into the record later,
            // so nothing needed is lost.
            m_inputs.color.sample(at_point, context, states, key, false);
            element[0] = at_point.red;
            element[1] = at_point.green;
            element[2] = at_point.blue;
            element[3] = at_point.alpha;
            return;
        }
        // The other modes sample at a moved point. A separate record keeps the caller's position
        // intact for the bevel and mortar inputs sampled afterwards.
        SampleRecord at = fresh_sample_record(at_point);
        if (mode == 1)
        {
            // The noise depends on the element and not on the point, so a whole element shows one
            // connected piece of the map. A lightness noise of 0.75 moves the piece by 0.25 in x;
            // 0.5 leaves it in place.
            at.x = at_point.x + lightness_noise - 0.5;
            at.y = at_point.y + saturation_noise - 0.5;
            if (cell.vertical == 1)
            {
                // A quarter turn about the cell centre: a point 0.1 to the right of the centre
                // reads the map at 0.1 less in y. Both differences are taken before either
                // coordinate is overwritten.
                const double dx = at.x - cell.center_x;
                const double dy = at.y - cell.center_y;
                at.x = cell.center_x + dy;
                at.y = cell.center_y - dx;
            }
        }
        else
        {
            at.x = cell.center_x;
            at.y = cell.center_y;
        }
        m_inputs.color.map->sample_cached(at, context, states, input_sample_key(*m_inputs.color.point, key));
        // The map's checksum went into the separate record and has to be merged back, or the
        // caller's record would miss the map's contribution.
        at_point.checksum = merge_sample_checksum(at_point.checksum, at.checksum);
        element[0] = at.red;
        element[1] = at.green;
        element[2] = at.blue;
        element[3] = at.alpha;
    };
    pattern_at(record, context, states, key, read_element,
               [&](SampleRecord& at) { sample_mortar(at, context, states, key); });
}

template <class ReadElement, class ReadMortar>
void PatternEngine::pattern_at(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t key, const ReadElement& read_element, const ReadMortar& read_mortar)
{
    uint32_t mode = m_fixed_fill_mode;
    if (m_current)
    {
        mode = m_fill_mode.sample(record, context, states, key);
        // Without this check a mode above 2 would fall into the last branch of read_element and be
        // drawn as a solid fill.
        if (mode > 2)
            raise_fill_mode(mode);
    }

    BondCell cell;
    // The cell gets its own wrapped copy of the position; record.x and record.y stay as they are,
    // so the inputs are sampled at the unwrapped point.
    cell.x = record.x;
    cell.y = record.y;
    wrap_point(cell.x, cell.y);
    m_layout.locate(cell);

    const double mortar_width = m_inputs.mortar_width.sample(record, context, states, key, false);
    // At full mortar width the sample ends as mortar, with the same choice value 0 as a point
    // whose identifier is 0 after shaping.
    if (mortar_width == 1.0)
    {
        merge_choice(record, 0);
        read_mortar(record);
        return;
    }
    const double bevel_width = m_inputs.bevel_width.sample(record, context, states, key, false);
    const double corners = m_inputs.corners.sample(record, context, states, key, false);
    m_layout.shape(mortar_width, bevel_width, corners, cell);
    merge_choice(record, cell.id);
    if (cell.id == 0)
    {
        read_mortar(record);
        return;
    }

    const uint32_t id = cell.id;
    const uint32_t seed = m_layout.seed;
    const double h = m_hue_range.sample(record, context, states, key, false);
    const double s = m_saturation_range.sample(record, context, states, key, false);
    const double l = m_lightness_range.sample(record, context, states, key, false);
    // Shifting the identifier by 0, 8 and 16 bits gives three different noise arguments:
    // identifier 5 yields 5, 1280 and 327680 before the seed is mixed in.
    const double hue_noise = element_noise(id ^ seed);
    const double lightness_noise = element_noise((id << 8) ^ seed);
    const double saturation_noise = element_noise((id << 16) ^ seed);
    // The shifts are centred on zero, so a noise of 0.5 changes nothing. With a hue range of 0.05,
    // noise 0 gives -9 degrees and noise 1 gives +9.
    const double hue_shift = h * (hue_noise * 360.0 - 180.0);
    const double lightness_shift = (lightness_noise - 0.5) * l;
    const double saturation_shift = (saturation_noise - 0.5) * s;

    double element[4];
    read_element(record, mode, cell, lightness_noise, saturation_noise, element);

    double hue = 0.0;
    double lightness = 0.0;
    double saturation = 0.0;
    Utils::rgb_to_hls(element[0], element[1], element[2], hue, lightness, saturation);
    // Lightness and saturation are clamped after the shift, while the hue is passed on unclamped.
    // Alpha goes through unshifted.
    Utils::hlsa_to_rgba(hue + hue_shift, clamp_unit(lightness + lightness_shift),
                        clamp_unit(saturation + saturation_shift), element[3], element[0], element[1], element[2],
                        element[3]);

    const double t = cell.profile;
    if (t == 1.0)
        merge_choice(record, 1);
    const double g = m_inputs.bevel.sample(record, context, states, key, t);
    // This overwrites the colour in the record, which is why the element's colour is held in its
    // own array.
    read_mortar(record);
    const double mortar[4] = {record.red, record.green, record.blue, record.alpha};
    // With mortar alpha 0.5 and coverage 0.5 the result's alpha is 0.75; an element channel of 1
    // over a mortar channel of 0 then becomes 0.5 / 0.75, about 0.667.
    const double coverage = g * element[3];
    const double alpha = clamp_unit(mortar[3] + coverage * (1.0 - mortar[3]));
    record.alpha = alpha;
    // Leaves before the division by alpha below; the record then keeps the mortar's colour
    // channels.
    if (alpha == 0.0)
        return;
    double* channels[3] = {&record.red, &record.green, &record.blue};
    for (int c = 0; c < 3; ++c)
        *channels[c] = clamp_unit((element[c] * coverage + mortar[c] * mortar[3] * (1.0 - coverage)) / alpha);
}

} // namespace PVNLib
