/*
 * Turns the noise inputs shared by the maps into engine parameters and sums weighted octaves at a
 * sample point. On a changed pass, initialize settles the scale, stretch, octave count, seed and
 * seamless region that the sums rely on later. The sums wrap a copy of the point, evaluate the
 * active octaves of a table supplied by the caller, weight them and map the total to a nominal
 * range. The free functions convert single settings, describe inputs and composite colours;
 * BasicNoiseCurve uses the same scale, stretch and seed conversions.
 */
#include "PVNLibComponents/Noises/BasicNoise.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"

namespace PVNLib
{

// The octave count check names the place its report has always named, so that reports stay comparable.
constexpr const char* OCTAVES_CHECK_SOURCE = "PVN/Source/PVNLibComponents/BasicNoise";
constexpr unsigned OCTAVES_CHECK_LINE = 93;

namespace
{

// Maps an axis octave sum S * normaliser, nominally within +-1.731628995, to -1..1.
constexpr double SUM_OFFSET = 1.731628995;
// The reciprocal of SUM_OFFSET: a normalised sum of 1.731628995 ends at 2 - 1 = 1, a sum of 0 at 1
// - 1 = 0 and the negative bound at -1.
constexpr double AXIS_SCALE = 0.5774909076294371;
constexpr double SMALLEST_STRETCH = 2.220446049250313e-16;

} // namespace

BasicNoise::BasicNoise(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description)
    : Map(manager, params, description)
{
}

BasicNoise::~BasicNoise()
{
    // A derived destructor that makes the same call has already run, so the call has to bear
    // repetition. Virtual calls made from here reach this class's overrides, not the derived ones.
    prepare_destruction();
}

void BasicNoise::release()
{
    // The wrappers refer to connection points, so they go before the base releases. Afterwards
    // shape_octave returns its value unchanged and roughness_constant gives 0.
    m_roughness_input.reset();
    m_octave_curve_input.reset();
    Map::release();
}

Perks BasicNoise::get_own_perks() const
{
    Perks perks{};
    perks[PERK_SIZABLE] = 1;
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void BasicNoise::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Map::initialize(renderer, flow_values);
    // An unchanged pass keeps the parameters of the last changed one, so nothing that must be
    // renewed on every pass may be set below this line.
    if (!is_changed())
        return;
    if (const ConnectionPoint* scale = find_input(L"Scale"))
        m_scale = noise_scale(scale->get_real_value());
    if (const ConnectionPoint* stretch = find_input(L"Stretch"))
    {
        // At Stretch 1 the conversion yields about 0; the floor keeps the x frequency above zero.
        // A NaN fails the comparison and takes the floor too.
        const double r = noise_stretch(stretch->get_real_value());
        m_stretch = r > SMALLEST_STRETCH ? r : SMALLEST_STRETCH;
    }
    m_frequency_x = m_stretch * m_scale;
    m_frequency_y = m_scale;
    const ConnectionPoint* details = find_input(L"Details");
    // Without a Details input set_details still runs, on the engine's current m_details divided by
    // ten.
    set_details(details != nullptr ? details->get_real_value() : m_details / 10.0);
    if (!(m_octaves_count <= OCTAVES_COUNT))
        Zelk::Helpers::raise_check_failed("m_octaves_count <= OCTAVES_COUNT", L"invalid octaves count", "initialize",
                                          OCTAVES_CHECK_SOURCE, OCTAVES_CHECK_LINE);
    if (ConnectionPoint* roughness = find_input(L"Roughness"))
    {
        // Built anew on each changed pass, so nothing read from an earlier state of the input
        // remains.
        m_roughness_input.emplace(*roughness);
        roughness->set_perks(POINT_PERK_FORWARDS_KEYS);
        m_roughness_input->update();
    }
    m_seed = noise_seed(get_interface(), get_last_settings().variation, m_seed);
    m_seamless = get_last_settings().seamless;
    m_seamless_width = get_seamless_region_x();
    m_seamless_height = get_seamless_region_y();
    // A class may leave this input out: shape_octave then passes octave values through.
    if (ConnectionPoint* curve = find_input(L"OctaveCurve"))
    {
        m_octave_curve_input.emplace(*curve);
        m_octave_curve_input->update();
    }
}

double BasicNoise::sum_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t key, const GradientOctaveTable& table, uint32_t first) const
{
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
    {
        // The curve shapes the raw value before the weight is applied, because its argument is
        // derived from the range -1..1. With first = 3 and three active octaves the lattice
        // offsets are 3, 4 and 5.
        const double v = seamless_gradient_noise(table.octaves[i], first + i, x, y);
        sum += shape_octave(record, context, states, key, v) * table.octaves[i].weight;
    }
    return unit_octave_sum(sum, table.normaliser);
}

double BasicNoise::sum_axis_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                    uint64_t key, const GradientOctaveTable& table, bool along_x, uint32_t first) const
{
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
    {
        const double v = along_x ? seamless_gradient_noise_x(table.octaves[i], first + i, x)
                                 : seamless_gradient_noise_y(table.octaves[i], first + i, y);
        sum += shape_octave(record, context, states, key, v) * table.octaves[i].weight;
    }
    return (sum * table.normaliser + SUM_OFFSET) * AXIS_SCALE - 1.0;
}

