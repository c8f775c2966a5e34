#include "PVNLib/SamplableComponent.h"

#include "PVNLib/ConnectionPoint.h"
#include "PVNLib/GraphView.h"
#include "PVNLib/Renderer.h"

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
    ++m_change_counter;
    m_is_modified = true;
}

// ---- Sampling: per-pass initialisation, per-thread binding, loop and precision queries ----

void SamplableComponent::compute_sample(SampleRecord& /*record*/, SamplingContext& /*context*/,
                                        const MetadataStack* /*states*/, uint64_t /*caller_key*/)
{
    throw Zelk::LogicError(L"Specific implementation of compute_sample is required.");
}

void SamplableComponent::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    m_renderer = &renderer;
    if (!is_changed())
        return;
    const double step = renderer.get_sampling_step();
    if (std::isfinite(step) && step > 0.0)
        m_sampling_scale = 1.0 / step;
    m_flow_values = flow_values;
}

void SamplableComponent::register_outgoing_connection(ConnectionPoint* point, bool add)
{
    RenderableComponent::register_outgoing_connection(point, add);
    update_consumer_flags();
}

Renderer& SamplableComponent::get_renderer() const
{
    if (m_renderer == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Renderer was not initialized in samplable component %ls.",
                                                     Zelk::describe_object(this).c_str()));
    return *m_renderer;
}

void SamplableComponent::update_consumer_flags()
{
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
        samplable->update_consumer_flags();
}

// ---- Sample-flow graph and change marks ----

SamplableComponent::SeamlessSuppressVertex::SeamlessSuppressVertex(SamplableComponent& component)
    : m_component(&component), m_suppressed((component.get_own_perks()[PERK_NOT_SEAMLESS] & 1) != 0)
{
}

void SamplableComponent::collect_samplable_components(std::vector<SamplableComponent*>& components)
{
    if (std::find(components.begin(), components.end(), this) != components.end())
        return;
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->has_samplable_source())
            if (auto* source = dynamic_cast<SamplableComponent*>(point->get_connected_component()->get_samplable_source()))
                source->collect_samplable_components(components);
    if (std::find(components.begin(), components.end(), this) == components.end())
        components.push_back(this);
}

void SamplableComponent::add_to_graph(GraphView& graph)
{
    graph.add_vertex(this);
    for (ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->has_samplable_source() && !point->is_controlled())
            if (auto* source = dynamic_cast<SamplableComponent*>(point->get_connected_component()->get_samplable_source()))
                graph.add_flow(source, point);
}

} // namespace PVNLib
