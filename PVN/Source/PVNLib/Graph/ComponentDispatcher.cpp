/*
 * Turns class names into components and class descriptions, looking first at the custom classes
 * held by this dispatcher and then at the shared registries. A custom class is a named definition
 * on top of a registered base class, whose creation function builds the instances. Definitions
 * enter through add_custom_class, either directly or from load_custom_classes, and are then
 * changed in place in one map. Saving runs as a bracket: start_serialization, a refresh of the
 * group data from live instances, writing, then stop_serialization, which drops the group
 * descriptors again. Group classes therefore need a living instance in the component manager
 * whenever they are refreshed or saved.
 */
#include "PVNLib/Graph/ComponentDispatcher.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <limits>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Walks the manager's components in their own order, skips null entries and takes the first exact
// match of the class name. It never returns null: a class without an instance raises
// ArgumentError, which is how a refresh or save fails for a group class that nothing uses.
const FilterComponent* find_first_instance(const ComponentManager& manager, const std::wstring& class_name)
{
    for (const auto& entry : manager.get_components())
        if (entry.second != nullptr && entry.second->get_class_info().get_class_name() == class_name)
            return entry.second;
    throw Zelk::ArgumentError(format(L"Component manager has no instances of the class '%ls'", class_name.c_str()));
}

// Being noreturn, it can end a switch case without a break and without falling into the default
// branch.
[[noreturn]] void raise_normal_domain(const std::wstring& class_name)
{
    throw Zelk::LogicError(format(L"Custom class '%ls' cannot have normal domain", class_name.c_str()));
}

// Keeps the notification lock of a manager raised for the life of a creation call.
class NotificationLock
{
public:
    explicit NotificationLock(ComponentManager& manager) : m_manager(manager) { m_manager.lock_notifications(); }
    // Declared noexcept(false) because unlock_notifications may throw and the creating call should
    // pass that on. A destructor is noexcept by default, and a throw would then end the process.
    ~NotificationLock() noexcept(false)
    {
        // A higher count than at construction means this scope is being left by an exception. A
        // second one escaping now would terminate the process, so errors from unlocking are
        // swallowed and the first exception carries on.
        if (std::uncaught_exceptions() > m_exceptions)
        {
            try
            {
                m_manager.unlock_notifications();
            }
            catch (...)
            {
            }
            return;
        }
        m_manager.unlock_notifications();
    }
    NotificationLock(const NotificationLock&) = delete;
    NotificationLock& operator=(const NotificationLock&) = delete;

private:
    ComponentManager& m_manager;
    // The count is compared rather than tested for zero so that the lock also works inside cleanup
    // code. Built while one exception is in flight it stores 1: a normal exit sees 1 > 1, false,
    // and may throw, while a new exception makes it 2 > 1 and suppresses errors.
    int m_exceptions = std::uncaught_exceptions();
};

} // namespace

TheComponentDispatcher::TheComponentDispatcher() = default;

TheComponentDispatcher::~TheComponentDispatcher()
{
    prepare_destruction();
}

void TheComponentDispatcher::release()
{
    Zelk::DeferredException deferred;
    // The custom class definitions are dropped before the base class releases its own part.
    deferred.run([&] { unload_custom_classes(); });
    deferred.run([&] { Zelk::Object::release(); });
    deferred.raise_if_any();
}

void TheComponentDispatcher::dispose()
{
}

