// Base of every component the renderer samples (maps and curves).
#pragma once

#include "PVNLib/FilterComponent.h"
#include "PVNLib/SamplingContext.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace PVNLib
{

class GraphView;
class Renderer;

class SamplableComponent : public RenderableComponent, public virtual Zelk::Features::NonCopyable
{
public:
    SamplableComponent(ComponentManager* manager, const ComponentCreateParams& params,
                       const ComponentInterfaceDescription& description);
    ~SamplableComponent() override;

    void release() override;
    void dispose() override;

    bool has_samplable_source() const override { return true; }
    RenderableComponent* get_samplable_source() override { return this; }
    const RenderableComponent* get_samplable_source() const override { return this; }
    void propagate_change(ConnectionPoint* point) override;

    // True when the component must be initialised again for the next pass.
    bool is_changed() const { return m_is_changed; }
    bool is_modified() const { return m_is_modified; }
    uint32_t get_change_counter() const { return m_change_counter; }

private:
    bool m_is_modified = true;
    uint32_t m_change_counter = 0;
    bool m_is_changed = true;

    // ---- Sampling: per-pass initialisation, per-thread binding, loop and precision queries ----
public:
    // What the pass's sample flow map knows of one component: the number of loops whose iteration value
    // reaches it, the shared-value keys its output depends on with their total byte size, the number of
    // sampling paths per caller key, and its depth in the flow.
    struct SampleFlowValues
    {
        int32_t loop_pass_through_count = 0;
        std::set<uint64_t> pass_through_keys;
        uint64_t pass_through_size = 0;
        std::map<uint64_t, uint64_t> key_counts;
        uint64_t depth = 0;
    };

    // Computes one sample into the record. Every class that can be sampled implements it.
    virtual void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t caller_key);
    // Prepares the component for a pass: binds the renderer and, when its rendering parameters changed,
    // takes the sampling scale and the flow values. Subclasses call the base first.
    virtual void initialize(Renderer& renderer, const SampleFlowValues& flow_values);
    // Creates and frees the component's per-thread state in one worker's sampling context.
    virtual void bind_sampling_context(SamplingContext& context) {}
    virtual void unbind_sampling_context(SamplingContext& context) {}

    void register_outgoing_connection(ConnectionPoint* point, bool add) override;

    // StateError "Renderer was not initialized in samplable component %ls." before the first pass.
    Renderer& get_renderer() const;
    bool has_renderer() const { return m_renderer != nullptr; }
    // Pixels per sample unit at the last pass (1 before the first).
    double get_sampling_scale() const { return m_sampling_scale; }
    // Output size of the last pass in pixels (1 x 1 before the first).
    int32_t get_output_width() const { return m_output_width; }
    int32_t get_output_height() const { return m_output_height; }
    const std::set<uint64_t>& get_pass_through_keys() const { return m_flow_values.pass_through_keys; }
    uint64_t get_pass_through_size() const { return m_flow_values.pass_through_size; }
    const std::map<uint64_t, uint64_t>& get_key_counts() const { return m_flow_values.key_counts; }
    uint64_t get_depth() const { return m_flow_values.depth; }

    // Number of loops whose iteration value reaches this component.
    int32_t get_loops_count() const { return m_flow_values.loop_pass_through_count; }
    bool is_inside_loop() const { return m_flow_values.loop_pass_through_count > 0; }

    // Consumer flags: whether a component this one feeds asks for high precision or derivatives.
    bool needs_high_precision() const { return m_needs_high_precision; }
    bool needs_derivative() const { return m_needs_derivative; }
    // Recomputes both flags from the points this component feeds; on a change notifies it and walks on
    // through its own inputs.
    void update_consumer_flags();
    // Lets the samplable source connected to one of this component's inputs recompute its flags.
    void update_source_flags(ConnectionPoint& point);

private:
    Renderer* m_renderer = nullptr;
    double m_sampling_scale = 1.0;
    int32_t m_output_width = 1;
    int32_t m_output_height = 1;
    SampleFlowValues m_flow_values;
    bool m_needs_high_precision = false;
    bool m_needs_derivative = false;

    // ---- Sample-flow graph and change marks (used by the component manager's filter queries) ----
public:
    // Vertex data of the seamless check: whether the not-seamless flag has reached the component.
    struct SeamlessSuppressVertex
    {
        // The flag starts as bit 0 of the component's own not-seamless perk.
        explicit SeamlessSuppressVertex(SamplableComponent& component);

        SamplableComponent* m_component;
        bool m_suppressed;
    };

    // Appends, depth first and each once, the samplable components above this one (sources before the
    // components they feed) and then this one.
    virtual void collect_samplable_components(std::vector<SamplableComponent*>& components);
    // Adds this component's vertex and a flow from the source of each visible, sampled input that no
    // control component drives.
    virtual void add_to_graph(GraphView& graph);
    // Makes the next pass initialise the component again.
    void mark_changed() { m_is_changed = true; }
};


} // namespace PVNLib
