// Registration templates: each component class registers its static functions through one of them,
// from a static initialiser of its source file:
//
//     static const bool registered = PVNLib::ComponentRegistrar<PVNLib::Perlin>::register_class();
//
// A renderable class T provides:
//     T(ComponentManager*, const ComponentCreateParams&)
//     static const ClassInfo& get_class_info_static();
//     static ComponentInterfaceDescription get_class_interface_description();
//     static void create_component_schema(Serialization::Schema& class_item);   // base items, inputs, own items
//     static void create_defaults_schema(Serialization::Schema& class_item);
//     static void create_preset_schema(Serialization::Schema& class_item);      // when its preset kind is not 0
// FilterComponent and RenderableComponent supply the base forms of the three schema functions.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/SharedSchemaContent.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

class TheComponentDispatcher;

// The content of a class's item made by `Build`, one per class and kind of item: every schema that declares the
// class (the filter's top level and groups, the curve presets, the defaults) shares it, built when first read.
template <void (*Build)(Serialization::Schema&)>
const std::shared_ptr<const Serialization::SharedSchemaContent>& shared_class_content()
{
    static const auto content = std::make_shared<const Serialization::SharedSchemaContent>(Build);
    return content;
}

// Adds the item of a class to a schema item by a serialization or preset kind (ClassItemKind). Returns the
// added item or null.
inline Serialization::Schema* add_class_schema_item(Serialization::Schema& parent, const std::wstring& class_name,
                                                    uint32_t kind)
{
    switch (kind)
    {
    case CLASS_ITEM_NONE:
        return nullptr;
    case CLASS_ITEM_NORMAL:
        return &parent.add_item(class_name, Serialization::ITEM_NORMAL);
    case CLASS_ITEM_UNIQUE:
        return &parent.add_item(class_name, Serialization::ITEM_UNIQUE);
    case CLASS_ITEM_REQUIRED_UNIQUE:
        return &parent.add_item(class_name, Serialization::ITEM_REQUIRED_UNIQUE);
    default:
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected kind %i.", static_cast<int>(kind)));
    }
}

template <class T>
class ComponentRegistrar
{
public:
    static FilterComponent* create_component(ComponentManager* manager, const ComponentCreateParams& params)
    {
        return new T(manager, params);
    }

    static void create_component_schema(Serialization::Schema& components_item)
    {
        const ClassInfo& info = T::get_class_info_static();
        if (Serialization::Schema* item =
                add_class_schema_item(components_item, info.get_class_name(), info.get_serialization_kind()))
            item->share_content(shared_class_content<&build_component_item>());
    }

    static void create_preset_schema(Serialization::Schema& controls_item)
    {
        const ClassInfo& info = T::get_class_info_static();
        if (Serialization::Schema* item =
                add_class_schema_item(controls_item, info.get_class_name(), info.get_preset_kind()))
            item->share_content(shared_class_content<&build_preset_item>());
    }

    static void create_defaults_schema(Serialization::Schema& defaults_item)
    {
        const ClassInfo& info = T::get_class_info_static();
        Serialization::Schema& item = defaults_item.add_item(info.get_class_name(), Serialization::ITEM_UNIQUE);
        // A class without defaults refuses its item here and now.
        if (info.has_defaults())
            item.share_content(shared_class_content<&build_defaults_item>());
        else
            T::create_defaults_schema(item);
    }

    static const ClassInfo& get_class_info_static() { return T::get_class_info_static(); }

    static ComponentInterfaceDescription get_class_interface_description()
    {
        return T::get_class_interface_description();
    }

    static ComponentClassFunctions get_functions()
    {
        ComponentClassFunctions functions;
        functions.create_component = &create_component;
        functions.create_component_schema = &create_component_schema;
        functions.create_preset_schema = &create_preset_schema;
        functions.create_defaults_schema = &create_defaults_schema;
        functions.get_class_info_static = &get_class_info_static;
        functions.get_class_interface_description = &get_class_interface_description;
        functions.type = &typeid(T);
        return functions;
    }

private:
    static void build_component_item(Serialization::Schema& item) { T::create_component_schema(item); }
    static void build_preset_item(Serialization::Schema& item) { T::create_preset_schema(item); }
    static void build_defaults_item(Serialization::Schema& item) { T::create_defaults_schema(item); }

public:
    // Builds and checks the class information, then registers the class under its name.
    static bool register_class()
    {
        try
        {
            const ClassInfo& info = get_class_info_static();
            return register_component_class(info.get_class_name(), get_functions());
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::handle_critical_exception(error);
        }
    }
};

