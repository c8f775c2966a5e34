// The renderer of one rendering context: turns one samplable component of a loaded filter into the pixels of
// one render target, pass by pass. It owns the requested and effective settings every component reads, the
// abort switch of its renders, the sampling-context slots that the prepared components allocate and the
// calling thread's sampling context while a render runs. All workers of a rendering manager share it.
#pragma once

#include "PVNLib/Graph/ComponentPerks.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/RenderResult.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Graph/SamplingContext.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace PVNLib
{

class CacheStorage;
class Curve;
class DataExchange;
class DataExchangeStorageBase;
class EnvironmentStorage;
class Map;
class SamplableComponent;
class SampleFlowMap;

// A runtime error of a render that names the component whose rendering failed.
class RenderWorkflowException : public Zelk::RuntimeError
{
public:
    RenderWorkflowException(const std::wstring& message, const std::wstring& component_name);

    const std::wstring& get_component_name() const { return m_component_name; }

    RenderWorkflowException* clone() const override { return new RenderWorkflowException(*this); }
    [[noreturn]] void raise() const override { throw RenderWorkflowException(*this); }

private:
    std::wstring m_component_name;
};

// A push onto a full metadata stack: "Metadata stack overflow.", with the stack's capacity as its limit.
class MetadataStackOverflow : public RenderWorkflowException
{
public:
    MetadataStackOverflow(const std::wstring& component_name, uint32_t capacity);

    uint32_t get_capacity() const { return m_capacity; }

    MetadataStackOverflow* clone() const override { return new MetadataStackOverflow(*this); }
    [[noreturn]] void raise() const override { throw MetadataStackOverflow(*this); }

private:
    uint32_t m_capacity;
};

// A component that cannot be sampled repeatedly (the bitmap-based ones: blurs, smudges, the bitmap cache)
// sampled inside a loop; the message is empty, the component's name tells which one refused.
class LoopsUnsupportedError : public RenderWorkflowException
{
public:
    explicit LoopsUnsupportedError(const std::wstring& component_name);

    LoopsUnsupportedError* clone() const override { return new LoopsUnsupportedError(*this); }
    [[noreturn]] void raise() const override { throw LoopsUnsupportedError(*this); }
};

// Key of a shared value of an owner value: the index sign-extended to 64 bits with its bits reversed, OR the
// owner value shifted right by 2.
constexpr uint64_t make_shared_value_key(uint64_t owner_value, uint32_t index)
{
    uint64_t value = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(index)));
    uint64_t reversed = 0;
    for (int bit = 0; bit < 64; ++bit)
    {
        reversed = (reversed << 1) | (value & 1u);
        value >>= 1;
    }
    return reversed | (owner_value >> 2);
}

// The metadata keys under which the passes publish the global pixel column and row of a sample (32-bit).
constexpr uint64_t PIXEL_METADATA_OWNER = 0x12345678;
constexpr uint64_t PIXEL_COLUMN_METADATA_KEY = make_shared_value_key(PIXEL_METADATA_OWNER, 2);
constexpr uint64_t PIXEL_ROW_METADATA_KEY = make_shared_value_key(PIXEL_METADATA_OWNER, 3);

// Puts (key, value, 4) into the first entry whose key is 0 or the same key; MetadataStackOverflow when the
// stack has no such entry.
void push_metadata(MetadataStack& stack, uint64_t key, const void* value);
// The same for an 8-byte shared value (a double or a 64-bit word): the entry carries size 8, so the sample
// caches compare all eight bytes.
void push_shared_value(MetadataStack& stack, uint64_t key, const void* value);
// The same for a shared value of any size (a record of several doubles): the entry carries the true size.
void push_shared_value(MetadataStack& stack, uint64_t key, const void* value, uint64_t size);

// The anti-aliasing wish of a render: supersample every pixel or only edges, the kernel size and the jitter.
struct RenderDraftOptions
{
    bool all_pixels = false;
    int32_t level = 0;
    double jitter = 0.0;