// Tries the custom classes, then the non-renderable registry, then the component class registry;
// the first one that knows the name decides. A name found with a null creation function raises
// ArgumentError instead of trying the next place.
FilterComponent* TheComponentDispatcher::create_component(ComponentManager& manager, const std::wstring& class_name,
                                                          uint8_t flags)
{
    auto custom = m_custom_classes.find(class_name);
    if (custom != m_custom_classes.end())
    {
        const std::wstring& base_name = custom->second.get_base_class_name();
        // The custom class has no creation function of its own. The base's function does the work
        // and is given the custom class name.
        std::optional<CustomComponentClassFunctions> base = get_custom_component_class_registry().find(base_name);
        if (!base || base->create_component == nullptr)
            throw Zelk::ArgumentError(
                format(L"Failed to create component of class '%ls' - base class '%ls' descriptor not found.",
                       class_name.c_str(), base_name.c_str()));
        // Defaults are looked up under the custom class's own name, not its base's, and are null
        // when it has none. get_instance raises RuntimeError when no ComponentDefaults is
        // installed, and this happens before notifications are locked.
        ComponentCreateParams params(flags, ComponentDefaults::get_instance().get_defaults(class_name));
        NotificationLock lock(manager);
        return base->create_component(&manager, *this, class_name, params);
    }
    {
        // The non-renderable registry stays locked while its creation function runs; it is released before
        // the lookup falls through to the component class registry.
        const NonRenderableClassRegistry& nonrenderables = get_nonrenderable_class_registry();
        Zelk::Threading::RecursiveMutex::Guard registry_guard(nonrenderables.get_mutex());
        if (std::optional<NonRenderableClassFunctions> nonrenderable = nonrenderables.find(class_name))
        {
            if (nonrenderable->create_component == nullptr)
                throw Zelk::ArgumentError(
                    format(L"Failed to create non-renderable component of class '%ls' - class descriptor not found.",
                           class_name.c_str()));
            // Declared inside the registry guard's scope, so notifications are unlocked while the
            // registry mutex is still held. The flags and the class defaults are not used for
            // these components.
            NotificationLock lock(manager);
            return nonrenderable->create_component(&manager);
        }
    }
    std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(class_name);
    if (!functions || functions->create_component == nullptr)
        throw Zelk::ArgumentError(
            format(L"Failed to create component of class '%ls' - class descriptor not found.", class_name.c_str()));
    // A class without stored defaults passes null here, so a creation function must accept params
    // without them.
    ComponentCreateParams params(flags, ComponentDefaults::get_instance().get_defaults(class_name));
    NotificationLock lock(manager);
    return functions->create_component(&manager, params);
}

// Unlike create_component, a registered class whose information function is null does not end the
// search; the next registry is tried, and ArgumentError comes only after the last. For a custom
// class the reference points into the stored definition and dies when that class is unloaded.
const ClassInfo& TheComponentDispatcher::get_class_info(const std::wstring& class_name) const
{
    auto custom = m_custom_classes.find(class_name);
    if (custom != m_custom_classes.end())
        return custom->second.get_class_info();
    if (std::optional<NonRenderableClassFunctions> nonrenderable = get_nonrenderable_class_registry().find(class_name))
        if (nonrenderable->get_class_info_static != nullptr)
            return nonrenderable->get_class_info_static();
    if (std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(class_name))
        if (functions->get_class_info_static != nullptr)
            return functions->get_class_info_static();
    throw Zelk::ArgumentError(
        format(L"Failed to find class info for missing component class '%ls'.", class_name.c_str()));
}

// Custom classes answer with the description stored in their definition, which for group classes
// is as recent as the last refresh. The non-renderable registry is not searched, so a name known
// only there raises RuntimeError.
ComponentInterfaceDescription TheComponentDispatcher::get_interface_description(const std::wstring& class_name) const
{
    auto custom = m_custom_classes.find(class_name);
    if (custom != m_custom_classes.end())
        return custom->second.get_interface_description();
    std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(class_name);
    if (!functions || functions->get_class_interface_description == nullptr)
        throw Zelk::RuntimeError(format(L"Failed to find component interface description for class '%ls', which "
                                        L"was not registered in component dispatcher.",
                                        class_name.c_str()));
    return functions->get_class_interface_description();
}

