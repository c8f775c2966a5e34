/*
 * Draws maps and curves into the blocks of a render target, after bringing the component graph in
 * line with the settings. A render call locks the blocks, then takes the settings lock to count
 * itself as a call in progress; a call that finds no other one starts a run, which adopts new
 * settings and, where needed, collects, prepares and initializes the components. Drawing happens
 * after the settings lock is released, inside a ThreadSamplingScope that binds the components to a
 * sampling context. Row counts and completion flags live in the blocks, so that a later call can
 * continue a pass that an earlier one left unfinished.
 */
#include "PVNLib/Graph/Renderer.h"

#include "PVNLib/Graph/BlockProcessors.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/EdgeProcessor.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Graph/SampleFlowMap.h"
#include "PVNLib/Graph/SampleRecipes.h"
#include "PVNLib/Graph/SuperSampling.h"
#include "PVNLib/Graph/Undersampling.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace PVNLib
{

namespace
{

// A view rendered in one pass (edges, dirty pixels): every block goes to its last pass; a map that takes no
// part in anti-aliasing shows black. Otherwise process(lead, done) renders the rows from `done` on (false when
// aborted; a failure leaves the rows done so far counted), and once all rows are done `paint` finishes the
// blocks' pixels before they are marked complete.
template <class Process, class Paint>
RenderResult render_view_pass(RenderTarget& target, const Map& map, Process process, Paint paint)
{
    // The lead block supplies the size and the row count for the whole target; the other blocks
    // cover the same rectangle and just follow its state.
    RenderingBlock& lead = target.get_lead_block();
    target.for_each([](RenderingBlock& block, ExportChannelsMask) { block.set_current_pass(block.get_end_pass()); });
    // Shared by the black shortcut and the normal path, so that both leave the blocks with the
    // same two flags set.
    auto finish = [&target] {
        target.for_each([](RenderingBlock& block, ExportChannelsMask) {
            block.set_complete(true);
            block.set_current_pass_complete(true);
        });
        return RenderResult::done;
    };
    if (map.needs_no_antialiasing())
    {
        const double black[4] = {0.0, 0.0, 0.0, 1.0};
        target.for_each([&black](RenderingBlock& block, ExportChannelsMask) { block.fill(black); });
        return finish();
    }
    const uint32_t height = static_cast<uint32_t>(lead.get_height());
    // A count above 0 means that an earlier call drew the first rows; process receives it by
    // reference and moves it on as rows are finished.
    uint32_t done = lead.get_scanline_count();
    if (done < height)
    {
        bool succeeded = false;
        try
        {
            succeeded = process(lead, done);
        }
        catch (...)
        {
            target.for_each([done](RenderingBlock& block, ExportChannelsMask) { block.set_scanline_count(done); });
            throw;
        }
        if (!succeeded)
            return RenderResult::aborted;
        // Success with rows left is a normal outcome: the blocks stay unmarked and paint has to
        // wait until the rows are finished.
        if (done < height)
            return RenderResult::incomplete;
    }
    // Reached as well when the count already stood at the height on entry; process is skipped then
    // and the blocks are still painted and marked.
    paint();
    return finish();
}

// Narrows a double colour to the bitmap's channel type, so one colour computation serves float and
// double bitmaps. The pixel pointer must address four consecutive channels.
template <class Channel>
void store_pixel(Channel* pixel, const double (&color)[4])
{
    for (int c = 0; c < 4; ++c)
        pixel[c] = static_cast<Channel>(color[c]);
}

// Releases the locks of the blocks locked so far, last first.
class BlockLocks : public Zelk::Features::NonCopyable
{
public:
    // Locks nothing yet. With locking left to lock_all, the object is fully constructed when a
    // lock throws, so its destructor runs and releases the blocks locked before.
    explicit BlockLocks(RenderTarget& target) : m_target(target) {}
    ~BlockLocks()
    {
        // The count is lowered before it serves as index: with two blocks locked, index 1 is
        // unlocked first, then index 0.
        while (m_locked > 0)
            m_target[--m_locked].second->unlock();
    }

    // RenderingSkipped when a block's holder asks waiting renders to give up.
    void lock_all()
    {
        for (const auto& pair : m_target)
        {
            // Counted after the lock succeeds, so a block whose lock throws is not unlocked. If
            // the third of three blocks throws, the count stands at 2 and the first two are
            // released.
            pair.second->lock();
            ++m_locked;
        }
    }

private:
    RenderTarget& m_target;
    // Number of pairs, from the front of the target, whose blocks this object holds; the target's
    // list must not change while it is above 0.
    std::size_t m_locked = 0;
};

} // namespace

// ---- Exceptions and metadata ----

RenderWorkflowException::RenderWorkflowException(const std::wstring& message, const std::wstring& component_name)
    : Zelk::RuntimeError(message), m_component_name(component_name)
{
}

MetadataStackOverflow::MetadataStackOverflow(const std::wstring& component_name, uint32_t capacity)
    : RenderWorkflowException(L"Metadata stack overflow.", component_name), m_capacity(capacity)
{
}

LoopsUnsupportedError::LoopsUnsupportedError(const std::wstring& component_name)
    : RenderWorkflowException(L"", component_name)
{
}

namespace
{

// Sets the entry for a key, replacing value and size if the key is present, else taking the first
// free entry. Key 0 marks a free entry, so callers must pass a nonzero key. The stack keeps the
// pointer and not the data behind it: the value has to outlive its use through the stack.
void push_entry(MetadataStack& stack, uint64_t key, const void* value, uint64_t size)
{
    for (std::size_t i = 0; i < METADATA_STACK_SIZE; ++i)
    {
        MetadataEntry& entry = stack.entries[i];
        if (entry.key == key)
        {
            entry.value = value;
            entry.size = size;
            return;
        }
        // Entries fill from the front without gaps, so the first free one proves that the key is
        // absent and ends the search.
        if (entry.key == 0)
        {
            entry = MetadataEntry{key, value, size};
            return;
        }
    }
    // Reached when the whole stack is taken by other keys. The component name is left empty, since
    // it is not known at this level.
    throw MetadataStackOverflow(L"", static_cast<uint32_t>(METADATA_STACK_SIZE));
}

} // namespace

// Records a size of 4 with the pointer, so the value behind it has to be a four-byte one.
void push_metadata(MetadataStack& stack, uint64_t key, const void* value)
{
    push_entry(stack, key, value, 4);
}

// Same as above with a recorded size of 8; the overload below takes the size from the caller for
// values of other sizes.
void push_shared_value(MetadataStack& stack, uint64_t key, const void* value)
{
    push_entry(stack, key, value, 8);
}

void push_shared_value(MetadataStack& stack, uint64_t key, const void* value, uint64_t size)
{
    push_entry(stack, key, value, size);
}

// ---- Render parameters ----

RenderDraftOptions RenderDraftOptions::from_settings(const RenderingSettings& settings)
{
    // Returns default options without looking at the kernel or jitter settings, so those may keep
    // their values while anti-aliasing is off.
    if (settings.antialiasing_off)
        return {};
    return RenderDraftOptions{settings.full_antialiasing, static_cast<int32_t>(settings.supersampling_kernel),
                              settings.jitter_amount};
}

// Builds the table of sample offsets inside a pixel. Level n splits the pixel into n by n cells
// with one offset at the centre of each, and with jitter further sets of displaced offsets follow
// the regular one in the same array.
RenderParams::RenderParams(const RenderingSettings& settings, const RenderDraftOptions& draft, double scale_x,
                           double scale_y)
    : m_all_pixels(draft.all_pixels), m_level(draft.level), m_jitter(draft.jitter),
      m_sample_weight(std::numeric_limits<double>::quiet_NaN()), m_scale_x(scale_x), m_scale_y(scale_y)
{
    // Level 0 means no supersampling: the constructor stops before the jitter check, with no
    // offsets allocated and the sample weight left at NaN.
    const int32_t n = m_level;
    if (n == 0)
        return;
    // Pixels per unit of length before scaling; 1 / p is the distance between neighbouring pixels,
    // the same quotient as the renderer's sampling step.
    const double p = settings.size / settings.sampling_rate;
    if (!(m_jitter >= 0.0 && m_jitter <= 1.0))
        Zelk::Helpers::raise_check_failed_at("draft_options.jitter >= 0.0 && draft_options.jitter <= 1.0",
                                             L"invalid jitter", "RenderParams", RENDERER_CHECK_SOURCE);
    // An odd grid has a cell in the very middle of the pixel, which is left out: level 3 gives 9 -
    // 1 = 8 offsets, level 4 gives 16.
    m_sample_count = static_cast<uint32_t>(n * n - (n % 2));
    // Weights are those of one sample more than the table holds: 1/9 for the 8 offsets of level 3,
    // 1/17 for the 16 of level 4.
    m_sample_weight = 1.0 / (m_sample_count + 1);
    m_jittered = m_jitter > 0.0;
    // Without jitter a single set is enough. The sets lie one after another, so set s starts at
    // index s * m_sample_count.
    const uint32_t sets = m_jittered ? JITTER_SET_COUNT : 1;
    m_offsets = std::make_unique<Offset[]>(std::size_t(sets) * m_sample_count);

    // One write pointer runs through both loops; after the grid it stands at the start of set 1,
    // where the jittered sets continue.
    Offset* offset = m_offsets.get();
    for (int32_t j = 0; j < n; ++j)
        for (int32_t k = 0; k < n; ++k)
        {
            // Must skip exactly the cell that the count above leaves out, or the writes would run
            // past the end of the set. For n = 3 this is j = k = 1, at (1 + 0.5) / (3p), the
            // middle of the pixel.
            if (n % 2 == 1 && j == n / 2 && k == n / 2)
                continue;
            *offset++ = Offset{(k + 0.5) / (p * n) / scale_x, (j + 0.5) / (p * n) / scale_y};
        }
    if (!m_jittered)
        return;
    // The random sequence starts from the variation setting and draws the distance before the
    // angle; changing the seed or the order of draws changes the jittered picture.
    uint32_t state = static_cast<uint32_t>(settings.variation);
    // Half a cell at full jitter: with p = 100 and n = 2 a cell is 0.005 wide and the radius
    // 0.0025, while jitter 0.5 halves that.
    const double radius = m_jitter / (2.0 * p * n);
    // Starts at 1 because set 0 is the regular grid, which stays unjittered.
    for (uint32_t set = 1; set < JITTER_SET_COUNT; ++set)
        for (uint32_t i = 0; i < m_sample_count; ++i)
        {
            const double u = Zelk::Math::next_random(state);
            const double angle = Zelk::Math::next_random(state) * 6.283185307179586;
            // The base comes from set 0 for each jittered set, so displacements do not add up from
            // set to set.
            const Offset& base = m_offsets[i];
            *offset++ = Offset{base.x + std::cos(angle) * u * radius / scale_x,
                               base.y + std::sin(angle) * u * radius / scale_y};
        }
}

// ---- Renderer ----

Renderer::Renderer(CacheStorage* cache_storage, EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                   DataExchangeStorageBase* input_data_storage)
    : m_sampling_step(std::numeric_limits<double>::quiet_NaN()), m_cache_storage(cache_storage),
      m_environment_storage(environment_storage), m_data_exchange(data_exchange),
      m_input_data_storage(input_data_storage), m_rendering_threads(std::max(Zelk::OS::get_processor_count(), 1u))
{
}

Renderer::~Renderer()
{
    // Components hold a plain pointer back to their renderer; it has to be cleared before this
    // object goes, or they would keep a dangling one.
    unbind_components();
    prepare_destruction();
}

void Renderer::release()
{
    // Done before the base class releases the object. The destructor's repeated unbinding then
    // finds the lists empty, unless components were attached in between.
    unbind_components();
    Zelk::Object::release();
}

// Remembers the component so that unbind_components can reach it later. Attaching twice has no
// effect, and the component's own back pointer is not written here.
void Renderer::attach_component(SamplableComponent& component)
{
    Zelk::Threading::Mutex::Guard guard(m_binding_lock);
    if (std::find(m_bound_components.begin(), m_bound_components.end(), &component) == m_bound_components.end())
        m_bound_components.push_back(&component);
}

void Renderer::detach_component(SamplableComponent& component)
{
    // Only the binding lock: a component moves between renderers while the new one prepares it, under that
    // renderer's locks, so this one's settings and list locks must not be taken here. The prepared list may
    // keep the pointer until the next run, which prepares again (take_lost_bindings) before using the list.
    Zelk::Threading::Mutex::Guard guard(m_binding_lock);
    // The flag is raised just when the component really was bound, so a stray detach does not
    // force the next run to prepare again.
    if (std::erase(m_bound_components, &component) != 0)
        m_bindings_lost = true;
}

// Reads and clears the flag in one locked step: a detach that comes later raises it again and is
// seen by the next run.
bool Renderer::take_lost_bindings()
{
    Zelk::Threading::Mutex::Guard guard(m_binding_lock);
    return std::exchange(m_bindings_lost, false);
}

void Renderer::unbind_components()
{
    {
        Zelk::Threading::Mutex::Guard guard(m_binding_lock);
        // A component may have been bound to another renderer meanwhile; its pointer is then no
        // longer this renderer's to clear.
        for (SamplableComponent* component : m_bound_components)
            if (component->m_renderer == this)
                component->m_renderer = nullptr;
        m_bound_components.clear();
    }
    // The binding lock is already released by the inner block, so the two locks are not held
    // together here.
    Zelk::Threading::RecursiveMutex::Guard guard(m_list_lock);
    m_prepared_components.clear();
}

void Renderer::dispose()
{
}

// Stores settings for the next run and tells whether they differ from those stored. Validation
// comes first, so settings it rejects with an exception leave the stored ones untouched. A run in
// progress keeps drawing with its effective copy.
bool Renderer::set_settings(const RenderingSettings& settings)
{
    settings.validate();
    Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
    if (settings == m_settings)
        return false;
    m_settings = settings;
    m_settings_changed = true;
    return true;
}

bool Renderer::set_curve_settings(const CurveRenderingSettings& settings)
{
    settings.validate();
    Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
    // The address test covers a caller that hands back the renderer's own stored settings and
    // spares the comparison.
    if (&settings == &m_curve_settings || settings == m_curve_settings)
        return false;
    m_curve_settings = settings;
    m_curve_settings_changed = true;
    return true;
}

DataExchange& Renderer::get_data_exchange() const
{
    if (m_data_exchange == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Data exhange is not set for the renderer '%ls'",
                                                     Zelk::describe_object(this).c_str()));
    return *m_data_exchange;
}