    // From full_antialiasing, supersampling_kernel and jitter_amount; all zero with antialiasing_off.
    static RenderDraftOptions from_settings(const RenderingSettings& settings);
};

// Supersampling parameters of one map render: the kernel, its sample count and weight and the offsets of
// its samples inside a pixel (one set, or 256 sets when jittered: set 0 regular, the others displaced).
class RenderParams
{
public:
    struct Offset
    {
        double x;
        double y;
    };

    static constexpr uint32_t JITTER_SET_COUNT = 256;

    // The pixel size p is settings.size / settings.sampling_rate; the random state of the jittered sets
    // starts at settings.variation. Checks the jitter range.
    RenderParams(const RenderingSettings& settings, const RenderDraftOptions& draft, double scale_x = 1.0,
                 double scale_y = 1.0);

    bool is_all_pixels() const { return m_all_pixels; }
    int32_t get_level() const { return m_level; }
    double get_jitter() const { return m_jitter; }
    uint32_t get_sample_count() const { return m_sample_count; }
    double get_sample_weight() const { return m_sample_weight; }
    bool is_jittered() const { return m_jittered; }
    uint32_t get_set_count() const { return m_jittered ? JITTER_SET_COUNT : (m_sample_count != 0 ? 1u : 0u); }
    // The sample_count offsets of one set.
    const Offset* get_offsets(uint32_t set) const { return m_offsets.get() + std::size_t(set) * m_sample_count; }
    double get_scale_x() const { return m_scale_x; }
    double get_scale_y() const { return m_scale_y; }

private:
    bool m_all_pixels;
    int32_t m_level;
    double m_jitter;
    uint32_t m_sample_count = 0;
    double m_sample_weight;
    bool m_jittered = false;
    std::unique_ptr<Offset[]> m_offsets;
    double m_scale_x;
    double m_scale_y;
};

// The source name that the consistency checks of the renderer and its block processors give in their messages.
constexpr const char* RENDERER_CHECK_SOURCE = "PVN/Source/PVNLib/Renderer";

// One render call of a map: which passes it draws and how.
struct MapRenderRequest
{
    // The flags word every sample of the render receives (a bitmap cache's reading point, or 0).
    uint64_t sampling_flags = 0;
    // The passes a new block is initialised with, and the pass this call asks for.
    RenderPass start_pass = RENDER_PASS_FINAL;
    RenderPass end_pass = RENDER_PASS_FINAL;
    RenderPass pass = RENDER_PASS_FINAL;
    // Go on to the asked pass when the current one is behind it, rather than drawing the current one.
    bool jump_ahead = false;
    // A pass the block does not run is not an error: the call ends at once.
    bool ignore_invalid_pass = false;
    // Starts the block's progressive passes over.
    bool reset_progressive_info = false;
    // Prepares the components of the run even when they look prepared.
    bool prepare_components = false;
    ExportChannelsMask channels = 1;
    RenderOutput output = RenderOutput::map;
    // The render parameters to use; null for the renderer's own (built from its effective settings at the
    // start of a run).
    const RenderParams* params = nullptr;
};

