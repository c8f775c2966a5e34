// The renderer of one rendering context: the abort switch of its renders, the sampling-context slots that
// the prepared components allocate, and the calling thread's sampling context while a render runs.
#pragma once

#include "PVNLib/SamplingContext.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <vector>

namespace PVNLib
{

class CacheStorage;
class DataExchange;
class DataExchangeStorage;
class EnvironmentStorage;
class SamplableComponent;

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
             DataExchangeStorage* input_data_storage);
    ~Renderer() override;

    void release() override;
    void dispose() override;

    CacheStorage* get_cache_storage() const { return m_cache_storage; }
    EnvironmentStorage* get_environment_storage() const { return m_environment_storage; }
    DataExchange& get_data_exchange() const;
    void set_data_exchange(DataExchange* data_exchange) { m_data_exchange = data_exchange; }
    bool has_input_data_storage() const { return m_input_data_storage != nullptr; }
    DataExchangeStorage& get_input_data_storage() const;
    void set_input_data_storage(DataExchangeStorage* storage) { m_input_data_storage = storage; }

    // Abort switch of every render of this renderer; long loops poll it.
    Zelk::Threading::ExecutionContext& get_execution_context() { return m_execution_context; }

    // Effective sampling rate divided by effective size; NaN until the first run applied settings.
    double get_sampling_step() const { return m_sampling_step; }

    // The next free slot index; the count advances. Called by components while the renderer
    // initialises them for a pass.
    uint32_t allocate_sampling_context_slot();
    uint32_t get_sampling_context_slot_count() const { return m_slot_count; }
    // Starts a new slot allocation for a pass.
    void reset_sampling_context_slots() { m_slot_count = 0; }

    // The calling thread's sampling context; StateError outside a render.
    SamplingContext& get_sampling_context() const;

private:
    CacheStorage* m_cache_storage;
    EnvironmentStorage* m_environment_storage;
    DataExchange* m_data_exchange;
    DataExchangeStorage* m_input_data_storage;
    double m_sampling_step;
    Zelk::Threading::ExecutionContext m_execution_context;
    Zelk::Threading::ThreadLocal m_sampling_context;
    uint32_t m_slot_count = 0;
};

} // namespace PVNLib
