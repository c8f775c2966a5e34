/*
 * Owns the components of one filter graph by name and takes them through creation, loading,
 * connection, saving and removal. Loading works in passes: all components are created first, then
 * masters, connections and remappers are applied, and the root map is looked up at the end. Curve
 * presets are graphs of service components, built on demand, shared through a reference-counted
 * cache and linked to the points that use them. Operations that change many components hold the
 * notification lock through NotificationGuard. Control values are copied to and from presets by
 * component name.
 */
#include "PVNLib/Graph/ComponentManager.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/ControlsOrder.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/MapControlSamplingSources.h"
#include "PVNLib/Graph/PresetControls.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ServiceComponents.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

#include <limits>
#include <memory>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Holds a renderer's execution context aborted (running work has left it) and activates it again.
class AbortedExecution : public Zelk::Features::NonCopyable
{
public:
    // A null renderer gives a guard that does nothing, so callers can declare it unconditionally
    // and pass null when no work has to be stopped.
    explicit AbortedExecution(Renderer* renderer)
        : m_context(renderer != nullptr ? &renderer->get_execution_context() : nullptr)
    {
        if (m_context != nullptr)
            m_context->abort();
    }
    ~AbortedExecution()
    {
        if (m_context != nullptr)
            m_context->activate();
    }

private:
    Zelk::Threading::ExecutionContext* m_context;
};

// Returns null for a null component, for one that is not samplable and for one that has no
// renderer yet, so the result can go straight to AbortedExecution.
Renderer* find_renderer(const FilterComponent* component)
{
    const auto* samplable = dynamic_cast<const SamplableComponent*>(component);
    return samplable != nullptr && samplable->has_renderer() ? &samplable->get_renderer() : nullptr;
}