// An empty result means that no connection is made by default. Sources are ruled out before the
// target is looked up, so a non-renderable or result source gives an empty string even when the
// target class is unknown.
std::wstring TheComponentDispatcher::get_default_connection(const std::wstring& target_class_name,
                                                            const ClassInfo& source_info) const
{
    if (source_info.get_class_type() == CLASS_TYPE_NON_RENDERABLE)
        return std::wstring();
    const std::wstring& source_name = source_info.get_class_name();
    if (source_name == L"Result" || source_name == L"MapGroupResult" || source_name == L"CurveGroupResult")
        return std::wstring();
    // Searches the component class registry alone, so a target known only as a custom class raises
    // StateError.
    std::optional<ComponentClassFunctions> functions = get_component_class_registry().find(target_class_name);
    if (!functions)
        throw Zelk::StateError(format(L"Failed to find component interface description for class '%ls', which was "
                                      L"not registered in component dispatcher.",
                                      target_class_name.c_str()));
    if (functions->get_class_interface_description == nullptr)
        return std::wstring();
    // The source's class type selects which default of the target is asked for: a CLASS_TYPE_VALUE
    // source, for example, asks for DEFAULT_CONTROL. Other types keep DEFAULT_NONE, and the
    // target's description still decides the answer.
    int32_t kind = DEFAULT_NONE;
    switch (source_info.get_class_type())
    {
    case CLASS_TYPE_MAP:
        kind = DEFAULT_MAP;
        break;
    case CLASS_TYPE_CURVE:
        kind = DEFAULT_CURVE;
        break;
    case CLASS_TYPE_VALUE:
        kind = DEFAULT_CONTROL;
        break;
    default:
        break;
    }
    return functions->get_class_interface_description().get_default_connection(kind);
}

bool TheComponentDispatcher::is_custom_base_class(const std::wstring& name)
{
    return get_custom_component_class_registry().contains(name);
}

bool TheComponentDispatcher::has_custom_class(const std::wstring& class_name) const
{
    return m_custom_classes.count(class_name) != 0;
}

// The reference points into the map. Adding or unloading other classes leaves it valid; unloading
// this one, or loading a new set, does not.
const CustomClassDefinition& TheComponentDispatcher::get_custom_class(const std::wstring& class_name) const
{
    auto it = m_custom_classes.find(class_name);
    if (it == m_custom_classes.end())
        throw Zelk::RuntimeError(
            format(L"Unable to get missing custom class '%ls' definition in component dispatcher %p.",
                   class_name.c_str(), static_cast<const void*>(this)));
    return it->second;
}

bool TheComponentDispatcher::is_compatible_custom_class(const CustomClassDefinition& first,
                                                        const CustomClassDefinition& second)
{
    // Comparing addresses first spares the content comparison when both arguments are the same
    // object.
    return &first == &second || first.same_content(second);
}

// A missing class raises StateError here but RuntimeError in get_custom_class, which matters to
// callers that catch by type.
std::wstring TheComponentDispatcher::get_custom_class_base(const std::wstring& class_name) const
{
    auto it = m_custom_classes.find(class_name);
    if (it == m_custom_classes.end())
        throw Zelk::StateError(format(L"Missing definition for custom class '%ls'.", class_name.c_str()));
    return it->second.get_base_class_name();
}

// Gives the editing methods a writable definition or raises RuntimeError. The message is a format
// string that must take the class name as %ls first and the dispatcher's address as %p second;
// another order would misread the arguments.
CustomClassDefinition& TheComponentDispatcher::find_definition(const std::wstring& class_name,
                                                               const wchar_t* missing_message)
{
    auto it = m_custom_classes.find(class_name);
    if (it == m_custom_classes.end())
        throw Zelk::RuntimeError(format(missing_message, class_name.c_str(), static_cast<const void*>(this)));
    return it->second;
}

// Returns the first free number, so gaps are reused: with Noise01 and Noise03 present, the base
// Noise gives Noise02. The name is not reserved, and a second call before add_custom_class returns
// the same one. Built-in names are not checked here but in add_custom_class.
std::wstring TheComponentDispatcher::make_subclass_name(const std::wstring& base_class_name) const
{
    for (uint32_t n = 1; n < std::numeric_limits<uint32_t>::max(); ++n)
    {
        // The number is padded to at least two digits and grows beyond that: 7 gives 07 and 100
        // gives 100.
        std::wstring candidate = format(L"%ls%02u", base_class_name.c_str(), n);
        if (m_custom_classes.count(candidate) == 0)
            return candidate;
    }
    throw Zelk::StateError(
        format(L"Iteration limit exceeded while trying to generate new subclass name for base class '%ls'.",
               base_class_name.c_str()));
}

