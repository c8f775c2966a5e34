/*
 * Keeps the per-pass and per-context state behind cached curve sampling. initialize decides
 * whether the curve can be sampled and reserves a slot, bind_sampling_context puts a cache into
 * that slot, and unbind_sampling_context deletes it. Between those two, sample_cached looks up
 * entries and calls compute_entry on a miss.
 */
#include "PVNLib/Graph/Curve.h"

#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Renderer.h"

#include <memory>

namespace PVNLib
{

Curve::Curve(ComponentManager* manager, const ComponentCreateParams& params,
             const ComponentInterfaceDescription& description)
    : SamplableComponent(manager, params, description)
{
}

Curve::~Curve()
{
    prepare_destruction();
}

void Curve::release()
{
    SamplableComponent::release();
}

void Curve::dispose()
{
    SamplableComponent::dispose();
}

bool Curve::depends_on_position() const
{
    for (const ConnectionPoint* point : get_interface())
        if (point->is_visible() && point->is_connected() && point->get_connected_component()->depends_on_position())
            return true;
    return false;
}

void Curve::initialize(Renderer& renderer, const SampleFlowValues& flow_values)
{
    SamplableComponent::initialize(renderer, flow_values);
    // Reset on each pass, since an input may have been connected since the last one.
    m_incomplete = false;
    for (const ConnectionPoint* point : get_interface())
        if (point->is_visible() && (point->get_flags() & 0x2u) == 0 && point->is_required() && !point->is_connected())
            m_incomplete = true;
    if (m_incomplete)
    {
        // No slot is reserved here. Binding, unbinding and sample_cached all test m_incomplete
        // before they use the number.
        m_sampling_context_slot = 0xFFFFFFFFu;
        return;
    }
    m_sampling_context_slot = renderer.allocate_sampling_context_slot();
}

void Curve::bind_sampling_context(SamplingContext& context)
{
    SamplableComponent::bind_sampling_context(context);
    // A filled slot means this context is already bound, so a second bind keeps the existing
    // cache.
    if (m_incomplete || context.get_slot_checked(m_sampling_context_slot) != nullptr)
        return;
    // The unique_ptr frees the cache if set_slot throws; after that the slot holds the owning
    // pointer.
    auto data = std::make_unique<SamplingData>(*this);
    context.set_slot(m_sampling_context_slot, data.get());
    data.release();
}

void Curve::unbind_sampling_context(SamplingContext& context)
{
    SamplableComponent::unbind_sampling_context(context);
    if (m_incomplete)
        return;
    delete static_cast<SamplingData*>(context.get_slot_checked(m_sampling_context_slot));
    // Clearing the slot lets a later bind create a new cache instead of finding a deleted one.
    context.set_slot(m_sampling_context_slot, nullptr);
}

void Curve::compute_entry(CacheEntry& entry, const SampleRecord& record, SamplingContext& context,
                          const MetadataStack* states, uint64_t caller_key)
{
    // A separate record keeps the caller's checksum out of the entry; sample_cached merges the two
    // afterwards.
    SampleRecord fresh(record.x, record.y);
    fresh.t = record.t;
    compute_sample(fresh, context, states, caller_key);

    // Written only now: a nested read of this curve during the computation may have used the entry.
    entry.value = fresh.value;
    entry.checksum = fresh.checksum;
    if (entry.states.save(states))
    {
        entry.x = record.x;
        entry.y = record.y;
        entry.t = record.t;
    }
    else
    {
        // NaN equals nothing, so the next lookup recomputes, while the value just stored still
        // serves the current call.
        entry.x = entry.y = entry.t = std::numeric_limits<double>::quiet_NaN();
    }
}

double sample_curve_input(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                          uint64_t caller_key, Curve* curve, double t)
{
    // No curve means identity: t = 0.25 gives 0.25. An incomplete curve gives 0 instead.
    if (curve == nullptr)
        return t;
    SampleRecord curve_record(record.x, record.y);
    curve_record.t = t;
    curve->sample_cached(curve_record, context, states, caller_key);
    record.checksum = merge_sample_checksum(record.checksum, curve_record.checksum);
    return curve_record.value;
}

} // namespace PVNLib
