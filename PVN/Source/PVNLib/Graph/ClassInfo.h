// Static description of a component class and the short record used to list classes.
#pragma once

#include <cstdint>
#include <string>

namespace PVNLib
{

// Placement of a class in the list of component classes.
enum ClassPlacement : uint32_t
{
    PLACEMENT_NOT_LISTED = 0,
    PLACEMENT_MAPS = 1,
    PLACEMENT_CURVES = 2,
    PLACEMENT_OTHERS = 3,
    PLACEMENT_CONTROLS = 10,
};

enum ClassType : uint32_t
{
    CLASS_TYPE_MAP = 0,
    CLASS_TYPE_CURVE = 1,
    CLASS_TYPE_VALUE = 2,
    CLASS_TYPE_NON_RENDERABLE = 3,
};

enum ClassDomain : uint32_t
{
    CLASS_DOMAIN_NORMAL = 0,
    CLASS_DOMAIN_SCRIPT = 1,
    CLASS_DOMAIN_GROUP = 2,
};

// How a class's item is stored in a file (its serialization kind) or in a preset (its preset kind).
enum ClassItemKind : uint32_t
{
    CLASS_ITEM_NONE = 0,
    CLASS_ITEM_NORMAL = 1,
    CLASS_ITEM_UNIQUE = 2,
    CLASS_ITEM_REQUIRED_UNIQUE = 3,
};

class ClassInfo
{
public:
    // Short form: class domain 0, serialization kind 1, preset kind 0, instantiation kind 0, defaults on.
    ClassInfo(const std::wstring& class_name, const std::wstring& display_name, const std::wstring& category,
              uint32_t placement, bool is_public, uint32_t class_type);
    ClassInfo(const std::wstring& class_name, const std::wstring& display_name, const std::wstring& category,
              uint32_t placement, bool is_public, uint32_t class_type, uint32_t class_domain,
              uint32_t serialization_kind, uint32_t preset_kind, uint32_t instantiation_kind, bool has_defaults);

    const std::wstring& get_class_name() const { return m_class_name; }
    const std::wstring& get_display_name() const { return m_display_name; }
    const std::wstring& get_category() const { return m_category; }
    uint32_t get_placement() const { return m_placement; }
    bool is_public() const { return m_is_public; }
    uint32_t get_class_type() const { return m_class_type; }
    uint32_t get_class_domain() const { return m_class_domain; }
    bool is_obsolete() const { return m_is_obsolete; }
    uint32_t get_serialization_kind() const { return m_serialization_kind; }
    uint32_t get_preset_kind() const { return m_preset_kind; }
    uint32_t get_instantiation_kind() const { return m_instantiation_kind; }
    bool has_defaults() const { return m_has_defaults; }

    // Every field but the defaults flag.
    bool equals(const ClassInfo& other) const;
    // Category and every word and flag, names not compared.
    bool equals_ignoring_names(const ClassInfo& other) const;

private:
    void check_rules() const;

    std::wstring m_class_name;
    std::wstring m_display_name;
    std::wstring m_category;
    uint32_t m_placement;
    bool m_is_public;
    uint32_t m_class_type;
    uint32_t m_class_domain;
    bool m_is_obsolete;
    uint32_t m_serialization_kind;
    uint32_t m_preset_kind;
    uint32_t m_instantiation_kind;
    bool m_has_defaults;
};

struct ComponentClassDescription
{
    ComponentClassDescription(const std::wstring& class_name, const std::wstring& display_name,
                              const std::wstring& category, uint32_t placement)
        : class_name(class_name), display_name(display_name), category(category), placement(placement)
    {
    }
    explicit ComponentClassDescription(const ClassInfo& info)
        : ComponentClassDescription(info.get_class_name(), info.get_display_name(), info.get_category(),
                                    info.get_placement())
    {
    }

    std::wstring class_name;
    std::wstring display_name;
    std::wstring category;
    uint32_t placement;
};

} // namespace PVNLib