DataExchangeStorageBase& Renderer::get_input_data_storage() const
{
    if (m_input_data_storage == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Renderer %p doesn't have input data storage", static_cast<const void*>(this)));
    return *m_input_data_storage;
}

// Hands out consecutive slot numbers, starting again from 0 when a run prepares its components.
// The count reached sizes each new SamplingContext, so slots must be allocated during preparation,
// before a ThreadSamplingScope creates its context.
uint32_t Renderer::allocate_sampling_context_slot()
{
    // Refuses at the largest number instead of wrapping to 0, which would give two users the same
    // slot.
    if (m_slot_count == std::numeric_limits<uint32_t>::max())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Sampling context slots overflow at renderer %p.", static_cast<const void*>(this)));
    return m_slot_count++;
}

// Finds the context that a ThreadSamplingScope installed; outside such a scope there is none and
// the call throws.
SamplingContext& Renderer::get_sampling_context() const
{
    auto* context = static_cast<SamplingContext*>(m_sampling_context.get());
    if (context == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Sampling context not available for renderer %p.", static_cast<const void*>(this)));
    return *context;
}

// Shrinks an output size to a whole number of regions per side, measured in pixels. Both sides are
// fitted before either reference is written, so a throw leaves the caller's values unchanged.
void Renderer::fit_discrete_seamless_size(int32_t& width, int32_t& height, double region_size)
{
    auto fit = [region_size](int32_t side) {
        double n = Zelk::Math::truncate(side / region_size);
        int32_t fitted = Zelk::Math::round_to_int(n * region_size);
        // Rescues a side that misses one more region by less than a pixel. Side 1000 with region
        // 333.4 gives n = 2 and 667; the remainder is off by 0.4, so n becomes 3 and the side
        // stays 1000. With region 300 the difference is 200 and the side becomes 900.
        if (std::abs(side - fitted - region_size) < 1.0)
        {
            n += 1.0;
            fitted = Zelk::Math::round_to_int(n * region_size);
        }
        return fitted;
    };
    const int32_t fitted_width = fit(width);
    const int32_t fitted_height = fit(height);
    // A region larger than a side gives n = 0 and thus a fitted side of 0, unless it is within a
    // pixel of fitting: side 100 with region 300 ends here.
    if (fitted_width <= 0 || fitted_height <= 0)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Size %g is too large for discrete seamless output %ix%i (region %ix%i).",
                                  region_size, width, height, fitted_width, fitted_height));
    width = fitted_width;
    height = fitted_height;
}

