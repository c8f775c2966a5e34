// Base of every component that computes a function of one variable, with a per-thread cache of its last
// sample. A curve with an unconnected required input is incomplete for the pass and answers 0.
#pragma once

#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/SamplingContext.h"

#include <cstdint>
#include <limits>

namespace PVNLib
{

class Curve : public SamplableComponent, public virtual Zelk::Features::NonCopyable
{
public:
    struct CacheEntry
    {
        double x = std::numeric_limits<double>::quiet_NaN();
        double y = std::numeric_limits<double>::quiet_NaN();
        double t = std::numeric_limits<double>::quiet_NaN();
        double value = std::numeric_limits<double>::quiet_NaN();
        uint32_t checksum = 0xFFFFFFFFu;
        SampleCacheStates states;
    };
    using SamplingData = SampleCache<CacheEntry>;

    Curve(ComponentManager* manager, const ComponentCreateParams& params,
          const ComponentInterfaceDescription& description);
    ~Curve() override;

    void release() override;
    void dispose() override;

    // True when a visible input with a connected source has a source that depends on the position.
    bool depends_on_position() const override;
    // The class's own computation: the curve value of the record's argument t at the point (x, y).
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override = 0;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;

    // True for the current pass when a required input is unconnected; classes answer 0 then.
    bool is_incomplete() const { return m_incomplete; }
    uint32_t get_sampling_context_slot() const { return m_sampling_context_slot; }

    // Sets the record's curve value from the per-thread cache entry for the caller key, computing it when
    // the entry holds another argument, point or dependency states; merges the entry's checksum. An
    // incomplete curve gives 0 and leaves the checksum alone.
    void sample_cached(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t caller_key)
    {
        if (m_incomplete)
        {
            record.value = 0.0;
            return;
        }
        CacheEntry& entry = static_cast<SamplingData*>(context.get_slot(m_sampling_context_slot))->find(caller_key);
        if (!(entry.t == record.t && entry.x == record.x && entry.y == record.y && entry.states.matches(states)))
            compute_entry(entry, record, context, states, caller_key);
        record.value = entry.value;
        record.checksum = merge_sample_checksum(record.checksum, entry.checksum);
    }

private:
    void compute_entry(CacheEntry& entry, const SampleRecord& record, SamplingContext& context,
                       const MetadataStack* states, uint64_t caller_key);

    // Inputs with flag value 2 are exempt from the completeness test.
    bool m_incomplete = false;
    uint32_t m_sampling_context_slot = 0xFFFFFFFFu;
};

// Applies an optional curve input to t: t itself without a curve, else the curve's cached value of t at the
// caller's point, whose checksum is merged into the caller's record.
double sample_curve_input(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                          uint64_t caller_key, Curve* curve, double t);

} // namespace PVNLib
