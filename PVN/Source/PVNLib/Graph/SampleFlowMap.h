// The graph of how samples flow between the samplable components of one filter. The renderer builds it before
// a pass (every component adds itself and its flows), computes it, and initialises each component with what
// the map found for it: its depth, how often each sample key reaches it, and which metadata declarations pass
// through it.
#pragma once

#include "PVNLib/Graph/GraphRepresentation.h"
#include "PVNLib/Graph/MetadataStack.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include <cstdint>
#include <map>
#include <set>

namespace PVNLib
{

struct SampleFlowMapVertexData
{
    // Starts with the pixel coordinate entries that the render loops provide, then the component's own
    // declarations.
    explicit SampleFlowMapVertexData(SamplableComponent& component);

    SamplableComponent* m_component;
    // Metadata provided to this component from above and by itself.
    MetadataDeclarationSet m_provided;
    // Metadata required by this component or by anything it samples.
    MetadataDeclarationSet m_required;
    // Provided declarations that are also required here, other than the component's own.
    MetadataDeclarationSet m_pass_through;
    std::map<uint64_t, uint64_t> m_key_counts;
    // Longest chain of flows from a component that samples nothing up to this one.
    uint64_t m_depth = 0;
};

class SampleFlowMap : public GraphRepresentation<SampleFlowMapVertexData>
{
public:
    SampleFlowMap() = default;

    // Orders the vertices (RuntimeError "Found a cycle in the sample flow map."), then fills required sets and
    // depths upwards, provided sets and key counts downwards, and the pass-through sets. The key counting
    // stops once the time budget is used up; the vertices from the root side back to the stopping vertex then
    // keep empty key maps.
    void compute();

    double get_time_budget() const { return m_time_budget; }
    void set_time_budget(double seconds) { m_time_budget = seconds; }

    // Each query raises "Data for the component %p('%ls') is missing in the graph representation." for a
    // component without a vertex.
    uint32_t count_loop_pass_through(const SamplableComponent* component);
    std::set<uint64_t> get_pass_through_keys(const SamplableComponent* component);
    uint64_t get_pass_through_size(const SamplableComponent* component);
    const MetadataDeclarationSet& get_required_declarations(const SamplableComponent* component);
    const std::map<uint64_t, uint64_t>& get_key_counts(const SamplableComponent* component);
    uint64_t get_depth(const SamplableComponent* component);
    // The consumer records (kind 2) that the components sampled below this one hold for its own shared
    // values: their indices.
    std::set<uint32_t> get_read_indices(const SamplableComponent* component);
    // Everything the map found for one component, as the component's initialisation takes it.
    SamplableComponent::SampleFlowValues get_flow_values(const SamplableComponent* component);

    // The process-wide owner of the pixel column (index 2) and row (index 3) entries that the render passes
    // push: their owner value taken as an address that no component has.
    static const SamplableComponent* get_pixel_metadata_owner();
    // Key of a shared value of an owner without master substitution: the address shifted right by 2, OR the
    // bit-reversed 32-bit index shifted left by 32.
    static uint64_t get_metadata_key(const void* owner, uint32_t index);

private:
    double m_time_budget = 1.0;
};

// Sample key a render starts with: type 0 gives 0, type 1 all 64 bits set; RuntimeError
// "Unexpected sample cache type value %d." otherwise.
uint64_t sample_key_for_cache_type(int32_t type);

// ---- Added for the component classes (IMAGEIN): the key that an input with the key-mixing perk (4) hands ----
// to its source, the point's address mixed into the caller's key. Same formula as the flow map's key counting.
inline uint64_t mix_sample_key(uint64_t key, const void* point)
{
    const uint64_t value = reinterpret_cast<uintptr_t>(point);
    return key ^ ((value << 7) ^ (value >> 3));
}
// ---- end of the IMAGEIN addition ----

} // namespace PVNLib