// Moves pending settings into the effective copies that drawing reads. Called at the start of a
// run under the settings lock, so the calls of one run share the same values.
void Renderer::apply_settings_for_run()
{
    if (m_settings_changed)
    {
        m_settings.validate();
        m_effective_settings = m_settings;
        m_sampling_step = m_effective_settings.sampling_rate / m_effective_settings.size;
        // Cleared last: if the validation throws, the change stays pending and the next run tries
        // again.
        m_settings_changed = false;
    }
    if (m_curve_settings_changed)
    {
        m_curve_settings.validate();
        m_effective_curve_settings = m_curve_settings;
        m_curve_settings_changed = false;
    }
}

// Returns a copy, so a render call can bind the components one by one without holding the list
// lock.
std::vector<SamplableComponent*> Renderer::copy_prepared_components()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_list_lock);
    return m_prepared_components;
}

// Takes effect when the next run starts; calls that join the current run do not look at the flag.
void Renderer::request_preparation()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
    m_preparation_requested = true;
}

bool Renderer::is_preparation_requested()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
    return m_preparation_requested;
}

bool Renderer::is_prepared(SamplableComponent& component)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_list_lock);
    return std::find(m_prepared_components.begin(), m_prepared_components.end(), &component) !=
           m_prepared_components.end();
}

