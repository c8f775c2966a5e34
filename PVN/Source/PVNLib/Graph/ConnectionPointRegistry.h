// Process-wide registry of connection point types: factories and schema declarations per type id.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class Schema;
}

class ComponentManager;
class ConnectionPoint;
class ConnectionPointDescriptor;
class RenderableComponent;

class ConnectionPointRegistry
{
public:
    using Factory = ConnectionPoint* (*)(ComponentManager* manager, const std::wstring& name,
                                         const std::wstring& caption, uint32_t type, uint32_t flags,
                                         uint32_t group_interface, RenderableComponent* owner);
    using ItemSchemaFunction = void (*)(Serialization::Schema& point_item, uint32_t flags);
    using CustomClassSchemaFunction = void (*)(Serialization::Schema& custom_class_item);

    struct Registration
    {
        std::wstring name;
        Factory factory = nullptr;
        ItemSchemaFunction item_schema = nullptr;
        ItemSchemaFunction defaults_schema = nullptr;
        CustomClassSchemaFunction custom_class_schema = nullptr;
        bool custom_class = false;
    };

    using Registrations = std::map<int32_t, Registration>;

    // A second registration of an id is refused; the first stays.
    static void register_type(int32_t type, const std::wstring& name, Factory factory, ItemSchemaFunction item_schema,
                              ItemSchemaFunction defaults_schema, CustomClassSchemaFunction custom_class_schema,
                              bool custom_class);
    static const Registration* find_type(int32_t type);
    static const Registration* find_type_by_name(const std::wstring& name, int32_t* type = nullptr);

    // Creates a point from a descriptor and gives it the defaults of its type; the caller owns it.
    static ConnectionPoint* create_connection_point(ComponentManager* manager,
                                                    const ConnectionPointDescriptor& descriptor,
                                                    RenderableComponent* owner);
    static void create_item_schema(Serialization::Schema& component_item, const std::wstring& point_name, int32_t type,
                                   uint32_t flags);
    static void create_defaults_item_schema(Serialization::Schema& component_item, const std::wstring& point_name,
                                            int32_t type, uint32_t flags);
    static void create_custom_class_schemas(Serialization::Schema& custom_class_item);

    static const Registrations& get_registrations();

private:
    static void ensure_filled();
};

// Registers the built-in connection point types; run once, on first use of the registry.
void register_builtin_connection_point_types();

} // namespace PVNLib
