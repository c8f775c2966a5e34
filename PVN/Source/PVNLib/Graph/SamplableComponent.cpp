#include "PVNLib/Graph/SamplableComponent.h"

#include "PVNLib/Graph/Curve.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/GraphView.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

SamplableComponent::SamplableComponent(ComponentManager* manager, const ComponentCreateParams& params,
                                       const ComponentInterfaceDescription& description)
    : RenderableComponent(manager, params, description)
{
    try
    {
        notify_changed(nullptr);
    }
    catch (...)
    {
        release();
        throw;
    }
}

SamplableComponent::~SamplableComponent()
{
    prepare_destruction();
    unbind_renderer();
}

void SamplableComponent::bind_renderer(Renderer& renderer)
{
    if (m_renderer == &renderer)
        return;
    renderer.attach_component(*this);
    if (m_renderer != nullptr)
        m_renderer->detach_component(*this);
    m_renderer = &renderer;
}

void SamplableComponent::unbind_renderer()
{
    if (m_renderer == nullptr)
        return;
    m_renderer->detach_component(*this);
    m_renderer = nullptr;
}

void SamplableComponent::release()
{
    RenderableComponent::release();
}

void SamplableComponent::dispose()
{
}

void SamplableComponent::propagate_change(ConnectionPoint* point)
{
    RenderableComponent::propagate_change(point);
    m_change_counter.fetch_add(1, std::memory_order_relaxed);
    m_is_modified = true;
}

// ---- Sampling: per-pass initialisation, per-thread binding, loop and precision queries ----

void SamplableComponent::compute_sample(SampleRecord& /*record*/, SamplingContext& /*context*/,
                                        const MetadataStack* /*states*/, uint64_t /*caller_key*/)
{
    throw Zelk::LogicError(L"Specific implementation of compute_sample is required.");
}

void SamplableComponent::prepare(Renderer& renderer)
{
    const RenderingSettings& s = renderer.get_effective_settings();
    PerksMemo memo;
    PerksMemo* pass_perks = renderer.get_preparation_perks();
    const Perks perks = get_perks(pass_perks != nullptr ? *pass_perks : memo);
    if (m_renderer == nullptr)
        m_is_changed = true;
    else
    {
        const RenderingSettings& l = m_last_settings;
        // Doubles compare exactly; a NaN size always differs.
        const bool kernel_changed = s.supersampling_kernel != l.supersampling_kernel ||
                                    (s.supersampling_kernel >= 2 && (s.jitter_amount != l.jitter_amount ||
                                                                     s.full_antialiasing != l.full_antialiasing));
        m_is_changed =
            m_is_modified || m_needs_high_precision != m_high_precision_in_force ||
            m_needs_derivative != m_derivative_in_force || !(s.size == l.size) ||
            (perks[PERK_RANDOMIZABLE] != 0 && s.variation != l.variation) || s.seamless != l.seamless ||
            (perks[PERK_BLUR_RADIUS] != 0 && s.optimize_blurs != l.optimize_blurs) ||
            (perks[PERK_SUPERSAMPLE_INPUTS] != 0 && s.supersample_explicit_inputs != l.supersample_explicit_inputs) ||
            s.output_width != l.output_width || s.output_height != l.output_height ||
            !(s.sampling_rate == l.sampling_rate) || kernel_changed ||
            (perks[PERK_CLIP] != 0 && s.clip_hdr_for_result != l.clip_hdr_for_result) ||
            (perks[PERK_BASE] != 0 && s.result_blending != l.result_blending) ||
            (perks[PERK_NORMAL_CACHE] != 0 &&
             (s.use_cache_preservation != l.use_cache_preservation ||
              !(s.cache_preservation_megapixels == l.cache_preservation_megapixels))) ||
            s.unsafe_scripts_enabled != l.unsafe_scripts_enabled ||
            s.lua_instructions_limit != l.lua_instructions_limit || !(s.channels == l.channels) ||
            s.antialiasing_off != l.antialiasing_off;
    }
    bind_renderer(renderer);
    m_last_settings = s;
}

void SamplableComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    if (is_changed())
    {
        for (ConnectionPoint* point : get_outgoing_connections())
            if (point->notifies_source_initialization())
                point->get_component()->on_input_changed(point);

        const RenderingSettings& settings = renderer.get_effective_settings();
        const double scale = settings.size / settings.sampling_rate;
        m_seamless_pixels[0] = settings.output_width;
        m_seamless_pixels[1] = settings.output_height;
        if (settings.seamless && get_component_manager()->has_discrete_components())
            Renderer::fit_discrete_seamless_size(m_seamless_pixels[0], m_seamless_pixels[1], scale);
        m_seamless_region[0] = m_seamless_pixels[0] * (1.0 / scale);
        m_seamless_region[1] = m_seamless_pixels[1] * (1.0 / scale);
        if (!(m_seamless_region[0] > 0.0 && m_seamless_region[1] > 0.0))
            Zelk::Helpers::raise_check_failed_at("m_seamless_region.x > 0.0 && m_seamless_region.y > 0.0",
                                                 L"invalid seamless region", "initialize",
                                                 "PVN/Source/PVNLib/SamplableComponent");
        m_high_precision_in_force = m_needs_high_precision;
        m_derivative_in_force = m_needs_derivative;
        m_sampling_scale = scale;
        m_output_width = settings.output_width;
        m_output_height = settings.output_height;
        m_flow_values = flow_values;
    }
    m_is_modified = false;
}

bool SamplableComponent::is_bitmap_based_upstream() const
{
    if (is_bitmap_based())
        return true;
    // An unconnected curve input supplies its own preset curve, which counts as its source.
    for (const ConnectionPoint* point : get_interface())
        if (point->has_samplable_source())
            if (const SamplableComponent* source = get_input_source(*point))
                if (source->is_bitmap_based_upstream())
                    return true;
    return false;
}

void SamplableComponent::register_outgoing_connection(ConnectionPoint* point, bool add)
{
    RenderableComponent::register_outgoing_connection(point, add);
    update_precision_needs();
}

Renderer& SamplableComponent::get_renderer() const
{
    if (m_renderer == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Renderer was not initialized in samplable component %ls.",
                                                     Zelk::describe_object(this).c_str()));
    return *m_renderer;
}

void SamplableComponent::update_precision_needs()
{
    // The OR, over the points this component feeds that belong to samplable components, of each point's own
    // flag and its owner's; points of other owners count for nothing.
    bool high_precision = false;
    bool derivative = false;
    for (const ConnectionPoint* point : get_outgoing_connections())
    {
        const auto* owner = dynamic_cast<const SamplableComponent*>(point->get_component());
        if (owner == nullptr)
            continue;
        high_precision = high_precision || point->is_high_precision() || owner->m_needs_high_precision;
        derivative = derivative || point->is_derivative() || owner->m_needs_derivative;
    }
    if (high_precision == m_needs_high_precision && derivative == m_needs_derivative)
        return;
    m_needs_high_precision = high_precision;
    m_needs_derivative = derivative;
    notify_changed(nullptr);
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible())
            update_source_flags(*point);
}

void SamplableComponent::update_source_flags(ConnectionPoint& point)
{
    if (!point.is_connected())
        return;
    RenderableComponent* source = point.get_connected_component();
    if (!source->has_samplable_source())
        return;
    if (auto* samplable = dynamic_cast<SamplableComponent*>(source->get_samplable_source()))
        samplable->update_precision_needs();
}

// ---- Sample-flow graph and change marks ----

SamplableComponent::SeamlessSuppressVertex::SeamlessSuppressVertex(SamplableComponent& component)
    : m_component(&component), m_suppressed((component.get_own_perks()[PERK_NOT_SEAMLESS] & 1) != 0)
{
}

bool SamplableComponent::has_size_independent_sources() const
{
    if (is_size_independent())
        return true;
    for (const ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->has_samplable_source())
            if (const SamplableComponent* source = get_input_source(*point))
                if (source->has_size_independent_sources())
                    return true;
    return false;
}

SamplableComponent* SamplableComponent::get_input_source(const ConnectionPoint& point)
{
    // While nothing is connected the point supplies its own source (the default curve of a required curve
    // input, the selected preset of an optional one), which is sampled like any other; so it does when a
    // numeric control (an integer slider choosing a curve preset) drives it, which is nothing to sample.
    if (!point.is_connected() || (point.is_controlled() && !point.get_connected_component()->has_samplable_source()))
        return point.get_samplable_component();
    return dynamic_cast<SamplableComponent*>(point.get_connected_component()->get_samplable_source());
}

void SamplableComponent::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->has_samplable_source())
            if (SamplableComponent* source = get_input_source(*point))
                source->collect_samplable_components(components);
    if (std::find(components.begin(), components.end(), this) == components.end())
        components.push_back(this);
}

void SamplableComponent::add_to_graph(GraphView& graph)
{
    graph.add_vertex(this);
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->has_samplable_source() && !point->is_controlled())
            if (SamplableComponent* source = get_input_source(*point))
                graph.add_flow(source, point);
}

} // namespace PVNLib