bool Renderer::prepare_collected_components()
{
    PerksMemo perks;
    // Points at a local object, so the pointer must be reset on each way out: abort, exception and
    // normal end.
    m_preparation_perks = &perks;
    try
    {
        // The caller holds the list lock, but that lock is recursive: a component that changed the
        // list from this thread inside prepare would invalidate the loop.
        for (SamplableComponent* prepared : m_prepared_components)
        {
            // Asked before each component, so an abort waits for one component at most and not for
            // the whole graph.
            if (!m_execution_context.is_active())
            {
                m_preparation_perks = nullptr;
                return false;
            }
            prepared->prepare(*this);
        }
    }
    catch (...)
    {
        m_preparation_perks = nullptr;
        throw;
    }
    m_preparation_perks = nullptr;
    return true;
}

// Sets up the run for its first call and admits later calls to it. A later call may draw another
// component only if the run's preparation collected that one too; otherwise it gets an
// ArgumentError. The callers hold the settings lock, which keeps the set-up state consistent.
RenderResult Renderer::prepare_components(SamplableComponent& component, bool first, ExportChannelsMask channels,
                                          bool prepare)
{
    if (!m_execution_context.is_active())
        return RenderResult::aborted;
    // Later calls of a run wait on the settings lock while the first one sets the run up; when that set-up
    // failed (an error, an abort, a skip), the prepared list holds components that were never set up, so the
    // next call sets the run up again instead of sampling them.
    if (first || m_run_set_up == RunSetUp::failed)
    {
        m_run_set_up = RunSetUp::in_progress;
        RenderResult result = RenderResult::done;
        try
        {
            result = start_run(component, channels, prepare);
        }
        catch (...)
        {
            m_run_set_up = RunSetUp::failed;
            throw;
        }
        // Anything but done counts as a failed set-up, including an abort and a skipped block,
        // although those come back as results and not as exceptions.
        m_run_set_up = result == RenderResult::done ? RunSetUp::done : RunSetUp::failed;
        if (result != RenderResult::done)
            return result;
    }
    else if (!is_prepared(component))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Incompatible component '%ls'(%ls) in renderer %p.", component.get_name().c_str(),
                                  Zelk::describe_object(&component).c_str(), static_cast<const void*>(this)));
    // Asked again because an abort may have arrived while the set-up was running.
    return m_execution_context.is_active() ? RenderResult::done : RenderResult::aborted;
}

// Sets up a run in a fixed order: settings, then preparation of the whole graph, then the sample
// flow, then initialization with the flow values. If nothing asks for preparation, the list, flow
// map and slot count of the previous run stay in use.
RenderResult Renderer::start_run(SamplableComponent& component, ExportChannelsMask channels, bool prepare)
{
    apply_settings_for_run();
    m_channels = channels;
    // Runs start under the settings lock, so later calls of this run wait here until the components are
    // prepared. A preparation that stops half-way leaves the request set for the next run. A component that
    // was never prepared is prepared whatever the flag says: it cannot render otherwise.
    // A component that left this renderer (destroyed, or bound to another one) makes the run prepare again.
    const bool bindings_lost = take_lost_bindings();
    // The lost-bindings flag was fetched beforehand: called inside this condition, it would be
    // skipped by the short circuit and stay raised for another run.
    if (prepare || m_preparation_requested || bindings_lost || !is_prepared(component))
    {
        // Raised before the work starts and lowered after the last component, so the early returns
        // and exceptions in between leave it set.
        m_preparation_requested = true;
        Zelk::Threading::RecursiveMutex::Guard guard(m_list_lock);
        try
        {
            m_prepared_components.clear();
            component.collect_samplable_components(m_prepared_components);
            if (!prepare_collected_components())
                return RenderResult::aborted;
            // Built aside and stored after compute has succeeded, so a failure there keeps the
            // previous map. The whole graph has to be added before computing.
            auto flow_map = std::make_unique<SampleFlowMap>();
            for (SamplableComponent* prepared : m_prepared_components)
                prepared->add_to_graph(*flow_map);
            flow_map->compute();
            m_sample_flow_map = std::move(flow_map);
            // Slots of the previous preparation are void from here on; the components about to be
            // initialized are numbered from 0 again.
            m_slot_count = 0;
            for (SamplableComponent* prepared : m_prepared_components)
            {
                if (!m_execution_context.is_active())
                    return RenderResult::aborted;
                try
                {
                    prepared->initialize(*this, m_sample_flow_map->get_flow_values(prepared));
                }
                catch (...)
                {
                    prepared->notify_changed(nullptr);
                    throw;
                }
            }
            m_preparation_requested = false;
        }
        catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
        {
            // An abort of some other execution context is not this run's own and must reach
            // whoever handles that context.
            if (aborted.get_context() != &m_execution_context)
                throw;
            return RenderResult::aborted;
        }
        catch (const RenderingSkipped&)
        {
            // The preparation request is still set, so the repeated call prepares from the
            // beginning.
            return RenderResult::incomplete;
        }
    }
    return RenderResult::done;
}

