// The three process-wide registries of component classes: renderable classes, non-renderable classes and
// the custom base classes from which filters derive their own classes.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace Zelk::Threading
{
class RecursiveMutex;
}

namespace PVNLib
{

namespace Serialization
{
class Schema;
}

class ClassInfo;
class ComponentCreateParams;
class ComponentManager;
class FilterComponent;
class TheComponentDispatcher;

// The six functions of a renderable component class; any may be null.
struct ComponentClassFunctions
{
    FilterComponent* (*create_component)(ComponentManager* manager, const ComponentCreateParams& params) = nullptr;
    void (*create_component_schema)(Serialization::Schema& components_item) = nullptr;
    void (*create_preset_schema)(Serialization::Schema& controls_item) = nullptr;
    void (*create_defaults_schema)(Serialization::Schema& defaults_item) = nullptr;
    const ClassInfo& (*get_class_info_static)() = nullptr;
    ComponentInterfaceDescription (*get_class_interface_description)() = nullptr;
    // The C++ class the functions create, for naming its objects by the class name (null: unknown).
    const std::type_info* type = nullptr;
};

// The three functions of a non-renderable component class.
struct NonRenderableClassFunctions
{
    FilterComponent* (*create_component)(ComponentManager* manager) = nullptr;
    void (*create_component_schema)(Serialization::Schema& components_item) = nullptr;
    const ClassInfo& (*get_class_info_static)() = nullptr;
    const std::type_info* type = nullptr;
};

// A custom base class: its display name and seven functions.
struct CustomComponentClassFunctions
{
    std::wstring display_name;
    FilterComponent* (*create_component)(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                                         const std::wstring& class_name, const ComponentCreateParams& params) = nullptr;
    void (*create_component_schema)(const std::wstring& class_name, Serialization::Schema& components_item) = nullptr;
    void (*create_preset_schema)(Serialization::Schema& controls_item) = nullptr;
    uint32_t (*get_class_type)() = nullptr;
    uint32_t (*get_class_domain)() = nullptr;
    uint32_t (*get_serialization_kind)() = nullptr;
    uint32_t (*get_instantiation_kind)() = nullptr;
    const std::type_info* type = nullptr;
};

// One registry: an ordered map from class name to a record, guarded by a recursive mutex of its own.
// Lookups hand out copies, so no lock is held once a lookup returns.
template <class Record>
class ClassRegistry
{
public:
    using Entries = std::vector<std::pair<std::wstring, Record>>;

    // Inserts the name when absent; false when the name was present (the first registration stays).
    bool insert(const std::wstring& class_name, const Record& record);
    std::optional<Record> find(const std::wstring& class_name) const;
    bool contains(const std::wstring& class_name) const;
    // A copy of every entry in class-name order.
    Entries get_entries() const;
    // The mutex every insertion and lookup takes, for a caller that keeps the registry locked across a call.
    Zelk::Threading::RecursiveMutex& get_mutex() const;

private:
    struct State;
    static State& get_state();
};

using ComponentClassRegistry = ClassRegistry<ComponentClassFunctions>;
using NonRenderableClassRegistry = ClassRegistry<NonRenderableClassFunctions>;
using CustomComponentClassRegistry = ClassRegistry<CustomComponentClassFunctions>;

ComponentClassRegistry& get_component_class_registry();
NonRenderableClassRegistry& get_nonrenderable_class_registry();
CustomComponentClassRegistry& get_custom_component_class_registry();

// Inner insertions; they throw ArgumentError for a name already registered.
void add_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions);
void add_nonrenderable_component_class(const std::wstring& class_name, const NonRenderableClassFunctions& functions);
void add_custom_component_class(const std::wstring& base_class_name, const CustomComponentClassFunctions& functions);

// Registration from static initialisers: a failure goes to the critical-error handler, which ends the process.
bool register_component_class(const std::wstring& class_name, const ComponentClassFunctions& functions);
bool register_nonrenderable_component_class(const std::wstring& class_name,
                                            const NonRenderableClassFunctions& functions);
bool register_custom_component_class(const std::wstring& base_class_name,
                                     const CustomComponentClassFunctions& functions);


} // namespace PVNLib