// Builds a definition without storing it. The interface description starts empty, and
// load_custom_classes fills it from the file.
CustomClassDefinition TheComponentDispatcher::make_definition(const std::wstring& class_name,
                                                              const std::wstring& base_class_name,
                                                              const Zelk::LocalizedString& display_name) const
{
    std::optional<CustomComponentClassFunctions> base = get_custom_component_class_registry().find(base_class_name);
    if (!base)
        throw Zelk::RuntimeError(format(L"Missing base class definition (class name '%ls').", base_class_name.c_str()));
    // The base may leave any of these four functions null; the matching value is then 0.
    const uint32_t class_type = base->get_class_type ? base->get_class_type() : 0;
    const uint32_t class_domain = base->get_class_domain ? base->get_class_domain() : 0;
    const uint32_t serialization_kind = base->get_serialization_kind ? base->get_serialization_kind() : 0;
    const uint32_t instantiation_kind = base->get_instantiation_kind ? base->get_instantiation_kind() : 0;
    // The class information takes the base's display name, while the custom class's own display
    // name is kept in the definition.
    ClassInfo info(class_name, base->display_name, L"CustomInstances", 0, false, class_type, class_domain,
                   serialization_kind, 0, instantiation_kind, false);
    return CustomClassDefinition(class_name, base_class_name, info, ComponentInterfaceDescription(), display_name);
}

CustomClassDefinition TheComponentDispatcher::create_custom_class(const std::wstring& base_class_name) const
{
    // Checked before a name is made, so an unknown base fails at once without the search for a
    // free number.
    if (!get_custom_component_class_registry().contains(base_class_name))
        throw Zelk::RuntimeError(format(L"Missing base class definition (class name '%ls').", base_class_name.c_str()));
    // The result is a detached value. It becomes known to the dispatcher only when passed to
    // add_custom_class.
    return make_definition(make_subclass_name(base_class_name), base_class_name, Zelk::LocalizedString(std::wstring()));
}

// Stores a copy, so later changes to the caller's definition need update_custom_class. A name may
// not hide a class of the component class registry, because lookups try custom classes first and
// the built-in class would become unreachable through this dispatcher.
void TheComponentDispatcher::add_custom_class(const CustomClassDefinition& definition)
{
    const std::wstring& class_name = definition.get_class_name();
    if (get_component_class_registry().contains(class_name))
        throw Zelk::RuntimeError(format(L"Failed to add custom definition for class '%ls' because component "
                                        L"dispatcher has the definition for build-in class with the same name.",
                                        class_name.c_str()));
    if (m_custom_classes.count(class_name) != 0)
        throw Zelk::RuntimeError(format(L"Component dispatcher %p already contains definition for custom class '%ls'.",
                                        static_cast<const void*>(this), class_name.c_str()));
    m_custom_classes.emplace(class_name, definition);
}

void TheComponentDispatcher::update_custom_class(const CustomClassDefinition& definition)
{
    // The definition's own class name selects the entry, so this cannot rename a class. The stored
    // object is changed in place, and references to it stay valid.
    CustomClassDefinition& stored =
        find_definition(definition.get_class_name(),
                        L"Unable to update missing custom class '%ls' definition in component dispatcher %p.");
    stored.update_from(definition);
}

const CustomClassDefinition& TheComponentDispatcher::refresh_custom_class(const RenderableComponent& component)
{
    CustomClassDefinition& stored =
        find_definition(component.get_class_info().get_class_name(),
                        L"Unable to get missing custom class '%ls' definition in component dispatcher %p.");
    // Only group classes take their inputs from the component; for other domains the stored
    // definition is returned unchanged.
    if (stored.get_class_info().get_class_domain() == CLASS_DOMAIN_GROUP)
        stored.set_interface_description(component.get_interface().create_interface_description());
    return stored;
}

