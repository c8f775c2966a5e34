/*
 * Turns the noise inputs of a curve into engine parameters and sums gradient octaves along x. The
 * constructor binds the Roughness input, initialize derives frequencies, octaves and seed on a
 * changed pass, and sum_octaves then evaluates a table supplied by the caller. The setting
 * conversions and the final mapping to 0..1 are those of the noise maps.
 */
#include "PVNLibComponents/Noises/BasicNoiseCurve.h"

#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"

namespace PVNLib
{

// The octave count check names the place its report has always named, so that reports stay comparable.
constexpr const char* OCTAVES_CHECK_SOURCE = "PVN/Source/PVNLibComponents/BasicNoiseCurve";
constexpr unsigned OCTAVES_CHECK_LINE = 92;

BasicNoiseCurve::BasicNoiseCurve(ComponentManager* manager, const ComponentCreateParams& params,
                                 const ComponentInterfaceDescription& description)
    : Curve(manager, params, description)
{
    // Stands for a class without a Stretch input, whose x frequency then equals its scale.
    m_stretch = 1.0;
    try
    {
        m_roughness_input = ValueInput(*get_interface().get_connection_point(L"Roughness"));
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the release
        // happens here. Its own failure is swallowed so that the first exception is the one
        // rethrown.
        try
        {
            release();
        }
        catch (...)
        {
        }
        throw;
    }
}

BasicNoiseCurve::~BasicNoiseCurve()
{
    prepare_destruction();
}

Perks BasicNoiseCurve::get_own_perks() const
{
    Perks perks{};
    perks[PERK_RANDOMIZABLE] = 1;
    perks[PERK_BASE] = 1;
    return perks;
}

void BasicNoiseCurve::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    Curve::initialize(renderer, flow_values);
    if (!is_changed())
        return;
    const ComponentInterface& inputs = get_interface();
    if (const ConnectionPoint* scale = inputs.find_connection_point(L"Scale"))
        m_scale = noise_scale(scale->get_real_value());
    if (const ConnectionPoint* stretch = inputs.find_connection_point(L"Stretch"))
        m_stretch = noise_stretch(stretch->get_real_value());
    m_frequency_x = m_stretch * m_scale;
    m_frequency_y = m_scale;
    // Without Details the octave set stays as it is, whereas the map's initialize calls
    // set_details in either case.
    if (const ConnectionPoint* details = inputs.find_connection_point(L"Details"))
    {
        set_details(details->get_real_value());
        if (!(m_octaves_count <= OCTAVES_COUNT))
            Zelk::Helpers::raise_check_failed("m_octaves_count <= OCTAVES_COUNT", L"invalid octaves count",
                                              "initialize", OCTAVES_CHECK_SOURCE, OCTAVES_CHECK_LINE);
    }
    m_seed = noise_seed(inputs, get_last_settings().variation, m_seed);
    // Period 1 over the curve's argument whenever the engine blends.
    m_seamless_width = 1.0;
    m_seamless_height = 1.0;
}

double BasicNoiseCurve::sum_octaves(const GradientOctaveTable& table, uint32_t first, double x) const
{
    double sum = 0.0;
    // Only x enters, and it is not wrapped first; no Profile curve is applied.
    for (uint32_t i = 0; i < table.active_count; ++i)
        sum += seamless_gradient_noise_x(table.octaves[i], first + i, x) * table.octaves[i].weight;
    return unit_octave_sum(sum, table.normaliser);
}

} // namespace PVNLib
