// Base of every component the renderer samples (maps and curves).
#pragma once

#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Graph/SamplingContext.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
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

    // True when the component must be initialised again in this pass (decided by prepare).
    bool is_changed() const { return m_is_changed; }
    bool is_modified() const { return m_is_modified; }
    uint32_t get_change_counter() const { return m_change_counter.load(std::memory_order_relaxed); }

private:
    bool m_is_modified = true;
    // Raised also by a root's first prepare on the thread that prepares a pass, while the application reads it.
    std::atomic<uint32_t> m_change_counter = 0;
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
        // Indices of this component's own shared values that components it samples declare they read: a
        // master publishes only these.
        std::set<uint32_t> read_indices;
    };

    // Computes one sample into the record. Every class that can be sampled implements it.
    virtual void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t caller_key);
    // Binds the renderer and decides whether the component must be initialised again: after a change of its
    // own, of the precision needs, or of a rendering setting that can change its output (perks decide which
    // optional settings count). Subclasses call the base first.
    virtual void prepare(Renderer& renderer);
    // Per-pass initialisation: tells the components fed with source-change notification, then, when changed,
    // takes the sampling scale, the seamless region and the flow values; clears the modified flag.
    // Subclasses call the base first and do their own work only when is_changed.
    virtual void initialize(Renderer& renderer, const SampleFlowValues& flow_values);
    // Whether the output is read from a raster, and whether that holds here or anywhere upstream.
    virtual bool is_bitmap_based() const { return false; }
    virtual bool is_bitmap_based_upstream() const;
    // True when the output has no edges to smooth (images, and what is computed from them through a cache): the
    // renderer then stops at the first pass, supersamples nothing and shows black in place of the edge view.
    virtual bool needs_no_antialiasing() const { return false; }
    // Whether the output is tied to the source image rather than to the filter's Size setting (image
    // inputs and map controls), and whether that holds here or anywhere upstream.
    virtual bool is_size_independent() const { return false; }
    virtual bool has_size_independent_sources() const;
    // Creates and frees the component's per-thread state in one worker's sampling context.
    virtual void bind_sampling_context(SamplingContext& context) {}
    virtual void unbind_sampling_context(SamplingContext& context) {}

    void register_outgoing_connection(ConnectionPoint* point, bool add) override;

    // StateError "Renderer was not initialized in samplable component %ls." before the first pass.
    Renderer& get_renderer() const;
    bool has_renderer() const { return m_renderer != nullptr; }
    // Pixels per sample unit at the last pass (1 before the first).
    double get_sampling_scale() const { return m_sampling_scale; }
    // The rendering settings of the last prepare (the record's defaults before the first).
    const RenderingSettings& get_last_settings() const { return m_last_settings; }
    // The seamless region in sample units (NaN before the first initialisation) and in pixels.
    double get_seamless_region_x() const { return m_seamless_region[0]; }
    double get_seamless_region_y() const { return m_seamless_region[1]; }
    int32_t get_seamless_region_width() const { return m_seamless_pixels[0]; }
    int32_t get_seamless_region_height() const { return m_seamless_pixels[1]; }
    // Wraps a sample point into the seamless region when the last settings are seamless.
    void wrap_point(double& x, double& y) const
    {
        if (!m_last_settings.seamless)
            return;
        x = wrap_coordinate(x, m_seamless_region[0]);
        y = wrap_coordinate(y, m_seamless_region[1]);
    }
    // Output size of the last pass in pixels (1 x 1 before the first).
    int32_t get_output_width() const { return m_output_width; }
    int32_t get_output_height() const { return m_output_height; }
    const std::set<uint64_t>& get_pass_through_keys() const { return m_flow_values.pass_through_keys; }
    uint64_t get_pass_through_size() const { return m_flow_values.pass_through_size; }
    const std::map<uint64_t, uint64_t>& get_key_counts() const { return m_flow_values.key_counts; }
    uint64_t get_depth() const { return m_flow_values.depth; }
    // Shared values published above that reach this component and are read here or below: a component
    // with any must not reuse results across iterations or elements.
    uint64_t get_flow_dependency_count() const { return m_flow_values.pass_through_keys.size(); }
    bool has_flow_dependencies() const { return get_flow_dependency_count() > 0; }
    const std::set<uint32_t>& get_read_shared_value_indices() const { return m_flow_values.read_indices; }

    // Number of loops whose iteration value reaches this component.
    int32_t get_loops_count() const { return m_flow_values.loop_pass_through_count; }
    bool is_inside_loop() const { return m_flow_values.loop_pass_through_count > 0; }

    // Consumer flags: whether a component this one feeds asks for high precision or derivatives.
    bool needs_high_precision() const { return m_needs_high_precision; }
    bool needs_derivative() const { return m_needs_derivative; }
    // Recomputes both flags from the points this component feeds; on a change stores them, notifies it and
    // walks on through its own inputs.
    void update_precision_needs();
    // Lets the samplable source connected to one of this component's inputs recompute its flags.
    void update_source_flags(ConnectionPoint& point);

private:
    friend class Renderer;

    // Binds the component to the renderer of a pass and registers it there, leaving the renderer it was bound
    // to before; a renderer that goes away unbinds every component still registered with it, and a component
    // that is destroyed leaves its renderer, so neither keeps a pointer to the other beyond its life.
    void bind_renderer(Renderer& renderer);
    void unbind_renderer();

    static double wrap_coordinate(double v, double size)
    {
        if (v >= size)
            return v - std::trunc(v / size) * size;
        if (v < 0.0)
        {
            if (v <= -size)
                v -= std::trunc(v / size) * size;
            return v + size;
        }
        return v;
    }

    Renderer* m_renderer = nullptr;
    RenderingSettings m_last_settings;
    bool m_high_precision_in_force = false;
    bool m_derivative_in_force = false;
    double m_seamless_region[2] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()};
    int32_t m_seamless_pixels[2] = {1, 1};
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
    // The samplable component that feeds an input with a samplable source, or null.
    static SamplableComponent* get_input_source(const ConnectionPoint& point);
    // Makes the next pass initialise the component again.
    void mark_changed()
    {
        m_is_changed = true;
        m_is_modified = true;
    }
};


} // namespace PVNLib