namespace
{

// One render call in progress: counted under the settings lock and holding a level of the execution context,
// so that an abort waits for it.
class RenderCall : public Zelk::Features::NonCopyable
{
public:
    // Does not lock by itself: the caller must hold the settings lock, so that counting the call
    // and setting up the run form one step.
    RenderCall(Zelk::Threading::ExecutionContext& context, Zelk::Threading::RecursiveMutex& lock, uint32_t& calls)
        : m_level(context), m_lock(lock), m_calls(calls)
    {
        // With no other call in progress this one starts a run. If a second call arrives while the
        // first is drawing, it sees a count of 1 and joins that run.
        m_first = m_calls == 0;
        ++m_calls;
    }
    ~RenderCall()
    {
        // The call ends after the caller has given up the settings lock, so the lock is taken
        // again to lower the count.
        Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
        --m_calls;
    }
    bool is_first() const { return m_first; }

private:
    // As the first member it is destroyed last: the count is lowered before the level is left, so
    // whoever waits for the level finds the call no longer counted.
    Zelk::Threading::ExecutionContext::Level m_level;
    Zelk::Threading::RecursiveMutex& m_lock;
    uint32_t& m_calls;
    bool m_first = false;
};

} // namespace

// Draws one pass or view of a map. The target needs at least one pair, since its state is read
// from the front block. A block or component that asks to be skipped turns into the result
// incomplete, so the caller can come back.
RenderResult Renderer::render(RenderTarget& target, Map& map, const MapRenderRequest& request)
{
    if (target.is_complete())
        return RenderResult::done;
    try
    {
        BlockLocks locks(target);
        locks.lock_all();
        RenderingBlock& lead = target.get_lead_block();
        // Runs under the block locks. The lead block stands for the whole target here: once it is
        // initialized the others are not examined.
        if (!lead.is_initialized())
            target.for_each([&](RenderingBlock& block, ExportChannelsMask) {
                if (!block.is_initialized())
                    block.initialize_passes(request.start_pass, request.end_pass);
            });
        // Marks are cleared only before the first row of a block without a finished
        // full-resolution pass; later they tell the supersampling pass which pixels to refine and
        // have to survive between calls.
        if (!lead.is_complete() && !lead.is_current_pass_complete() && !lead.is_full_resolution_complete() &&
            lead.get_scanline_count() == 0)
            target.for_each([](RenderingBlock& block, ExportChannelsMask) { block.get_dirty_bitmap().clear(); });

        // Declared outside the locked section because both must last until drawing ends. Being
        // younger than the locks object, the call is ended before the blocks are unlocked.
        std::unique_ptr<RenderCall> call;
        std::unique_ptr<const RenderParams> own_params;
        {
            Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
            call = std::make_unique<RenderCall>(m_execution_context, m_settings_lock, m_calls_in_progress);
            const RenderResult prepared =
                prepare_components(map, call->is_first(), request.channels, request.prepare_components);
            if (prepared != RenderResult::done)
                return prepared;
            // Every call builds its kernel offsets from the settings of the run, which its positions use too:
            // settings set during a run belong to the next run.
            if (request.params == nullptr)
                own_params = std::make_unique<const RenderParams>(
                    m_effective_settings, RenderDraftOptions::from_settings(m_effective_settings));
        }
        // Parameters from the request take precedence and are used by reference, so their owner
        // must keep them alive until the call returns.
        const RenderParams& render_params = request.params != nullptr ? *request.params : *own_params;

        ThreadSamplingScope scope(*this, copy_prepared_components());
        SamplingContext& context = scope.get_context();
        RenderResult result = RenderResult::done;
        bool pass_ignored = false;
        switch (request.output)
        {
        case RenderOutput::map:
            result = render_progressive(target, map, context, request, render_params, pass_ignored);
            break;
        case RenderOutput::edge_view:
            result = render_internal_edges(target, map, request.sampling_flags, context, request.channels);
            break;
        case RenderOutput::dirty_view:
            result =
                render_internal_dirty(target, map, request.sampling_flags, context, request.channels, render_params);
            break;
        default:
            throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid map output type %i for renderer %p.",
                                                            static_cast<int32_t>(request.output),
                                                            static_cast<const void*>(this)));
        }
        // Closed by hand so that a failing unbind reaches the caller as an exception; the scope's
        // destructor would just report it.
        scope.close();
        // Guards the promise behind the result done. An ignored pass is exempt, because it reports
        // done without having drawn anything.
        if (result == RenderResult::done && !pass_ignored && !lead.is_current_pass_complete() && !lead.is_complete())
            Zelk::Helpers::raise_check_failed_at(
                "pass_ignored || target.is_current_pass_complete() || target.is_complete()",
                L"incomplete rendering block", "render", RENDERER_CHECK_SOURCE);
        return result;
    }
    catch (const RenderingSkipped&)
    {
        return RenderResult::incomplete;
    }
}