class Renderer : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // The calling thread's sampling context for the length of one render call. A thread that already has
    // one (a render nested in another) keeps it; otherwise a context with the allocated slot count is
    // created, every given component binds its per-thread state into it, and it becomes the thread's.
    // Closing unbinds every component, removes the context from the thread and frees it.
    class ThreadSamplingScope : public Zelk::Features::NonCopyable
    {
    public:
        ThreadSamplingScope(Renderer& renderer, const std::vector<SamplableComponent*>& components);
        // Closes the scope when close was not called; failures of that are reported, not thrown.
        ~ThreadSamplingScope();

        SamplingContext& get_context() const { return *m_context; }
        // Unbinds and frees an owned context; every component is unbound, the first failure is rethrown.
        void close();

    private:
        Renderer& m_renderer;
        SamplingContext* m_context = nullptr;
        bool m_owned = false;
        std::vector<SamplableComponent*> m_bound;
    };

    Renderer(CacheStorage* cache_storage, EnvironmentStorage* environment_storage, DataExchange* data_exchange,
             DataExchangeStorageBase* input_data_storage);
    ~Renderer() override;

    void release() override;
    void dispose() override;

    // Settings. set_settings validates (ArgumentError, nothing stored) and answers whether they changed;
    // a run in progress keeps its effective settings, the next run takes the new ones.
    bool set_settings(const RenderingSettings& settings);
    const RenderingSettings& get_settings() const { return m_settings; }
    const RenderingSettings& get_effective_settings() const { return m_effective_settings; }
    bool set_curve_settings(const CurveRenderingSettings& settings);
    const CurveRenderingSettings& get_curve_settings() const { return m_curve_settings; }
    const CurveRenderingSettings& get_effective_curve_settings() const { return m_effective_curve_settings; }
    // Export channels of the current run.
    ExportChannelsMask get_channels() const { return m_channels; }

    CacheStorage* get_cache_storage() const { return m_cache_storage; }
    EnvironmentStorage* get_environment_storage() const { return m_environment_storage; }
    // StateError without one; has_data_exchange tells first.
    DataExchange& get_data_exchange() const;
    bool has_data_exchange() const { return m_data_exchange != nullptr; }
    void set_data_exchange(DataExchange* data_exchange) { m_data_exchange = data_exchange; }
    bool has_input_data_storage() const { return m_input_data_storage != nullptr; }
    DataExchangeStorageBase& get_input_data_storage() const;
    void set_input_data_storage(DataExchangeStorageBase* storage) { m_input_data_storage = storage; }

    // Abort switch of every render of this renderer; long loops poll it.
    Zelk::Threading::ExecutionContext& get_execution_context() { return m_execution_context; }

    // The threads that render this renderer's items at the same time: the processor count until the rendering
    // manager that drives it sets it at each start. Caches that keep only the rows in flight are sized by it.
    uint32_t get_rendering_threads() const { return m_rendering_threads.load(std::memory_order_relaxed); }
    // 0 counts as 1.
    void set_rendering_threads(uint32_t count)
    {
        m_rendering_threads.store(count > 0 ? count : 1u, std::memory_order_relaxed);
    }

    // Effective sampling rate divided by effective size; NaN until the first run applied settings.
    double get_sampling_step() const { return m_sampling_step; }

    // The next free slot index; the count advances. Called by components while the renderer
    // initialises them for a run.
    uint32_t allocate_sampling_context_slot();
    uint32_t get_sampling_context_slot_count() const { return m_slot_count; }
    // Starts a new slot allocation.
    void reset_sampling_context_slots() { m_slot_count = 0; }

    // The calling thread's sampling context; StateError outside a render.
    SamplingContext& get_sampling_context() const;

    // Makes the next run prepare the components whatever the prepare flag of the call that starts it. The
    // rendering manager calls it when it hands out an item that asks for preparation: with several workers
    // another item's render may start the run before that item's render arrives, and every render of the run
    // must find the components prepared. Cleared once a run has prepared them.
    void request_preparation();
    bool is_preparation_requested();

    // The components bound to this renderer by a pass (SamplableComponent::prepare). A component registers
    // when it is bound and leaves when it binds to another renderer or is destroyed; one that leaves makes the
    // next run prepare again. Releasing the renderer unbinds those still registered, so a
    // filter may outlive the renderers that drew it.
    void attach_component(SamplableComponent& component);
    void detach_component(SamplableComponent& component);

    // The perks of the components while a run prepares them, one memo for every prepare of that run: nothing
    // changes a component's perks meanwhile, so each is collected once however many components lie below it.
    // Null outside that preparation.
    PerksMemo* get_preparation_perks() const { return m_preparation_perks; }

    // Renders as much of the target as the request asks for.
    RenderResult render(RenderTarget& target, Map& map, const MapRenderRequest& request);
    // Draws the curve's graph into every block of the target.
    RenderResult render(RenderTarget& target, Curve& curve, uint64_t sampling_flags, bool use_curve_samples,
                        bool prepare_components);

    // Snaps an output size to whole seamless regions of the given size; ArgumentError when a side would
    // become 0 or less (nothing changes then).
    static void fit_discrete_seamless_size(int32_t& width, int32_t& height, double region_size);