// The record can be const here: no curve is sampled, so no checksum is merged into it.
double BasicNoise::sum_plain_octaves(const SampleRecord& record, const GradientOctaveTable& table,
                                     uint32_t offset) const
{
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
        sum += seamless_gradient_noise(table.octaves[i], offset, x, y) * table.octaves[i].weight;
    return unit_octave_sum(sum, table.normaliser);
}

double BasicNoise::sum_cellular_octaves(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                        uint64_t key, CellularOctaveTable& table) const
{
    double x = record.x;
    double y = record.y;
    wrap_point(x, y);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.active_count; ++i)
    {
        const distance_array_item r = evaluate_cellular(table.octaves[i], m_seamless, x, y);
        const double w = shape_octave(record, context, states, key, r.distance) * table.octaves[i].weight;
        double qx = r.x;
        double qy = r.y;
        // Wrapped before hashing and storing, so points that wrap to the same place give the same
        // hash and the same colour lookup.
        wrap_point(qx, qy);
        // The feature point decides the sample: its hash (wrapping 32-bit products) joins the checksum.
        const uint32_t h = (static_cast<uint32_t>(Zelk::Math::floor_to_int(qx * 1000.0)) * 702395077u) ^
                           (static_cast<uint32_t>(Zelk::Math::floor_to_int(qy * 1000.0)) * 915488749u) ^
                           get_checksum_salt();
        // Coordinates count in whole thousandths: 0.2500 and 0.2504 both become 250 and hash
        // alike.
        record.checksum = merge_sample_checksum(record.checksum, h);
        sum += w;
        // The solid-fill mode of the cellular maps reads its colours at these points. Entries from
        // active_count on are left as they were.
        table.feature_points[i][0] = qx;
        table.feature_points[i][1] = qy;
    }
    return unit_octave_sum(sum, table.normaliser);
}

double noise_scale(double setting)
{
    // The curve is exponential: setting 0 gives e = 1 and 300, setting 3 gives e = -1 and 0.2, and
    // the middle, 1.5, gives e = 0 and 0.9 / 9.9 * 299.8 + 0.2, about 27.45.
    const double s = setting * 100.0;
    const double t = s / -300.0 + 1.0;
    const double e = 2.0 * t - 1.0;
    return (Zelk::Math::pow(10.0, e) - 0.1) / 9.9 * 299.8 + 0.2;
}

double noise_stretch(double setting)
{
    // Setting 0.5 gives e = 0 and 0.9 / 9.9, about 0.091, so half the range already narrows the
    // frequency elevenfold.
    const double e = (1.0 - setting) * 2.0 - 1.0;
    return (Zelk::Math::pow(10.0, e) - 0.1) / 9.9;
}

int32_t noise_seed(const ComponentInterface& inputs, int32_t render_variation, int32_t previous)
{
    const ConnectionPoint* variation = inputs.find_connection_point(L"Variation");
    if (variation == nullptr)
        return previous;
    int32_t seed = static_cast<int32_t>(variation->get_unsigned_value());
    const ConnectionPoint* randomizable = inputs.find_connection_point(L"Randomizable");
    // A missing Randomizable counts as on. Variation 5 with a render variation of 3 gives the seed
    // 6.
    if (randomizable == nullptr || randomizable->get_bool_value())
        seed ^= render_variation;
    return seed;
}

ComponentInterfaceDescription describe_noise_inputs(const std::vector<InputDeclaration>& inputs,
                                                    bool default_connections)
{
    ComponentInterfaceDescription description;
    for (const InputDeclaration& declaration : inputs)
    {
        ConnectionPointDescriptor& descriptor = description.add_connection_point(declaration.name, declaration.caption,
                                                                                 declaration.type, declaration.flags);
        // Copied into a string so that the comparisons below go by text and not by pointer.
        const std::wstring name = declaration.name;
        if (name == L"Scale")
            descriptor.set_double_range(0.0, 3.0);
        else if (name == L"Variation")
            descriptor.set_unsigned_range(1, 30000);
    }
    if (default_connections)
    {
        description.set_default_connection(L"Noise", DEFAULT_MAP);
        description.set_default_connection(L"OctaveCurve", DEFAULT_CURVE);
    }
    return description;
}

double contrast_slope(double contrast)
{
    // Contrast 0 gives tan(pi / 4) = 1, 0.5 gives about 2.414 and -1 gives 0.
    const double k = contrast == 1.0 ? contrast - 2.220446049250313e-16 : contrast;
    return Zelk::Math::tan((k + 1.0) * 0.7853981633974483);
}

void composite_noise(SampleRecord& record, const double (&noise)[4], const double (&background)[4], double opacity,
                     bool clamp)
{
    // Only the four colour channels of the record are written; its position and checksum stay.
    double rgba[4];
    NoiseComposite(noise, background).apply(opacity, clamp, rgba);
    record.red = rgba[0];
    record.green = rgba[1];
    record.blue = rgba[2];
    record.alpha = rgba[3];
}

} // namespace PVNLib