// Advances the target by one pass. Pass numbers fall as the picture gets finer: above 1 the map is
// undersampled, 1 draws full resolution, and 0 adds supersampling, drawing full resolution first
// where it is still lacking.
RenderResult Renderer::render_progressive(RenderTarget& target, Map& map, SamplingContext& context,
                                          const MapRenderRequest& request, const RenderParams& params,
                                          bool& pass_ignored)
{
    const uint64_t sampling_flags = request.sampling_flags;
    const RenderPass start_pass = request.start_pass;
    const RenderPass end_pass = request.end_pass;
    const RenderPass pass = request.pass;
    const ExportChannelsMask channels = request.channels;
    RenderingBlock& lead = target.get_lead_block();
    const RenderPass current = lead.get_current_pass();
    pass_ignored = false;

    // A finished pass cannot be drawn again and a coarser one cannot follow it. With current pass
    // 2 finished, 1 is accepted and 2 is not; with 2 unfinished, 2 is accepted and 3 is not.
    const bool valid = lead.is_current_pass_complete() ? pass < current : pass <= current;
    if (!valid)
    {
        if (request.ignore_invalid_pass)
        {
            pass_ignored = true;
            return RenderResult::done;
        }
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid progressive pass %d : greater than current pass %d of block %p", pass,
                                  current, static_cast<const void*>(&target)));
    }
    if (!request.jump_ahead)
    {
        // Without jumping ahead the passes go strictly one by one: after a finished pass 3 just
        // pass 2 is due, and a request for 1 returns incomplete with the blocks untouched.
        const RenderPass due = lead.is_current_pass_complete() ? current - 1 : current;
        if (pass != due)
            return RenderResult::incomplete;
    }
    else if (pass != current)
        target.for_each([](RenderingBlock& block, ExportChannelsMask) { block.set_scanline_count(0); });

    // Read after the possible reset above, so that a jump to another pass starts at the first row.
    uint32_t done = lead.get_scanline_count();
    const uint32_t height = static_cast<uint32_t>(lead.get_height());
    target.for_each([pass](RenderingBlock& block, ExportChannelsMask) {
        block.set_current_pass(pass);
        block.set_current_pass_complete(false);
    });

    RenderPass last_pass = end_pass;
    // Without supersampling there is nothing for pass 0 to add, so the last pass is raised to 1:
    // end pass 0 becomes 1 and end pass 2 stays. The minimum keeps it from exceeding the start
    // pass; a render from 0 to 0 still ends at 0.
    if (params.get_level() == 0 || map.needs_no_antialiasing())
        last_pass = std::min(end_pass > 0 ? end_pass : 1, start_pass);
    // True when no selective refinement follows: either the passes end before 0 or supersampling
    // covers every pixel. Otherwise the full-resolution pass has to leave the marks from which
    // pass 0 picks its pixels.
    const bool single_pass = last_pass != 0 || params.is_all_pixels();
    if (!single_pass && request.reset_progressive_info)
        target.for_each([](RenderingBlock& block, ExportChannelsMask) { block.clear_progressive_infos(); });

    const PassContext pass_context(map, sampling_flags, context, channels, lead.get_rectangle().x0,
                                   lead.get_rectangle().y0, target, params);
    auto set_all = [&target](auto setter) {
        target.for_each([&setter](RenderingBlock& block, ExportChannelsMask) { setter(block); });
    };
    bool succeeded = true;
    try
    {
        if (pass > 0)
        {
            if (done < height)
            {
                // The pass functions move done forward by reference. They may succeed with rows
                // left, which is why success and the row count are tested together below.
                succeeded = pass == 1 ? process_full_resolution_pass(pass_context, single_pass, done)
                                      : process_undersampling_pass(pass_context, pass, done);
                if (succeeded && done == height)
                {
                    set_all([](RenderingBlock& block) { block.set_current_pass_complete(true); });
                    if (pass == last_pass)
                        set_all([](RenderingBlock& block) { block.set_complete(true); });
                    // Tells a later pass 0 that it can go straight to supersampling.
                    if (pass == 1)
                        set_all([](RenderingBlock& block) { block.set_full_resolution_complete(true); });
                    // Read back after the setters because done is written to the blocks at the
                    // end; the old value would overwrite the count the blocks hold now.
                    done = lead.get_scanline_count();
                }
            }
        }
        else
        {
            // Taken when pass 0 is requested before full resolution was finished, for example by
            // jumping ahead; an unfinished stage resumes here at its next row.
            if (!lead.is_full_resolution_complete() && done < height)
            {
                succeeded = process_full_resolution_pass(pass_context, single_pass, done);
                if (succeeded && done == height)
                {
                    set_all([](RenderingBlock& block) { block.set_full_resolution_complete(true); });
                    // At level 0 no second stage follows, so the target is complete with the
                    // full-resolution rows.
                    if (params.get_level() == 0)
                        set_all([](RenderingBlock& block) { block.set_complete(true); });
                    done = lead.get_scanline_count();
                }
            }
            // Supersampling can start in the same call if the count read back above lies below the
            // height; an abort in the first stage keeps it from starting.
            if (succeeded && params.get_level() > 0 && lead.is_full_resolution_complete() && done < height)
            {
                // Three cases: refine the whole block, finish at once when no block has a marked
                // pixel, or refine the marked pixels.
                if (params.is_all_pixels())
                    succeeded = process_supersampling_pass(pass_context, true, done);
                else if (!target.has_dirty_pixels())
                    done = height;
                else
                    succeeded = process_supersampling_pass(pass_context, false, done);
                if (succeeded && done == height)
                {
                    set_all([](RenderingBlock& block) {
                        block.set_current_pass_complete(true);
                        block.set_complete(true);
                    });
                    done = lead.get_scanline_count();
                }
            }
        }
    }
    catch (...)
    {
        // Records the rows finished before the failure, so that a repeated call resumes after
        // them.
        set_all([done](RenderingBlock& block) { block.set_scanline_count(done); });
        throw;
    }
    // Also reached after an abort: the finished rows are kept in each block, not just in the lead.
    set_all([done](RenderingBlock& block) { block.set_scanline_count(done); });

    if (!succeeded)
        return RenderResult::aborted;
    // The flags are asked as well, because done may have been read back after a finished pass and
    // then need not equal the height.
    if (done == height || lead.is_current_pass_complete() || lead.is_complete())
        return RenderResult::done;
    return RenderResult::incomplete;
}

RenderResult Renderer::render_internal_edges(RenderTarget& target, Map& map, uint64_t sampling_flags,
                                             SamplingContext& context, ExportChannelsMask channels)
{
    // The paint step is empty: what process_edges_view draws is already the final picture.
    return render_view_pass(
        target, map,
        [&](RenderingBlock& lead, uint32_t& done) {
            return process_edges_view(map, sampling_flags, context, channels, lead.get_rectangle().x0,
                                      lead.get_rectangle().y0, target, done);
        },
        [] {});
}