// Control components: no defaults; the control declares its preset value items.
template <class T>
class ControlComponentRegistrar : public ComponentRegistrar<T>
{
public:
    static void create_defaults_schema(Serialization::Schema& defaults_item) {}

    static ComponentClassFunctions get_functions()
    {
        ComponentClassFunctions functions = ComponentRegistrar<T>::get_functions();
        functions.create_defaults_schema = &create_defaults_schema;
        return functions;
    }

    static bool register_class()
    {
        try
        {
            const ClassInfo& info = ComponentRegistrar<T>::get_class_info_static();
            return register_component_class(info.get_class_name(), get_functions());
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::handle_critical_exception(error);
        }
    }
};

// Non-renderable classes: T(ComponentManager*), get_class_info_static and create_component_schema.
template <class T>
class NonrenderableComponentRegistrar
{
public:
    static FilterComponent* create_component(ComponentManager* manager) { return new T(manager); }

    // A non-renderable class always has its item, in normal mode, whatever its serialization kind says.
    static void create_component_schema(Serialization::Schema& components_item)
    {
        const ClassInfo& info = T::get_class_info_static();
        components_item.add_item(info.get_class_name(), Serialization::ITEM_NORMAL)
            .share_content(shared_class_content<&build_component_item>());
    }

    static void build_component_item(Serialization::Schema& item) { T::create_component_schema(item); }

    static const ClassInfo& get_class_info_static() { return T::get_class_info_static(); }

    static NonRenderableClassFunctions get_functions()
    {
        NonRenderableClassFunctions functions;
        functions.create_component = &create_component;
        functions.create_component_schema = &create_component_schema;
        functions.get_class_info_static = &get_class_info_static;
        functions.type = &typeid(T);
        return functions;
    }

    static bool register_class()
    {
        try
        {
            const ClassInfo& info = get_class_info_static();
            return register_nonrenderable_component_class(info.get_class_name(), get_functions());
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::handle_critical_exception(error);
        }
    }
};

// Custom base classes. T provides:
//     T(ComponentManager*, TheComponentDispatcher&, const std::wstring& class_name, const ComponentCreateParams&)
//     static const wchar_t* get_base_class_name();
//     static const wchar_t* get_base_display_name();
//     static uint32_t get_class_type(), get_class_domain(), get_serialization_kind(), get_instantiation_kind();
//     static void create_component_schema(const std::wstring& class_name, Serialization::Schema& class_item);
template <class T>
class CustomComponentRegistrar
{
public:
    static FilterComponent* create_component(ComponentManager* manager, TheComponentDispatcher& dispatcher,
                                             const std::wstring& class_name, const ComponentCreateParams& params)
    {
        return new T(manager, dispatcher, class_name, params);
    }

    static void create_component_schema(const std::wstring& class_name, Serialization::Schema& components_item)
    {
        if (Serialization::Schema* item =
                add_class_schema_item(components_item, class_name, T::get_serialization_kind()))
            T::create_component_schema(class_name, *item);
    }

    // Custom classes take no part in presets.
    static void create_preset_schema(Serialization::Schema& controls_item) {}

    static CustomComponentClassFunctions get_functions()
    {
        CustomComponentClassFunctions functions;
        functions.display_name = T::get_base_display_name();
        functions.create_component = &create_component;
        functions.create_component_schema = &create_component_schema;
        functions.create_preset_schema = &create_preset_schema;
        functions.get_class_type = &T::get_class_type;
        functions.get_class_domain = &T::get_class_domain;
        functions.get_serialization_kind = &T::get_serialization_kind;
        functions.get_instantiation_kind = &T::get_instantiation_kind;
        functions.type = &typeid(T);
        return functions;
    }

    static bool register_class() { return register_custom_component_class(T::get_base_class_name(), get_functions()); }
};

} // namespace PVNLib