void TheComponentDispatcher::unload_custom_class(const std::wstring& class_name)
{
    auto it = m_custom_classes.find(class_name);
    if (it == m_custom_classes.end())
        throw Zelk::RuntimeError(
            format(L"Unable to unload missing custom class '%ls' definition in component dispatcher %p.",
                   class_name.c_str(), static_cast<const void*>(this)));
    // Ends the life of the definition, so references obtained from get_custom_class or
    // get_class_info for this class must no longer be used.
    m_custom_classes.erase(it);
}

void TheComponentDispatcher::unload_custom_classes()
{
    // One entry is erased per pass, so the starting size is exactly enough: three classes need
    // three passes. Entries can remain only if some were added during the erasing, and the check
    // below reports that instead of looping on.
    const uint64_t limit = m_custom_classes.size();
    for (uint64_t pass = 0; pass < limit && !m_custom_classes.empty(); ++pass)
        m_custom_classes.erase(m_custom_classes.begin());
    if (!m_custom_classes.empty())
        throw Zelk::RuntimeError(
            format(L"Custom classes definition container @%p has exceeded its iteraton limit of %llu.",
                   static_cast<const void*>(&m_custom_classes), static_cast<unsigned long long>(limit)));
}

void TheComponentDispatcher::change_custom_class_counter(const std::wstring& class_name, bool raise)
{
    find_definition(class_name, L"Unable to modify change counter for the missing custom class '%ls' definition in "
                                L"component dispatcher %p.")
        .change_counter(raise);
}

// Replaces the current set rather than adding to it. An exception part way leaves the classes
// added so far in place, and the previous set is already gone.
void TheComponentDispatcher::load_custom_classes(const DataItem& custom_classes_item, const DataItem* groups_item)
{
    unload_custom_classes();
    for_each_child(custom_classes_item, [&](const DataItem& child) {
        // The item's name is the base class; the custom class's own name is in the "name"
        // parameter. save_custom_classes writes the same layout.
        const std::wstring& base_class_name = child.get_name();
        const std::wstring class_name = child.get_parameter(L"name").get_id();
        Zelk::LocalizedString display_name{std::wstring()};
        // The display name may be absent from the item, in which case the definition keeps the
        // initial one.
        if (child.has_parameter(L"display_name"))
            display_name = child.get_parameter(L"display_name").get_string();
        CustomClassDefinition definition = make_definition(class_name, base_class_name, display_name);
        const bool group_domain = definition.get_class_info().get_class_domain() == CLASS_DOMAIN_GROUP;
        // make_definition has to run first, because the class domain that selects the second
        // argument comes from the base class.
        definition.set_interface_description(ComponentInterfaceDescription(child, group_domain ? 1u : 0u));
        // Goes through the usual checks, so an item that lists a class name twice, or uses a
        // built-in name, raises RuntimeError.
        add_custom_class(definition);
    });
    if (groups_item == nullptr)
        return;
    // Runs after all classes are added, since each group must find its definition by id; a group
    // without a matching class raises RuntimeError. The descriptors set here last until the next
    // stop_serialization clears them.
    for_each_child(*groups_item, [&](const DataItem& child) {
        if (child.get_name() != L"Group")
            throw Zelk::ArgumentError(
                format(L"Incorrect group serialization item name = '%ls'", child.get_name().c_str()));
        const std::wstring group_class = child.get_parameter(L"id").get_id();
        CustomClassDefinition& definition = find_definition(
            group_class, L"Unable to get missing group class '%ls' definition in component dispatcher %p.");
        definition.set_group_descriptor(std::make_unique<GroupDescriptor>(child));
    });
}