RenderResult Renderer::render_internal_dirty(RenderTarget& target, Map& map, uint64_t sampling_flags,
                                             SamplingContext& context, ExportChannelsMask channels,
                                             const RenderParams& params)
{
    return render_view_pass(
        target, map,
        [&](RenderingBlock& lead, uint32_t& done) {
            // Cleared before the first row only; a resumed call must keep the marks of the rows
            // drawn earlier, since the picture is painted from them.
            if (done == 0)
                target.for_each([](RenderingBlock& block, ExportChannelsMask) { block.get_dirty_bitmap().clear(); });
            const PassContext pass_context(map, sampling_flags, context, channels, lead.get_rectangle().x0,
                                           lead.get_rectangle().y0, target, params);
            // The false corresponds to a render that a selective supersampling pass follows, the
            // case in which the marks matter.
            return process_full_resolution_pass(pass_context, false, done);
        },
        [&target] {
            // Each pixel white where the full-resolution pass changed it, else black.
            target.for_each([](RenderingBlock& block, ExportChannelsMask) {
                // Each block is painted from its own marks, over the map pixels that the pass has
                // just written.
                const DirtyBitmap& dirty = block.get_dirty_bitmap();
                for (int32_t y = 0; y < block.get_height(); ++y)
                    for (int32_t x = 0; x < block.get_width(); ++x)
                    {
                        const double value = dirty.get(x, y) ? 1.0 : 0.0;
                        const double color[4] = {value, value, value, 1.0};
                        // Row data is untyped here, so the pointer type has to match the block's
                        // precision; a pixel takes four channels in both cases.
                        if (block.is_high_precision())
                            store_pixel(reinterpret_cast<double*>(block.get_high_precision_bitmap().get_row_data(y)) +
                                            4 * x,
                                        color);
                        else
                            store_pixel(reinterpret_cast<float*>(block.get_low_precision_bitmap().get_row_data(y)) +
                                            4 * x,
                                        color);
                    }
            });
        });
}

// Draws a curve's graph with the same locking, run set-up and skip handling as the map version,
// but in a single pass. It allows joining a run that a map started, provided the curve belongs to
// the prepared components.
RenderResult Renderer::render(RenderTarget& target, Curve& curve, uint64_t sampling_flags, bool use_curve_samples,
                              bool prepare_components_flag)
{
    if (target.is_complete())
        return RenderResult::done;
    try
    {
        BlockLocks locks(target);
        locks.lock_all();
        std::unique_ptr<RenderCall> call;
        {
            Zelk::Threading::RecursiveMutex::Guard guard(m_settings_lock);
            call = std::make_unique<RenderCall>(m_execution_context, m_settings_lock, m_calls_in_progress);
            const RenderResult prepared = prepare_components(curve, call->is_first(), 1, prepare_components_flag);
            // Done before the preparation result is examined, so the blocks have their pass
            // numbers even when this call returns early.
            target.for_each([](RenderingBlock& block, ExportChannelsMask) {
                if (!block.is_initialized())
                    block.initialize_passes(1, 1);
            });
            if (prepared != RenderResult::done)
                return prepared;
        }
        ThreadSamplingScope scope(*this, copy_prepared_components());
        RenderResult result = RenderResult::done;
        for (const auto& pair : target)
            result = draw_curve(*pair.second, curve, sampling_flags, scope.get_context(), use_curve_samples);
        scope.close();
        if (result == RenderResult::done && !target.is_current_pass_complete() && !target.is_complete())
            Zelk::Helpers::raise_check_failed_at("target.is_current_pass_complete() || target.is_complete()",
                                                 L"incomplete rendering block", "render", RENDERER_CHECK_SOURCE);
        return result;
    }
    catch (const RenderingSkipped&)
    {
        return RenderResult::incomplete;
    }
}