// For clean-up that fails while another exception is on its way out: the second failure goes to
// the log so that the first one stays what the caller sees.
void log_cleanup_failure(const wchar_t* step, const std::wstring& reason)
{
    Zelk::Kernel::log_message(format(L"[PVNLib::ComponentManager] %ls failed: %ls\n", step, reason.c_str()));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Notification guard

ComponentManager::NotificationGuard::NotificationGuard(ComponentManager& manager) : m_manager(&manager)
{
    m_manager->lock_notifications();
}

ComponentManager::NotificationGuard::~NotificationGuard()
{
    if (m_manager == nullptr)
        return;
    // The lock was raised by this guard, so the count is above 0 and the unlock cannot fail.
    if (m_manager->m_notification_lock > 0)
        --m_manager->m_notification_lock;
}

// Forgets the manager before unlocking, so the destructor does not lower the count a second time.
// The result is the number of locks still held: with two nested guards the inner unlock returns 1
// and the outer one 0.
int32_t ComponentManager::NotificationGuard::unlock()
{
    ComponentManager* manager = m_manager;
    m_manager = nullptr;
    return manager->unlock_notifications();
}

// Waves can nest, and the set of reached points is cleared at the outermost begin and end alone.
// For begin, begin, end, end the depth runs 1, 2, 1, 0, and points reached inside the inner wave
// still count as reached until the last end.
void ComponentManager::begin_change_wave()
{
    if (m_change_wave_depth++ == 0)
        m_change_wave_reached.clear();
}

void ComponentManager::end_change_wave()
{
    if (--m_change_wave_depth == 0)
        m_change_wave_reached.clear();
}

// Returns true the first time a point is reported since the set was last cleared and false on
// repeats, which lets a walk through connections stop at a point it has already handled.
bool ComponentManager::reach_in_change_wave(const ConnectionPoint* point)
{
    return m_change_wave_reached.insert(point).second;
}

// ---------------------------------------------------------------------------------------------
// Construction and release

ComponentManager::ComponentManager(TheComponentDispatcher& dispatcher) : m_dispatcher(dispatcher)
{
    // This way of construction registers no curve presets and creates just the root map.
    try
    {
        create_root_map();
    }
    catch (...)
    {
        abandon_construction();
        throw;
    }
}

ComponentManager::ComponentManager(TheComponentDispatcher& dispatcher, const DataItem* curve_presets)
    : m_dispatcher(dispatcher)
{
    try
    {
        construct_blank(curve_presets);
    }
    catch (...)
    {
        abandon_construction();
        throw;
    }
}

ComponentManager::ComponentManager(TheComponentDispatcher& dispatcher, const DataItem* curve_presets,
                                   const DataItem& filter_item)
    : m_dispatcher(dispatcher)
{
    try
    {
        construct_loaded(curve_presets, filter_item);
    }
    catch (...)
    {
        abandon_construction();
        throw;
    }
}

ComponentManager::~ComponentManager()
{
    prepare_destruction();
}

// The destructor does not run after a constructor has thrown, so the teardown is done here.
// Release and dispose are tried separately: a failing release must not keep dispose from deleting
// the components that are left.
void ComponentManager::abandon_construction() noexcept
{
    // The original failure is what the caller must see; a failing clean-up is only logged.
    try
    {
        release();
    }
    catch (const Zelk::Exception& error)
    {
        log_cleanup_failure(L"Release of a component manager after a failed construction",
                            Zelk::describe_exception(error));
    }
    catch (...)
    {
        log_cleanup_failure(L"Release of a component manager after a failed construction", L"unknown exception");
    }
    try
    {
        dispose();
    }
    catch (const Zelk::Exception& error)
    {
        log_cleanup_failure(L"Disposal of a component manager after a failed construction",
                            Zelk::describe_exception(error));
    }
    catch (...)
    {
        log_cleanup_failure(L"Disposal of a component manager after a failed construction", L"unknown exception");
    }
}

void ComponentManager::create_root_map()
{
    // The name matters as well as the class, because get_lighting_root finds the root component
    // under "result".
    FilterComponent* root = create_component(RootComponent::get_class_info_static().get_class_name(), L"result");
    m_root_map = Zelk::checked_cast<Map>(root);
}

void ComponentManager::construct_blank(const DataItem* curve_presets)
{
    // Presets come first, so null or broken preset data ends the construction before the root map
    // exists.
    register_curve_presets(curve_presets);
    create_root_map();
}

void ComponentManager::construct_loaded(const DataItem* curve_presets, const DataItem& filter_item)
{
    // Serialization is started before the try block and stopped exactly once on either path: in
    // the catch block after a failure, or after the block on success.
    m_dispatcher.start_serialization();
    try
    {
        register_curve_presets(curve_presets);
        m_root_map = nullptr;
        NotificationGuard guard(*this);
        release_stored_components();
        m_group_names.clear();
        // The names must be in place before the components are read, because instantiate_group
        // looks up a group's members in m_group_names and throws if the group is missing.
        read_group_names(filter_item);
        read_components(filter_item.get_item(L"Components"), nullptr, std::wstring(), true);
        m_group_names.clear();
        guard.unlock();

        // The root of a loaded filter is found by its class, whatever name the item gave it. The
        // notification lock has been lifted by now.
        FilterComponent* root = find_component_of_class(RootComponent::get_class_info_static().get_class_name());
        if (root == nullptr)
            throw Zelk::StateError(
                format(L"Cannot find root component in component manager %p.", static_cast<const void*>(this)));
        m_root_map = Zelk::checked_cast<Map>(root);
        // Setup is completed in a pass of its own, after the connections are made and m_root_map
        // is set, so a component can rely on the whole graph.
        for (const auto& entry : m_components)
            if (auto* renderable = dynamic_cast<RenderableComponent*>(entry.second))
                renderable->complete_setup();
    }
    catch (...)
    {
        m_group_names.clear();
        try
        {
            m_dispatcher.stop_serialization();
        }
        catch (const Zelk::Exception& error)
        {
            log_cleanup_failure(L"Ending the serialization of a failed load", Zelk::describe_exception(error));
        }
        throw;
    }
    m_dispatcher.stop_serialization();
}

void ComponentManager::release_stored_components()
{
    // Every component is tried; the first failure is raised afterwards. The components stay stored.
    Zelk::DeferredException deferred;
    for (const auto& entry : m_components)
        if (entry.second != nullptr)
            deferred.run([&] { entry.second->release(); });
    deferred.raise_if_any();
}

// Takes the graph down under the notification lock. Components other than service ones go first,
// then cached presets whose count is 0. Whatever is left, such as a preset still referenced or a
// service component outside the cache, is reported as an error unless an earlier failure is
// already held. The unlock and the base release run in every case, and the held exception is
// thrown last.
void ComponentManager::release()
{
    Zelk::DeferredException deferred;
    m_root_map = nullptr;
    lock_notifications();
    remove_service_free_components(&deferred);
    remove_unreferenced_presets(&deferred);
    if (!deferred.has_exception() && !m_components.empty())
        deferred.keep(Zelk::RuntimeError(format(L"Components storage still has components in component manager %p.",
                                                static_cast<const void*>(this))));
    m_curve_presets = nullptr;
    deferred.run([&] { unlock_notifications(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void ComponentManager::dispose()
{
    lock_notifications();
    // Passing null drops both the step limit and the collecting of exceptions, so a failure here
    // goes directly to the caller.
    remove_service_free_components(nullptr);
    remove_unreferenced_presets(nullptr);
    unlock_notifications();
    Zelk::Object::dispose();
}

// Removes every entry that is not a service component, null entries included. With a deferred
// exception object the walk ends at the first failure and leaves the remaining entries in place.
void ComponentManager::remove_service_free_components(Zelk::DeferredException* deferred)
{
    // Each removal may remove or change other entries, so the walk restarts from the first entry.
    uint64_t limit = m_components.size();
    // Counts the entries visited since the last restart. With three entries stored, a fourth step
    // without a removal exceeds the limit and ends the walk with an error.
    uint64_t steps = 0;
    auto it = m_components.begin();
    while (it != m_components.end())
    {
        if (deferred != nullptr && ++steps > limit)
        {
            deferred->keep(Zelk::RuntimeError(
                format(L"Components container @%p has exceeded its iteraton limit of %llu.",
                       static_cast<const void*>(&m_components), static_cast<unsigned long long>(limit))));
            return;
        }
        if (it->second != nullptr && it->second->is_service_component())
        {
            ++it;
            continue;
        }
        // The pointer is cleared before the component is deleted, so m_root_map does not outlive
        // the root.
        if (it->second == m_root_map)
            m_root_map = nullptr;
        if (deferred == nullptr)
        {
            remove_entry(it);
        }
        else
        {
            deferred->run([&] { remove_entry(it); });
            if (deferred->has_exception())
                return;
        }
        it = m_components.begin();
        steps = 0;
        limit = m_components.size();
    }
}

void ComponentManager::remove_unreferenced_presets(Zelk::DeferredException* deferred)
{
    // A full pass that meets nothing but referenced entries ends the loop; after each removal the
    // walk starts again, because the erased iterator can no longer be advanced.
    auto it = m_curve_preset_cache.begin();
    while (it != m_curve_preset_cache.end())
    {
        if (it->second.references > 0)
        {
            ++it;
            continue;
        }
        FilterComponent* component = it->second.component;
        if (deferred == nullptr)
        {
            // The component is removed if the storage still holds this very object under its name.
            // Otherwise just the cache entry is dropped.
            if (find_component(component->get_name()) == component)
                remove_component_with_sources(component);
        }
        else
        {
            // An exception kept by the component walk before must not end this walk: only a failure here does.
            bool removed = false;
            deferred->run([&] {
                if (find_component(component->get_name()) == component)
                    remove_component_with_sources(component);
                // Reached if nothing above threw, which tells a failure of this removal apart from
                // an exception that deferred already held.
                removed = true;
            });
            if (!removed)
                return;
        }
        m_curve_preset_cache.erase(it);
        it = m_curve_preset_cache.begin();
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

FilterComponent* ComponentManager::create_component(const std::wstring& class_name, const std::wstring& name,
                                                    bool service)
{
    // Instantiation kind 1 allows one component of the class per manager, so the storage is
    // searched for an existing one before the dispatcher creates anything.
    const ClassInfo info = m_dispatcher.get_class_info(class_name);
    if (info.get_instantiation_kind() == 1 && find_component_of_class(class_name) != nullptr)
        throw Zelk::StateError(
            format(L"Unable to create a second instance for single instance class %ls.", class_name.c_str()));
    FilterComponent* component = m_dispatcher.create_component(*this, class_name, service ? 1 : 0);
    try
    {
        component->set_name(name, true);
    }
    catch (...)
    {
        // The component is not in m_components yet, so nothing else would delete it. The
        // unique_ptr does so when the block is left, after release has been tried.
        std::unique_ptr<FilterComponent> owned(component);
        try
        {
            component->release();
        }
        catch (const Zelk::Exception& error)
        {
            log_cleanup_failure(L"Release of a component that could not be named", Zelk::describe_exception(error));
        }
        throw;
    }
    // Stored after naming has succeeded, so the map key and the component's own name agree from
    // the start.
    m_components[name] = component;
    return component;
}

FilterComponent* ComponentManager::create_component(const std::wstring& class_name)
{
    return create_component(class_name, generate_component_name(class_name, false), false);
}

RenderableComponent* ComponentManager::create_renderable_component(const std::wstring& class_name,
                                                                   const std::wstring& name, bool service)
{
    FilterComponent* component = create_component(class_name, name, service);
    auto* renderable = dynamic_cast<RenderableComponent*>(component);
    if (renderable == nullptr)
        throw Zelk::ArgumentError(format(L"Component %ls renderability state missmatch.", class_name.c_str()));
    return renderable;
}

RenderableComponent* ComponentManager::create_slave_component(const std::wstring& class_name, const std::wstring& name,
                                                              const std::wstring& master_name)
{
    RenderableComponent* slave = create_renderable_component(class_name, name, false);
    slave->set_master_by_name(master_name);
    return slave;
}

RenderableComponent* ComponentManager::create_slave_component(const std::wstring& class_name,
                                                              const std::wstring& master_name)
{
    return create_slave_component(class_name, generate_component_name(class_name, false), master_name);
}

RenderableComponent* ComponentManager::create_service_component(const std::wstring& class_name)
{
    return create_renderable_component(class_name, generate_component_name(class_name, true), true);
}

RenderableComponent* ComponentManager::create_service_component(const std::wstring& class_name,
                                                                const std::wstring& name)
{
    return create_renderable_component(class_name, name, true);
}

// An item's name is the class of the component, and its id parameter is the component's name.
FilterComponent* ComponentManager::create_component_from_item(const DataItem& item)
{
    return create_component_from_item(item, item.get_parameter(L"id").get_id());
}

FilterComponent* ComponentManager::create_component_from_item(const DataItem& item, const std::wstring& name)
{
    FilterComponent* component = create_component(item.get_name(), name, false);
    FetchItemHolder holder(item);
    // The component is already stored when its data is read, so if fetch throws it still belongs
    // to the manager and goes with the manager's teardown.
    component->fetch(holder);
    return component;
}

// ---------------------------------------------------------------------------------------------
// Names

std::wstring ComponentManager::generate_component_name(const std::wstring& class_name, bool service) const
{
    // The class name is lowered and numbered from 01, and the first free number is taken. For a
    // class "Noise" with "noise 01" in use the result is "noise 02"; a service component would get
    // "service_noise 01". Numbers above 99 simply grow wider, as in "noise 100". The name is not
    // reserved: until a component is stored under it, the next call returns the same one.
    const std::wstring base = (service ? L"service_" : L"") + Zelk::Strings::to_lower(class_name);
    for (uint32_t i = 1; i < std::numeric_limits<uint32_t>::max(); ++i)
    {
        std::wstring candidate = format(L"%ls %02u", base.c_str(), i);
        if (!has_component(candidate))
            return candidate;
    }
    throw Zelk::StateError(format(
        L"Iteration limit exceeded while trying to generate new component name for class '%ls'.", class_name.c_str()));
}

void ComponentManager::generate_component_names(const std::wstring& class_name, bool service, uint32_t count,
                                                NameSet& names) const
{
    // A count of 0 is refused because the loop compares after counting up and would run past 0
    // without matching it.
    if (count == 0)
        throw Zelk::ArgumentError(L"At least one component name must be generated.");
    const std::wstring base = (service ? L"service_" : L"") + Zelk::Strings::to_lower(class_name);
    uint32_t added = 0;
    for (uint32_t i = 1; i < std::numeric_limits<uint32_t>::max(); ++i)
    {
        std::wstring candidate = format(L"%ls %02u", base.c_str(), i);
        // Names already in the set are skipped and not counted, so the set grows by exactly count.
        // With "noise 01" stored, "noise 02" in the set and a count of 2, the call adds "noise 03"
        // and "noise 04".
        if (has_component(candidate) || !names.insert(candidate).second)
            continue;
        if (++added == count)
            return;
    }
    throw Zelk::StateError(format(
        L"Iteration limit exceeded while trying to generate new component names for class '%ls'.", class_name.c_str()));
}

std::wstring ComponentManager::generate_group_id(const std::wstring& class_name, const std::wstring& group_name) const
{
    // An empty group name means that the component belongs to no group, so its group id is empty
    // too.
    if (group_name.empty())
        return std::wstring();
    return get_component(group_name)->get_group_info().generate_group_id(class_name);
}

// ---------------------------------------------------------------------------------------------
// Lookups

FilterComponent* ComponentManager::find_component(const std::wstring& name) const
{
    // A missing name and an entry that holds null both give null, so has_component reports either
    // of them as absent.
    auto it = m_components.find(name);
    return it != m_components.end() ? it->second : nullptr;
}

bool ComponentManager::has_component(const std::wstring& name) const
{
    return find_component(name) != nullptr;
}

FilterComponent* ComponentManager::get_component(const std::wstring& name) const
{
    FilterComponent* component = find_component(name);
    if (component == nullptr)
        throw Zelk::ArgumentError(format(L"Component %ls could not be found in component manager %p.", name.c_str(),
                                         static_cast<const void*>(this)));
    return component;
}

RenderableComponent* ComponentManager::get_renderable_component(const std::wstring& name) const
{
    auto* renderable = dynamic_cast<RenderableComponent*>(get_component(name));
    if (renderable == nullptr)
        throw Zelk::ArgumentError(format(L"Component %ls renderability state missmatch.", name.c_str()));
    return renderable;
}

ConnectionPoint* ComponentManager::get_connection_point(const std::wstring& component_name,
                                                        const std::wstring& point_name) const
{
    ConnectionPoint* point =
        get_renderable_component(component_name)->get_interface().find_connection_point(point_name);
    // A missing point is reported as a StateError here, while a missing or non-renderable
    // component has already thrown an ArgumentError in the call above.
    if (point == nullptr)
        throw Zelk::StateError(format(L"Could not find connection point %ls in component %ls.", point_name.c_str(),
                                      component_name.c_str()));
    return point;
}

FilterComponent* ComponentManager::find_component_of_class(const std::wstring& class_name) const
{
    // Goes through the storage in name order and returns the first match, so the result is
    // unambiguous just for classes that have a single instance.
    for (const auto& entry : m_components)
        if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == class_name)
            return entry.second;
    return nullptr;
}

Map& ComponentManager::get_root_map()
{
    if (m_root_map == nullptr)
        throw Zelk::StateError(format(L"Missing root map in component manager %p.", static_cast<const void*>(this)));
    return *m_root_map;
}

const Map& ComponentManager::get_root_map() const
{
    if (m_root_map == nullptr)
        throw Zelk::StateError(format(L"Missing root map in component manager %p.", static_cast<const void*>(this)));
    return *m_root_map;
}

// ---------------------------------------------------------------------------------------------
// Removal

void ComponentManager::remove_entry(Components::iterator entry)
{
    // Removes one component and leaves its sources stored. A null entry is simply erased;
    // otherwise the component is released, then deleted, then erased from the map.
    FilterComponent* component = entry->second;
    if (component == nullptr)
    {
        m_components.erase(entry);
        return;
    }
    if (auto* renderable = dynamic_cast<RenderableComponent*>(component))
    {
        // The connection state has to be read before disconnect_all changes it. Rendering is
        // stopped just for a samplable component that is connected.
        const bool sampled = dynamic_cast<SamplableComponent*>(component) != nullptr && renderable->is_connected(false);
        // Lives until the block is left, so disconnecting, releasing and deleting all happen while
        // the execution context is aborted.
        AbortedExecution aborted(sampled ? find_renderer(component) : nullptr);
        renderable->disconnect_all();
        renderable->release();
        delete renderable;
        m_components.erase(entry);
        return;
    }
    // Whatever is not renderable must be of the non-renderable kind, and the check below also
    // rules out a samplable one, so this path needs no renderer to be stopped.
    if (dynamic_cast<NonRenderableComponent*>(component) == nullptr)
        Zelk::raise_type_cast_error(component, "PVNLib::NonRenderableComponent");
    if (dynamic_cast<SamplableComponent*>(component) != nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot be samplable.");
    component->release();
    delete component;
    m_components.erase(entry);
}

void ComponentManager::remove_component(const std::wstring& name)
{
    auto it = m_components.find(name);
    if (it == m_components.end() || it->second == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot find component '%ls' in component manager %p.", name.c_str(),
                                         static_cast<const void*>(this)));
    remove_entry(it);
}

// The name is copied: removal deletes the component that owns the string.
void ComponentManager::remove_component(FilterComponent* component)
{
    const std::wstring name = component->get_name();
    remove_component(name);
}

ComponentManager::Components::iterator ComponentManager::remove_component_with_sources(FilterComponent* component)
{
    const std::wstring name = component->get_name();
    return remove_component_with_sources(name);
}

ComponentManager::Components::iterator ComponentManager::remove_component_with_sources(const std::wstring& name)
{
    auto it = m_components.find(name);
    if (it == m_components.end() || it->second == nullptr)
        throw Zelk::ArgumentError(format(L"Cannot find component '%ls' in component manager %p.", name.c_str(),
                                         static_cast<const void*>(this)));
    remove_component_entry(it, true);
    // Removing sources may erase neighbouring entries, so the next position is searched by name
    // instead of being advanced from the old iterator. If "b" goes together with its source "c"
    // from a, b, c, d, the result points to "d".
    return m_components.upper_bound(name);
}

// Deletes the component and, on request, everything that feeds it, by calling itself for each
// source before the component itself goes. A component that is not renderable has no interface to
// follow and is deleted alone.
void ComponentManager::remove_component_entry(Components::iterator entry, bool with_sources)
{
    FilterComponent* component = entry->second;
    auto* renderable = dynamic_cast<RenderableComponent*>(component);
    if (!with_sources || renderable == nullptr)
    {
        if (renderable == nullptr)
        {
            component->release();
            delete component;
            m_components.erase(entry);
            return;
        }
        remove_entry(entry);
        return;
    }
    const std::wstring name = entry->first;
    // The renderer comes from the root map here, not from the component being removed. Without a
    // root map, or with one that has no renderer, nothing is aborted.
    Renderer* renderer = renderable->is_connected(false) ? find_renderer(m_root_map) : nullptr;
    AbortedExecution aborted(renderer);
    for (ConnectionPoint* point : renderable->get_interface())
    {
        if (!point->is_visible() || !point->is_connected())
            continue;
        RenderableComponent* source = point->get_connected_component();
        // The source leaves every point it feeds, then goes with its own sources.
        const std::vector<ConnectionPoint*> fed(source->get_outgoing_connections().begin(),
                                                source->get_outgoing_connections().end());
        // The loop runs over a copy because disconnecting a point alters the connections being
        // walked. The test skips points that by now are unconnected or take their input from
        // another component.
        for (ConnectionPoint* fed_point : fed)
            if (fed_point->is_connected() && fed_point->get_connected_component() == source)
                fed_point->connect(nullptr);
        // A source that feeds two inputs of the same component is handled once: at the first input
        // it is disconnected from both and removed, and the second input is then skipped as
        // unconnected. The comparison makes sure that the entry under this name really is the
        // source.
        auto source_entry = m_components.find(source->get_name());
        if (source_entry != m_components.end() && source_entry->second == source)
            remove_component_entry(source_entry, true);
    }
    // By now the sources are gone; what is left are the connections to components that this one
    // feeds.
    renderable->disconnect_all();
    renderable->release();
    delete renderable;
    m_components.erase(name);
}

// ---------------------------------------------------------------------------------------------
// Notification lock

int32_t ComponentManager::unlock_notifications()
{
    // The count is unsigned in effect: an unlock without a matching lock throws instead of taking
    // it below 0.
    if (m_notification_lock == 0)
        throw Zelk::StateError(L"Lock/Unlock invalidate mismath.");
    return --m_notification_lock;
}

// ---------------------------------------------------------------------------------------------
// Curve presets

void ComponentManager::register_curve_presets(const DataItem* curve_presets)
{
    // Stores the pointer to the preset data, which later calls to acquire_curve_preset read from,
    // so the data has to stay alive as long as presets are requested.
    m_curve_presets = curve_presets;
    if (m_curve_presets == nullptr)
        throw Zelk::StateError(
            format(L"Curve presets was not initialized in component manager %p.", static_cast<const void*>(this)));
    NotificationGuard guard(*this);
    const DataItem& index = m_curve_presets->get_item(L"Index");
    // Every preset's graph is built once and removed again at once, so that a presets file with a broken
    // definition fails here rather than when a curve input first asks for that preset.
    for_each_child(index, [&](const DataItem& entry) {
        SamplableComponent* output = build_curve_preset(entry.get_parameter(L"source").get_id());
        remove_component_with_sources(output);
    });
    // Names are collected in a second pass, after every definition has proved buildable. "Linear"
    // is refused as an id because acquire_curve_preset answers it with a built-in curve and would
    // not look at the definition.
    for_each_child(index, [&](const DataItem& entry) {
        const std::wstring& id = entry.get_parameter(L"id").get_id();
        if (id == L"Linear")
            throw Zelk::RuntimeError(L"A curve preset cannot be named 'Linear'.");
        const Zelk::LocalizedString& name = entry.get_item(L"Name").get_parameter(L"value").get_string();
        if (!m_curve_preset_names.emplace(id, name).second)
            throw Zelk::RuntimeError(L"Duplicate curve preset names detected.");
    });
    guard.unlock();
}

SamplableComponent* ComponentManager::build_curve_preset(const std::wstring& component_id)
{
    // The ids on the way from the preset's output; a definition that reaches itself would recurse forever.
    thread_local std::vector<std::wstring> building;
    // The list holds the path from the output to the current component, not everything built so
    // far. If "a" takes its input from "b" and "b" from "a", the path is a, b when "a" is asked
    // for again, and the call throws. An id used by two separate inputs passes, because its first
    // build has left the path by then; it is built twice.
    for (const std::wstring& id : building)
        if (id == component_id)
            throw Zelk::RuntimeError(format(L"Curve preset component '%ls' is its own source.", component_id.c_str()));
    DataParameter id_parameter(TYPE_ID, L"id");
    id_parameter.set_id(component_id);
    const DataItem& item = m_curve_presets->get_item_with_parameter(id_parameter);
    // The item's name gives the class, while the component gets a generated service name, so
    // several builds of the same id can exist side by side.
    RenderableComponent* component = create_service_component(item.get_name());
    building.push_back(component_id);
    try
    {
        auto* samplable = dynamic_cast<SamplableComponent*>(component);
        if (samplable == nullptr)
            throw Zelk::StateError(L"Only samplable components might be in the curve preset.");
        FetchItemHolder holder(item);
        component->fetch(holder);
        // A child item with a source parameter describes an input: its name is the connection
        // point and the parameter is the id of the component that feeds it. Children without one
        // are left to fetch.
        for (const auto& entry : item.get_unique_items())
        {
            const DataItem& child = entry.second;
            if (!child.has_parameter(L"source"))
                continue;
            SamplableComponent* source = build_curve_preset(child.get_parameter(L"source").get_id());
            component->get_interface().get_connection_point(child.get_name())->connect(source);
        }
        building.pop_back();
        return samplable;
    }
    catch (...)
    {
        // The path is thread-local and outlives this call. An id left on it would make the next
        // build of the same id on this thread fail as its own source, so it is taken off before
        // the clean-up, which may fail too.
        building.pop_back();
        try
        {
            remove_component(component);
        }
        catch (const Zelk::Exception& error)
        {
            log_cleanup_failure(L"Removal of a curve preset component that could not be built",
                                Zelk::describe_exception(error));
        }
        throw;
    }
}

// Returns the shared component of a preset and adds one reference for the caller. The shown
// callers hold m_mutex around it, since it changes the cache. The first request builds the
// component and stores it with a count of 1; a second request returns the same component and
// raises the count to 2.
SamplableComponent* ComponentManager::acquire_curve_preset(const std::wstring& preset_id)
{
    auto cached = m_curve_preset_cache.find(preset_id);
    if (cached != m_curve_preset_cache.end())
    {
        ++cached->second.references;
        return cached->second.component;
    }
    if (m_curve_presets == nullptr)
        throw Zelk::StateError(format(L"Curve presets was not initialized in component manager %ls.",
                                      Zelk::describe_object(this).c_str()));
    SamplableComponent* component = nullptr;
    if (preset_id == L"Linear")
    {
        RenderableComponent* created = create_service_component(DefaultCurve::get_class_info_static().get_class_name());
        component = dynamic_cast<SamplableComponent*>(created);
        if (component == nullptr)
        {
            try
            {
                remove_component(created);
            }
            catch (const Zelk::Exception& error)
            {
                log_cleanup_failure(L"Removal of a curve preset component of a wrong kind",
                                    Zelk::describe_exception(error));
            }
            Zelk::raise_type_cast_error(created, "PVNLib::SamplableComponent");
        }
    }
    else
    {
        // The index leads from the preset id to the id of its output component, and the graph is
        // built backwards from there.
        DataParameter id_parameter(TYPE_ID, L"id");
        id_parameter.set_id(preset_id);
        const DataItem& entry = m_curve_presets->get_item(L"Index").get_item_with_parameter(id_parameter);
        component = build_curve_preset(entry.get_parameter(L"source").get_id());
    }
    if (!m_curve_preset_cache.emplace(preset_id, CurvePresetEntry{component, 1}).second)
        throw Zelk::RuntimeError(
            format(L"Unable to cache curve preset in component manager %ls.", Zelk::describe_object(this).c_str()));
    return component;
}

ComponentManager::CurvePresetCache::iterator ComponentManager::find_linked_preset(const std::wstring& preset_id)
{
    // Gives the cache entry of a preset that somebody still references and throws for a missing
    // entry or a count of 0, so callers can lower the count by one without going negative. Both
    // callers hold m_mutex.
    auto entry = m_curve_preset_cache.find(preset_id);
    if (entry == m_curve_preset_cache.end())
        throw Zelk::StateError(
            format(L"Reference counting state error in component manager %ls.", Zelk::describe_object(this).c_str()));
    if (entry->second.references <= 0)
        throw Zelk::StateError(format(L"Invalid reference counter value for curve preset %ls.", preset_id.c_str()));
    return entry;
}

bool ComponentManager::is_curve_preset(const std::wstring& preset_id) const
{
    return preset_id == L"Linear" || m_curve_preset_names.count(preset_id) != 0;
}

// Takes a reference that belongs to no connection point. It is given back through
// unreference_curve_preset, whereas references taken by attach_curve_preset go back through
// release_curve_preset.
SamplableComponent* ComponentManager::get_curve_preset(const std::wstring& preset_id)
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    return acquire_curve_preset(preset_id);
}

// Links a point to a preset, with one preset per point. Moving a point from preset "soft" with
// count 1 to "hard", not used before, leaves "soft" cached at 0 and "hard" at 1.
SamplableComponent* ComponentManager::attach_curve_preset(const std::wstring& preset_id, ConnectionPoint* point)
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    auto link = m_curve_preset_links.find(point);
    if (link != m_curve_preset_links.end())
    {
        auto present = m_curve_preset_cache.find(link->second);
        if (present == m_curve_preset_cache.end())
            throw Zelk::StateError(format(L"Reference counting state error in component manager %ls.",
                                          Zelk::describe_object(this).c_str()));
        // Attaching the same preset again returns the component without taking another reference,
        // so one release is enough however often it was attached.
        if (link->second == preset_id)
            return present->second.component;
        if (present->second.references <= 0)
            throw Zelk::StateError(
                format(L"Invalid reference counter value for curve preset %ls.", link->second.c_str()));
        // The old link is given up completely, count, outgoing connection and map entry, before
        // the new preset is acquired. If acquiring throws, the point is left without a preset.
        --present->second.references;
        present->second.component->register_outgoing_connection(point, false);
        m_curve_preset_links.erase(link);
    }
    SamplableComponent* component = acquire_curve_preset(preset_id);
    if (!m_curve_preset_links.emplace(point, preset_id).second)
        throw Zelk::RuntimeError(format(L"Unable to cache curve preset connection in component manager %ls.",
                                        Zelk::describe_object(this).c_str()));
    component->register_outgoing_connection(point, true);
    return component;
}

bool ComponentManager::has_curve_preset(const ConnectionPoint* point) const
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    return m_curve_preset_links.count(point) != 0;
}

void ComponentManager::release_curve_preset(ConnectionPoint* point)
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    auto link = m_curve_preset_links.find(point);
    if (link == m_curve_preset_links.end())
        throw Zelk::StateError(format(L"Cannot release curve preset for connection point %p(%ls).",
                                      static_cast<const void*>(point), Zelk::describe_object(point).c_str()));
    // A count that reaches 0 does not delete the preset. It stays cached for the next request
    // until remove_unreferenced_presets runs.
    auto entry = find_linked_preset(link->second);
    --entry->second.references;
    entry->second.component->register_outgoing_connection(point, false);
    m_curve_preset_links.erase(link);
}

// Lowers the count without touching any link, which makes it the counterpart of get_curve_preset.
void ComponentManager::unreference_curve_preset(const std::wstring& preset_id)
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    --find_linked_preset(preset_id)->second.references;
}

std::wstring ComponentManager::get_curve_preset_name(const std::wstring& preset_id) const
{
    // The built-in curve has no entry in m_curve_preset_names, so its id doubles as its name.
    if (preset_id == L"Linear")
        return L"Linear";
    auto it = m_curve_preset_names.find(preset_id);
    if (it == m_curve_preset_names.end())
        throw Zelk::StateError(format(L"Could not find name for curve preset '%ls' in component manager %p.",
                                      preset_id.c_str(), static_cast<const void*>(this)));
    return it->second.get_value();
}

int32_t ComponentManager::get_curve_preset_references(const std::wstring& preset_id) const
{
    Zelk::Threading::Mutex::Guard guard(m_mutex);
    auto it = m_curve_preset_cache.find(preset_id);
    // -1 means that the preset is not cached, while 0 means that it is cached but unused.
    return it != m_curve_preset_cache.end() ? it->second.references : -1;
}

// ---------------------------------------------------------------------------------------------
// Loading and saving

void ComponentManager::read_group_names(const DataItem& filter_item)
{
    // The section is optional. Each group lists pairs of a component's name in the manager and its
    // id inside the group, which read_components uses to translate ids. A group that appears twice
    // is an error.
    if (!filter_item.has_item(L"GroupNames"))
        return;
    for_each_child(filter_item.get_item(L"GroupNames"), [&](const DataItem& group) {
        const std::wstring& group_name = group.get_parameter(L"id").get_id();
        auto inserted = m_group_names.emplace(group_name, ComponentGroupNames());
        if (!inserted.second)
            throw Zelk::StateError(
                format(L"Group with name %ls already exists in the list of group names", group_name.c_str()));
        for_each_child(group.get_item(L"Components"), [&](const DataItem& member) {
            inserted.first->second.add(member.get_parameter(L"name").get_id(),
                                       member.get_parameter(L"group_id").get_id());
        });
    });
}

void ComponentManager::read_components(const DataItem& components_item, const ComponentGroupNames* group_names,
                                       const std::wstring& group_name, bool connect)
{
    // Ids in a group definition are local to the group and have to be translated to names in this
    // manager; without group names the id already is the name. Every lookup below goes through
    // this, so that both cases share the same passes.
    auto translate = [&](const std::wstring& id) -> const std::wstring& {
        return group_names != nullptr ? group_names->get_component_name(id) : id;
    };

    for_each_child(components_item, [&](const DataItem& item) {
        if (group_names == nullptr)
        {
            create_component_from_item(item);
            return;
        }
        // The component is stored under its translated name and then told its group and local id,
        // which store_component writes back in place of the full name.
        const std::wstring& local_id = item.get_parameter(L"id").get_id();
        FilterComponent* component = create_component_from_item(item, group_names->get_component_name(local_id));
        component->set_group_and_name(group_name, local_id);
    });
    // Without connect the work ends after creation: no master, connection or remapper is read.
    if (!connect)
        return;

    // Masters are set in a pass after creation, because a master may be listed after the component
    // that refers to it.
    for_each_child(components_item, [&](const DataItem& item) {
        if (!item.has_parameter(L"master"))
            return;
        get_renderable_component(translate(item.get_parameter(L"id").get_id()))
            ->set_master_by_name(translate(item.get_parameter(L"master").get_id()));
    });

    // Connections are made once every component exists: a source may come later in name order.
    for_each_child(components_item, [&](const DataItem& item) {
        auto* component =
            dynamic_cast<RenderableComponent*>(get_component(translate(item.get_parameter(L"id").get_id())));
        if (component == nullptr)
            return;
        // Here the child's name is the connection point, and children without a source parameter
        // are passed over. An unknown point or source throws and ends the load.
        for (const auto& entry : item.get_unique_items())
        {
            if (!entry.second.has_parameter(L"source"))
                continue;
            RenderableComponent* source =
                get_renderable_component(translate(entry.second.get_parameter(L"source").get_id()));
            component->get_interface().get_connection_point(entry.first)->connect(source);
        }
    });

    // Remappers come last, when the points are connected. This pass goes from the points to the
    // items, so a child that matches no visible point is ignored instead of causing an error.
    for_each_child(components_item, [&](const DataItem& item) {
        auto* component =
            dynamic_cast<RenderableComponent*>(get_component(translate(item.get_parameter(L"id").get_id())));
        if (component == nullptr)
            return;
        for (ConnectionPoint* point : component->get_interface())
            if (point->is_visible() && item.has_item(point->get_name()))
                point->fetch_remapper(item.get_item(point->get_name()));
    });
}

// Creates the members of a group from the definition of the group's class, using the names that
// read_group_names has collected for it. Without such names the call throws before anything is
// created. The result is the number of notification locks still held after its own is gone.
int32_t ComponentManager::instantiate_group(const std::wstring& group_name)
{
    FilterComponent* group = get_component(group_name);
    const CustomClassDefinition& definition = m_dispatcher.get_custom_class(group->get_class_info().get_class_name());
    auto names = m_group_names.find(group_name);
    if (names == m_group_names.end())
        throw Zelk::StateError(
            format(L"The list of group names doesn't contain an item with name = %ls", group_name.c_str()));
    const GroupDescriptor* descriptor = definition.get_group_descriptor();
    if (descriptor == nullptr)
        throw Zelk::StateError(L"Serialization item of the group descriptor is not initialized yet");
    const DataItem& components = descriptor->get_item().get_item(L"Components");
    NotificationGuard guard(*this);
    // Members are connected here just when the group itself is renderable; otherwise they are
    // created and nothing more.
    read_components(components, &names->second, group_name, dynamic_cast<RenderableComponent*>(group) != nullptr);
    return guard.unlock();
}

// Returns false for serialization kind 0, which is not stored at all. Kind 1 may occur many times
// and gets an ordinary item, while other kinds get a unique one.
bool ComponentManager::store_component(DataItem& components_item, const FilterComponent& component) const
{
    const ClassInfo& info = component.get_class_info();
    const uint32_t kind = info.get_serialization_kind();
    if (kind == 0)
        return false;
    DataItem& item = kind == 1 ? components_item.add_item(info.get_class_name())
                               : components_item.add_unique_item(info.get_class_name());
    const std::wstring& name_in_group = component.get_name_in_group();
    // A member of a group is written under its local id, and its master likewise, so the item does
    // not depend on the names that this manager happened to give them.
    item.add_parameter(TYPE_ID, L"id").set_id(name_in_group.empty() ? component.get_name() : name_in_group);
    if (const RenderableComponent* master = component.get_master_component())
        item.add_parameter(TYPE_ID, L"master")
            .set_id(name_in_group.empty() ? master->get_name() : master->get_name_in_group());
    StoreItemHolder holder(item);
    component.store(holder);
    return true;
}

void ComponentManager::save(DataItem& target_item) const
{
    DataItem& components = target_item.add_unique_item(L"Components");
    DataItem& group_names = target_item.add_unique_item(L"GroupNames");
    if (m_root_map == nullptr)
        throw Zelk::StateError(
            format(L"Root map not initialized in component manager %p.", static_cast<const void*>(this)));
    // The empty group name limits the walk to components outside any group, so members of groups
    // are not written as components of their own; what is kept for a group is its list of names.
    for_each_component([&](FilterComponent& component) { store_component(components, component); }, true,
                       std::wstring());
    for (const auto& entry : m_components)
        if (entry.second != nullptr && !entry.second->is_service_component() && entry.second->is_a_group())
            entry.second->get_group_info().store(group_names);
}

void ComponentManager::for_each_component(const ComponentCallback& callback, bool skip_service,
                                          const std::wstring& group_name) const
{
    // An empty name selects the components that belong to no group, not all of them. With a group
    // name the members come from the group's own list, and a listed member that is missing from
    // the storage throws.
    if (group_name.empty())
    {
        for (const auto& entry : m_components)
            if (entry.second != nullptr && entry.second->get_group_name().empty() &&
                !(skip_service && entry.second->is_service_component()))
                callback(*entry.second);
        return;
    }
    const GroupInfo& info = get_component(group_name)->get_group_info();
    for (const auto& entry : info.get_names().get_ids_by_component())
    {
        FilterComponent* member = get_component(entry.first);
        if (!(skip_service && member->is_service_component()))
            callback(*member);
    }
}

// Marks everything under one notification lock and returns the number of locks still held, so a
// result above 0 tells the caller that an outer lock is in place.
int32_t ComponentManager::mark_samplables_changed()
{
    NotificationGuard guard(*this);
    for (const auto& entry : m_components)
    {
        if (auto* samplable = dynamic_cast<SamplableComponent*>(entry.second))
            samplable->mark_changed();
        // The image source of a map control samples the control's image, which a preset may have replaced.
        if (auto* map_control = dynamic_cast<MapControlComponent*>(entry.second))
            map_control->get_image_source().mark_changed();
    }
    return guard.unlock();
}

// ---------------------------------------------------------------------------------------------
// Presets

RootComponent& ComponentManager::get_lighting_root() const
{
    // The lookup goes by name and the cast covers both failures: a missing component and one of
    // another class each give null and throw.
    FilterComponent* component = find_component(L"result");
    auto* root = dynamic_cast<RootComponent*>(component);
    if (root == nullptr)
        throw Zelk::StateError(
            format(L"Unexpected root component type '%ls'(%ls).", L"result", Zelk::describe_object(component).c_str()));
    return *root;
}

// Writes one control into a preset, with the given value or, when value is null, with the
// control's current state. Preset kind 0 is left out silently, kind 1 gets an ordinary item, kinds
// 2 and 3 a unique one, and higher kinds throw before anything is added.
void ComponentManager::store_control_preset(DataItem& controls, const ControlComponent& control,
                                            const Property* value) const
{
    const ClassInfo& info = control.get_class_info();
    const uint32_t kind = info.get_preset_kind();
    if (kind == 0)
        return;
    if (kind > 3)
        throw Zelk::StateError(format(L"Unexpected kind %i.", static_cast<int>(kind)));
    DataItem& item =
        kind == 1 ? controls.add_item(info.get_class_name()) : controls.add_unique_item(info.get_class_name());
    // Presets name a control by its component name, also inside a group.
    item.add_parameter(TYPE_ID, L"id").set_id(control.get_name());
    StoreItemHolder holder(item);
    if (value != nullptr)
        control.store_preset_value(holder, *value);
    else
        control.store_preset(holder);
}

void ComponentManager::store_control_preset_value(DataItem& controls, const ControlComponent& control,
                                                  const Property& value) const
{
    store_control_preset(controls, control, &value);
}

void ComponentManager::apply_preset(const DataItem& controls, const LightingSettings& lighting)
{
    NotificationGuard guard(*this);
    for_each_child(controls, [&](const DataItem& entry) {
        const std::wstring& id = entry.get_parameter(L"id").get_id();
        // A preset may be older than the graph: entries for components that no longer exist, are
        // not controls or are not connected to the root map are skipped, and the rest still apply.
        if (!has_component(id))
            return;
        auto* control = dynamic_cast<ControlComponent*>(get_renderable_component(id));
        if (control == nullptr || !control->is_connected_to(m_root_map, false))
            return;
        FetchItemHolder holder(entry);
        control->fetch_preset(holder);
    });
    // Marking happens while the lock is held, after all controls have their new values. The
    // lighting settings follow once this guard's lock is lifted.
    mark_samplables_changed();
    guard.unlock();
    get_lighting_root().set_lighting_settings(lighting);
}

void ComponentManager::store_preset(DataItem& controls, LightingSettings& lighting) const
{
    for (ControlComponent* control : collect_connected_controls())
        store_control_preset(controls, *control);
    lighting = get_lighting_root().get_lighting_settings();
}

Zelk::LocalizedString ComponentManager::get_controls_text(const ControlsOrder& info) const
{
    std::vector<std::wstring> names = info.get_controls_order();
    get_controls_order(names, info.is_controls_order_automatic());
    Zelk::LocalizedString text;
    for (const std::wstring& name : names)
    {
        FilterComponent* component = find_component(name);
        if (component == nullptr)
            throw Zelk::RuntimeError(format(L"Control component %ls not found in component manageger", name.c_str()));
        const ControlComponent* control = Zelk::checked_cast<ControlComponent>(component);
        const Zelk::LocalizedString caption = ControlComponent::get_name_property(*control).get_localized_string();
        // Text is gathered separately for each language, one line per control. Captions "Size" and
        // "Angle" give "Size\nAngle"; a control without a caption in some language adds no empty
        // line there.
        for (const auto& [language, value] : caption.get_values())
        {
            std::wstring lines = text.get_exact_value(language);
            if (!lines.empty())
                lines += L"\n";
            lines += value;
            text.set_value(lines, language);
        }
    }
    return text;
}

// Brings a preset in line with the current graph by working on a copy, so an exception on the way
// leaves the preset as it was. If it lists "size 01", connected, and "old 01", no longer stored,
// while "angle 01" is connected but not listed, then "size 01" is refreshed, "old 01" is removed
// and "angle 01" is added.
void ComponentManager::update_preset(PresetControls& preset)
{
    auto updated = std::make_unique<DataItem>(preset.get_controls());
    // The control components connected to the root map, and all control components, by name.
    std::map<std::wstring, FilterComponent*> connected;
    for (ControlComponent* control : collect_connected_controls())
        connected.emplace(control->get_name(), control);
    std::map<std::wstring, FilterComponent*> all;
    for (const auto& entry : m_components)
        if (dynamic_cast<ControlComponent*>(entry.second) != nullptr)
            all.emplace(entry.first, entry.second);
    // A listed control takes the update only as the renderable component it must be.
    const auto listed_control = [](FilterComponent* component) {
        auto* renderable = dynamic_cast<RenderableComponent*>(component);
        if (renderable == nullptr)
            throw Zelk::LogicError(L"Non-renderable component cannot be a control.");
        return renderable;
    };

    // The ids are collected beforehand, because the loop below removes items from the list they
    // come from.
    std::vector<std::wstring> ids;
    for (const DataItem& entry : updated->get_items())
        ids.push_back(entry.get_parameter(L"id").get_id());
    DataParameter id_parameter(TYPE_ID, L"id");
    for (const std::wstring& id : ids)
    {
        id_parameter.set_id(id);
        DataItem& entry = updated->get_item_with_parameter(id_parameter);
        auto listed = connected.find(id);
        if (listed != connected.end())
        {
            listed_control(listed->second)->on_control_listed(entry);
            // Taking the control out of the map leaves just those that the preset does not list,
            // which are added at the end.
            connected.erase(listed);
            continue;
        }
        // A control that exists but is not connected keeps its entry, so its preset value is still
        // there if it is connected again.
        auto other = all.find(id);
        if (other != all.end())
            listed_control(other->second)->on_control_listed(entry);
        else
            updated->remove_item(entry);
    }
    // Connected controls the preset does not know yet join with their current values.
    for (const auto& entry : connected)
        store_control_preset(*updated, *dynamic_cast<ControlComponent*>(entry.second));
    preset.set_controls(std::move(updated));
}

// ---------------------------------------------------------------------------------------------
// Source kinds

SourceKind get_source_kind(uint32_t value_type, uint32_t flags)
{
    // The numbers are those of ConnectionPointType and the samplable flag bit: 6 is the highest
    // type, 3 is colour, 5 is curve and 0x10 is samplable. Type 4 with flags 0x10 gives a map,
    // type 4 with flags 0 a value, and type 5 a curve whatever its flags.
    // ConnectionPointDescriptor::get_input_kind decides by the same rules, so the two have to
    // change together.
    if (value_type > 6)
        throw Zelk::ArgumentError(format(L"Unexpected type %i.", static_cast<int>(value_type)));
    if (value_type == 3)
        return SOURCE_KIND_MAP;
    if (value_type == 5)
        return SOURCE_KIND_CURVE;
    return (flags & 0x10) != 0 ? SOURCE_KIND_MAP : SOURCE_KIND_VALUE;
}

SourceKind get_source_kind(const ConnectionPoint& point)
{
    return get_source_kind(point.get_type(), point.get_flags());
}

} // namespace PVNLib