// Copies the current inputs of each group class's first instance into its definition. A group
// class without an instance, or any class of the normal domain, raises an exception; definitions
// handled before that keep their new inputs.
void TheComponentDispatcher::refresh_custom_class_interfaces(const ComponentManager& manager)
{
    for (auto& entry : m_custom_classes)
    {
        CustomClassDefinition& definition = entry.second;
        switch (definition.get_class_info().get_class_domain())
        {
        case CLASS_DOMAIN_GROUP:
        {
            const FilterComponent* instance = find_first_instance(manager, entry.first);
            const RenderableComponent* renderable = Zelk::checked_cast<RenderableComponent>(instance);
            definition.set_interface_description(renderable->get_interface().create_interface_description());
            break;
        }
        case CLASS_DOMAIN_NORMAL:
            raise_normal_domain(entry.first);
        default:
            break;
        }
    }
}

// Brackets do not nest: a second start before stop_serialization raises StateError.
void TheComponentDispatcher::start_serialization()
{
    if (m_serializing)
        throw Zelk::StateError(L"Serialization is already started.");
    m_serializing = true;
}

// Allowed only inside the serialization bracket, because stop_serialization is what removes the
// descriptors created here.
void TheComponentDispatcher::update_group_descriptors(const ComponentManager& manager)
{
    if (!m_serializing)
        throw Zelk::StateError(L"Unable to update group descriptors because serialization process is not started yet.");
    for (auto& entry : m_custom_classes)
    {
        CustomClassDefinition& definition = entry.second;
        switch (definition.get_class_info().get_class_domain())
        {
        case CLASS_DOMAIN_GROUP:
        {
            const FilterComponent* instance = find_first_instance(manager, entry.first);
            const SamplableComponent* group = Zelk::checked_cast<SamplableComponent>(instance);
            // The descriptor reflects the first instance at this moment and replaces one left by
            // loading.
            definition.set_group_descriptor(GroupDescriptor::create_from_group(*group));
            break;
        }
        case CLASS_DOMAIN_NORMAL:
            raise_normal_domain(entry.first);
        default:
            break;
        }
    }
}

void TheComponentDispatcher::stop_serialization()
{
    if (!m_serializing)
        throw Zelk::StateError(L"Serialization has not been started yet.");
    m_serializing = false;
    // Clears the descriptors of all classes, including those set by load_custom_classes, so a
    // group descriptor is not available after a save.
    for (auto& entry : m_custom_classes)
        entry.second.set_group_descriptor(nullptr);
}

void TheComponentDispatcher::save_custom_classes(DataItem& root_item, const ComponentManager& manager)
{
    if (m_custom_classes.empty())
        return;
    // Stands outside the try block on purpose of order: if serialization is already running, this
    // raises, and the handler below must not stop a bracket that this call did not open.
    start_serialization();
    try
    {
        // ---- Added by the groups (GROUPS-2): a saved group class always carries the inputs its instances
        // have now, so that a filter saved without a refresh of its own loads again ----
        refresh_custom_class_interfaces(manager);
        // ---- end of the groups' addition ----
        update_group_descriptors(manager);
        // Added only after both group updates succeed, so a group class without an instance leaves
        // the root item untouched. "Groups" is added even when no class has a descriptor.
        DataItem& custom_classes = root_item.add_unique_item(L"CustomClasses");
        DataItem& groups = root_item.add_unique_item(L"Groups");
        // The map is ordered by class name, so the same set of classes is written in the same
        // order on each save.
        for (const auto& entry : m_custom_classes)
        {
            const CustomClassDefinition& definition = entry.second;
            DataItem& child = custom_classes.add_item(definition.get_base_class_name());
            child.add_parameter(TYPE_ID, L"name").set_id(definition.get_class_name());
            child.add_parameter(TYPE_STRING, L"display_name").set_string(definition.get_display_name());
            definition.get_interface_description().store(child);
            if (const GroupDescriptor* descriptor = definition.get_group_descriptor())
                groups.add_item(descriptor->get_item());
        }
    }
    catch (...)
    {
        // Closes the bracket before passing the exception on; otherwise the flag would stay set
        // and the next save would fail in start_serialization.
        stop_serialization();
        throw;
    }
    stop_serialization();
}

} // namespace PVNLib