// Paints the area under the curve in the first colour and the area above it in the second, with
// the boundary blended. Writes the low-precision bitmap. If the curve depends on the map position,
// nine drawings for different positions are averaged.
RenderResult Renderer::draw_curve(RenderingBlock& block, Curve& curve, uint64_t sampling_flags,
                                  SamplingContext& context, bool use_curve_samples)
{
    RenderingBlock::LowPrecisionBitmap& bitmap = block.get_low_precision_bitmap();
    const float* first = m_effective_curve_settings.first_color;
    const float* second = m_effective_curve_settings.second_color;
    const double output_width = m_effective_curve_settings.output_width;
    const int32_t height = block.get_height();
    // An incomplete curve cannot be sampled; the block gets the plain second colour and counts as
    // finished.
    if (curve.is_incomplete())
    {
        const double color[4] = {second[0], second[1], second[2], second[3]};
        block.fill(color);
        block.set_complete(true);
        return RenderResult::done;
    }
    const bool depends_on_map = curve.depends_on_position();
    // Samples per pixel column. Nine runs already smooth the picture, so the number is halved for
    // them but kept at 1 or more: 16 becomes 8, and 1 stays 1.
    uint32_t samples = use_curve_samples ? m_effective_curve_settings.samples : 1;
    if (depends_on_map)
        samples = std::max(1u, samples / 2);

    std::vector<double> depths(samples);
    const int runs = depends_on_map ? 9 : 1;
    const double sample_width = curve.get_output_width() / curve.get_sampling_scale();
    const double sample_height = curve.get_output_height() / curve.get_sampling_scale();
    for (int run = 0; run < runs; ++run)
    {
        SampleRecord record;
        // The nine positions are the centres of a 3 by 3 grid over the sampled area: run 5 has
        // column 2 and row 1, hence 2.5/3 of the width and 1.5/3 of the height.
        const double px = depends_on_map ? (run % 3 + 0.5) * sample_width / 3 : 0.0;
        const double py = depends_on_map ? (run / 3 + 0.5) * sample_height / 3 : 0.0;
        for (int32_t column = 0; column < block.get_width(); ++column)
        {
            // Checked per column; an abort leaves the block partly drawn and not marked complete.
            if (!m_execution_context.is_active())
                return RenderResult::aborted;
            // Uses the column's position in the whole output and not in the block, so neighbouring
            // blocks continue the same curve.
            const double u = (block.get_rectangle().x0 + column) / output_width;
            double smallest = std::numeric_limits<double>::infinity();
            double largest = -std::numeric_limits<double>::infinity();
            for (uint32_t k = 0; k < samples; ++k)
            {
                // A fresh record for each sample keeps the value and checksum of the previous one
                // from leaking into the next.
                record = SampleRecord{};
                record.x = px;
                record.y = py;
                // Spreads the samples across the column: for output width 200 and 4 samples,
                // column 10 is sampled at 0.05, 0.05125, 0.0525 and 0.05375.
                record.t = u + k / (output_width * samples);
                curve.compute_sample(record, context, nullptr, sampling_flags);
                // Distance from the top edge down to the curve, in rows: value 1 gives 0, value 0
                // the full height, and 0.755 at height 100 gives 24.5.
                depths[k] = (1.0 - record.value) * height;
                smallest = std::min(smallest, depths[k]);
                largest = std::max(largest, depths[k]);
            }
            // Rows above the highest sample need no blending, nor do those from blend_end on. The
            // limits are held to the block, as values outside [0, 1] give depths beyond its edges.
            const int32_t top = static_cast<int32_t>(Zelk::Math::truncate(std::max(0.0, smallest)));
            const int32_t blend_end = static_cast<int32_t>(std::ceil(std::min<double>(height, largest)));
            for (int32_t row = 0; row < height; ++row)
            {
                double color[4];
                if (row < top)
                    std::copy(second, second + 4, color);
                else if (row < blend_end)
                {
                    // Share of the row lying above the curve, averaged over the samples. A depth
                    // of 24.5 counts 1 for rows 0 to 23, 0.5 for row 24 and nothing below.
                    double coverage = 0.0;
                    for (uint32_t k = 0; k < samples; ++k)
                    {
                        const double whole = Zelk::Math::truncate(depths[k]);
                        if (whole > row)
                            coverage += 1.0;
                        else if (whole == row)
                            coverage += depths[k] - whole;
                    }
                    coverage /= samples;
                    // Coverage 0 gives the first colour and 1 the second, so the blend meets the
                    // plain areas on both sides.
                    for (int c = 0; c < 4; ++c)
                        color[c] = first[c] + (static_cast<double>(second[c]) - first[c]) * coverage;
                }
                else
                    std::copy(first, first + 4, color);
                float* pixel = reinterpret_cast<float*>(bitmap.get_row_data(row)) + 4 * column;
                // The first run overwrites what the bitmap held; later runs add to it, so the
                // pixels are sums until the last run is over.
                for (int c = 0; c < 4; ++c)
                    pixel[c] = run == 0 ? static_cast<float>(color[c]) : pixel[c] + static_cast<float>(color[c]);
            }
        }
    }
    // Turns the sums of the nine runs into averages; a single run needs no scaling.
    if (runs == 9)
        for (int32_t row = 0; row < height; ++row)
        {
            float* pixel = reinterpret_cast<float*>(bitmap.get_row_data(row));
            for (int32_t i = 0; i < 4 * block.get_width(); ++i)
                pixel[i] *= 1.0f / 9.0f;
        }
    block.set_complete(true);
    return RenderResult::done;
}

// ---- Thread sampling scope ----

Renderer::ThreadSamplingScope::ThreadSamplingScope(Renderer& renderer,
                                                   const std::vector<SamplableComponent*>& components)
    : m_renderer(renderer)
{
    // A nested scope reuses the context already installed. It then owns nothing, and its close
    // leaves the binding to the outer scope.
    m_context = static_cast<SamplingContext*>(renderer.m_sampling_context.get());
    if (m_context != nullptr)
        return;
    m_context = new SamplingContext(renderer.m_slot_count);
    m_owned = true;
    // Room is made beforehand so that push_back cannot fail after a bind, which would leave a
    // bound component out of the clean-up.
    m_bound.reserve(components.size());
    try
    {
        for (SamplableComponent* component : components)
        {
            component->bind_sampling_context(*m_context);
            m_bound.push_back(component);
        }
        // Installed once the whole list is bound, so get_sampling_context does not hand out a
        // half-bound context.
        renderer.m_sampling_context.set(m_context);
    }
    catch (...)
    {
        // Unbind what was bound; the binding failure is the one that goes on.
        for (SamplableComponent* component : m_bound)
        {
            // A destructor does not run for an object whose constructor throws, so the clean-up
            // happens here. Each unbind has its own try, so one failure does not keep the others
            // bound.
            try
            {
                component->unbind_sampling_context(*m_context);
            }
            catch (const Zelk::Exception& error)
            {
                Zelk::Kernel::report_exception(error);
            }
        }
        delete m_context;
        m_context = nullptr;
        m_owned = false;
        throw;
    }
}

Renderer::ThreadSamplingScope::~ThreadSamplingScope()
{
    // An exception must not leave a destructor, so a failed unbind is reported instead. After an
    // explicit close this does nothing.
    try
    {
        close();
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::report_exception(error);
    }
}

void Renderer::ThreadSamplingScope::close()
{
    if (!m_owned)
        return;
    // Cleared first, so that a second close, including the destructor's after a throw from here,
    // does not unbind or delete again.
    m_owned = false;
    m_renderer.m_sampling_context.set(nullptr);
    // Collects failures while the remaining components are still unbound; the context must outlive
    // this loop, since each unbind uses it.
    Zelk::DeferredException deferred;
    for (SamplableComponent* component : m_bound)
        deferred.run([&] { component->unbind_sampling_context(*m_context); });
    m_bound.clear();
    delete m_context;
    m_context = nullptr;
    // Raised last, when the context is deleted and the members are reset, so an error does not
    // leak the context.
    deferred.raise_if_any();
}

} // namespace PVNLib
