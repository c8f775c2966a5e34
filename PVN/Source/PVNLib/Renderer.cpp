#include "PVNLib/Renderer.h"

#include "PVNLib/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <limits>

namespace PVNLib
{

Renderer::Renderer(CacheStorage* cache_storage, EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                   DataExchangeStorage* input_data_storage)
    : m_cache_storage(cache_storage),
      m_environment_storage(environment_storage),
      m_data_exchange(data_exchange),
      m_input_data_storage(input_data_storage),
      m_sampling_step(std::numeric_limits<double>::quiet_NaN())
{
}

Renderer::~Renderer()
{
    prepare_destruction();
}

void Renderer::release()
{
    Zelk::Object::release();
}

void Renderer::dispose()
{
}

DataExchange& Renderer::get_data_exchange() const
{
    if (m_data_exchange == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Data exhange is not set for the renderer '%ls'", Zelk::describe_object(this).c_str()));
    return *m_data_exchange;
}

DataExchangeStorage& Renderer::get_input_data_storage() const
{
    if (m_input_data_storage == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Renderer %p doesn't have input data storage", static_cast<const void*>(this)));
    return *m_input_data_storage;
}

uint32_t Renderer::allocate_sampling_context_slot()
{
    if (m_slot_count == std::numeric_limits<uint32_t>::max())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Sampling context slots overflow at renderer %p.", static_cast<const void*>(this)));
    return m_slot_count++;
}

SamplingContext& Renderer::get_sampling_context() const
{
    auto* context = static_cast<SamplingContext*>(m_sampling_context.get());
    if (context == nullptr)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Sampling context not available for renderer %p.", static_cast<const void*>(this)));
    return *context;
}

Renderer::ThreadSamplingScope::ThreadSamplingScope(Renderer& renderer,
                                                   const std::vector<SamplableComponent*>& components)
    : m_renderer(renderer)
{
    m_context = static_cast<SamplingContext*>(renderer.m_sampling_context.get());
    if (m_context != nullptr)
        return;
    m_context = new SamplingContext(renderer.m_slot_count);
    m_owned = true;
    m_bound.reserve(components.size());
    try
    {
        for (SamplableComponent* component : components)
        {
            component->bind_sampling_context(*m_context);
            m_bound.push_back(component);
        }
        renderer.m_sampling_context.set(m_context);
    }
    catch (...)
    {
        // Unbind what was bound; the binding failure is the one that goes on.
        for (SamplableComponent* component : m_bound)
        {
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
    m_owned = false;
    m_renderer.m_sampling_context.set(nullptr);
    Zelk::DeferredException deferred;
    for (SamplableComponent* component : m_bound)
        deferred.run([&] { component->unbind_sampling_context(*m_context); });
    m_bound.clear();
    delete m_context;
    m_context = nullptr;
    deferred.raise_if_any();
}

} // namespace PVNLib