private:
    friend class ThreadSamplingScope;

    // done when prepared, aborted, or incomplete when skipped.
    RenderResult prepare_components(SamplableComponent& component, bool first, ExportChannelsMask channels,
                                    bool prepare);
    // The set-up of a run by its first call (or by a later call after the first one failed): settings, channels
    // and, when needed, the preparation of the components.
    RenderResult start_run(SamplableComponent& component, ExportChannelsMask channels, bool prepare);
    // Calls prepare on the collected components in their order, with one perks memo for all; false when the run
    // was aborted meanwhile.
    bool prepare_collected_components();
    void apply_settings_for_run();
    bool is_prepared(SamplableComponent& component);
    void unbind_components();
    bool take_lost_bindings();
    std::vector<SamplableComponent*> copy_prepared_components();

    RenderResult render_progressive(RenderTarget& target, Map& map, SamplingContext& context,
                                    const MapRenderRequest& request, const RenderParams& params, bool& pass_ignored);
    RenderResult render_internal_edges(RenderTarget& target, Map& map, uint64_t sampling_flags,
                                       SamplingContext& context, ExportChannelsMask channels);
    RenderResult render_internal_dirty(RenderTarget& target, Map& map, uint64_t sampling_flags,
                                       SamplingContext& context, ExportChannelsMask channels,
                                       const RenderParams& params);
    RenderResult draw_curve(RenderingBlock& block, Curve& curve, uint64_t sampling_flags, SamplingContext& context,
                            bool use_curve_samples);

    RenderingSettings m_settings;
    RenderingSettings m_effective_settings;
    CurveRenderingSettings m_curve_settings;
    CurveRenderingSettings m_effective_curve_settings;
    bool m_settings_changed = true;
    bool m_curve_settings_changed = true;
    double m_sampling_step;
    CacheStorage* m_cache_storage;
    EnvironmentStorage* m_environment_storage;
    DataExchange* m_data_exchange;
    DataExchangeStorageBase* m_input_data_storage;
    Zelk::Threading::RecursiveMutex m_settings_lock;
    Zelk::Threading::ExecutionContext m_execution_context;
    // Render calls in progress; the first call of a run finds 0. Guarded by the settings lock.
    uint32_t m_calls_in_progress = 0;
    // The next run prepares the components (request_preparation, or a preparation that did not finish).
    // Guarded by the settings lock.
    bool m_preparation_requested = false;
    // Where the set-up of the current run stands. A call of a run whose set-up failed does not sample the
    // components the failure left half set up: it sets the run up again. Guarded by the settings lock.
    enum class RunSetUp
    {
        done,
        in_progress,
        failed,
    };
    RunSetUp m_run_set_up = RunSetUp::done;
    std::vector<SamplableComponent*> m_prepared_components;
    PerksMemo* m_preparation_perks = nullptr;
    // Every component bound to this renderer (attach_component), and whether one left since the last run
    // started. Guarded by the binding lock, which is taken last and never held while taking another lock.
    std::vector<SamplableComponent*> m_bound_components;
    bool m_bindings_lost = false;
    Zelk::Threading::Mutex m_binding_lock;
    // The sample-flow map of the prepared components.
    std::unique_ptr<SampleFlowMap> m_sample_flow_map;
    Zelk::Threading::ThreadLocal m_sampling_context;
    uint32_t m_slot_count = 0;
    std::atomic<uint32_t> m_rendering_threads;
    ExportChannelsMask m_channels = 1;
    Zelk::Threading::RecursiveMutex m_list_lock;
};

} // namespace PVNLib
