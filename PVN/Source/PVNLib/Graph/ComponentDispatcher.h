// Front end of the component class registries for one filter's owner, holding that filter's custom classes.
#pragma once

#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/CustomClassDefinition.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

class ClassInfo;
class ComponentManager;
class FilterComponent;
class RenderableComponent;

class TheComponentDispatcher : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using CustomClasses = std::map<std::wstring, CustomClassDefinition>;

    TheComponentDispatcher();
    ~TheComponentDispatcher() override;

    void release() override;
    void dispose() override;

    // Creation and queries over the custom classes first, then the shared registries.
    FilterComponent* create_component(ComponentManager& manager, const std::wstring& class_name, uint8_t flags);
    // The class information lives in the custom class definition or in the registered class.
    const ClassInfo& get_class_info(const std::wstring& class_name) const;
    ComponentInterfaceDescription get_interface_description(const std::wstring& class_name) const;
    std::wstring get_default_connection(const std::wstring& target_class_name, const ClassInfo& source_info) const;
    static bool is_custom_base_class(const std::wstring& name);

    bool has_custom_classes() const { return !m_custom_classes.empty(); }
    bool has_custom_class(const std::wstring& class_name) const;
    const CustomClassDefinition& get_custom_class(const std::wstring& class_name) const;
    std::wstring get_custom_class_base(const std::wstring& class_name) const;
    // The same definition, or definitions with equal bases, class descriptions and inputs.
    static bool is_compatible_custom_class(const CustomClassDefinition& first, const CustomClassDefinition& second);
    CustomClasses::const_iterator begin() const { return m_custom_classes.begin(); }
    CustomClasses::const_iterator end() const { return m_custom_classes.end(); }

    std::wstring make_subclass_name(const std::wstring& base_class_name) const;
    CustomClassDefinition create_custom_class(const std::wstring& base_class_name) const;
    void add_custom_class(const CustomClassDefinition& definition);
    void update_custom_class(const CustomClassDefinition& definition);
    const CustomClassDefinition& refresh_custom_class(const RenderableComponent& component);
    void unload_custom_class(const std::wstring& class_name);
    void unload_custom_classes();
    void change_custom_class_counter(const std::wstring& class_name, bool raise);

    // Reads the "CustomClasses" item and, when given, the "Groups" item of a filter.
    void load_custom_classes(const Serialization::DataItem& custom_classes_item,
                             const Serialization::DataItem* groups_item);
    // Adds "CustomClasses" and "Groups" to the filter's root item; nothing when there are no custom classes.
    // The group classes take their first instances' current inputs first.
    void save_custom_classes(Serialization::DataItem& root_item, const ComponentManager& manager);
    void refresh_custom_class_interfaces(const ComponentManager& manager);

    void start_serialization();
    void update_group_descriptors(const ComponentManager& manager);
    void stop_serialization();
    bool is_serializing() const { return m_serializing; }

private:
    CustomClassDefinition make_definition(const std::wstring& class_name, const std::wstring& base_class_name,
                                          const Zelk::LocalizedString& display_name) const;
    CustomClassDefinition& find_definition(const std::wstring& class_name, const wchar_t* missing_message);

    CustomClasses m_custom_classes;
    bool m_serializing = false;
};

} // namespace PVNLib
