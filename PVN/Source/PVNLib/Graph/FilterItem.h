// Base of everything named in a filter's graph: components and connection points.
#pragma once

#include "PVNLib/Core/Property.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{

class ClassInfo;
class ComponentManager;
class ScriptSettings;

ZELK_DECLARE_EXCEPTION(PropertyNotFoundError, Zelk::RuntimeError);
ZELK_DECLARE_EXCEPTION(InvalidItemName, Zelk::ArgumentError);
ZELK_DECLARE_EXCEPTION(ItemAlreadyExists, Zelk::RuntimeError);

class FilterItem : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    explicit FilterItem(ComponentManager* manager);
    ~FilterItem() override;

    ComponentManager* get_component_manager() const { return m_manager; }
    const std::wstring& get_name() const { return m_name; }
    uint32_t get_checksum_salt() const { return m_checksum_salt; }

    // Applies the name rule and, when asked, the uniqueness rule of the component manager.
    void set_name(const std::wstring& name, bool check_uniqueness);
    // Letters, digits, underscore and space of ASCII only; not empty.
    static bool is_valid_item_name(const std::wstring& name);

    virtual std::wstring get_display_name() const = 0;
    virtual const ClassInfo& get_class_info() const = 0;
    virtual std::wstring get_description() const = 0;
    virtual void get_properties(PropertiesList& properties, uint32_t interface_id) const;
    virtual Property get_property(const std::wstring& name, uint32_t interface_id) const;
    virtual void set_property(const Property& property);
    virtual bool accepts_property(const Property& property) const;
    virtual const ScriptSettings& get_script_settings() const;
    virtual void set_script_settings(const ScriptSettings& settings);

    bool has_property(const std::wstring& name, uint32_t interface_id) const;
    // Null when the item does not serve the name; other failures pass through.
    std::unique_ptr<Property> try_get_property(const std::wstring& name, uint32_t interface_id) const;
    Property read_property(const Property& property) const;
    bool property_differs(const Property& property) const;

private:
    ComponentManager* const m_manager;
    std::wstring m_name;
    uint32_t m_checksum_salt = 0;
};

} // namespace PVNLib
