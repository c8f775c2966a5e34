// Typed property values of filter items, property objects, property lists and interface ids.
#pragma once

#include "PVNLib/Core/ControlValues.h"

#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace PVNLib
{

// This header only holds and passes pointers to this class, so the forward declaration is enough
// and its full definition need not be included.
class FilterItem;
// Declared early because IPropertyNotifier takes a reference to it before the class body appears.
class Property;

// Value type numbers of a property.
enum PropertyType : uint32_t
{
    PROPERTY_BOOL = 0,
    PROPERTY_UNSIGNED = 1,
    PROPERTY_REAL = 2,
    PROPERTY_VALUE = 3,
    PROPERTY_ANGLE = 4,
    PROPERTY_COLOR = 5,
    PROPERTY_HDR_COLOR = 6,
    PROPERTY_COLOR_MAP = 7,
    PROPERTY_GRAYSCALE_MAP = 8,
    PROPERTY_CURVE = 9,
    PROPERTY_TEXT = 10,
    PROPERTY_LOCALIZED_STRING = 11,
    PROPERTY_LOCALIZED_TEXT = 12,
    PROPERTY_STRING_LIST = 13,
    PROPERTY_ITEM_REFERENCE = 14,
    PROPERTY_MARKER_15 = 15,
    PROPERTY_MARKER_16 = 16,
    PROPERTY_MARKER_17 = 17,
    PROPERTY_COMMENT = 18,
    PROPERTY_FLAGGED_STRING = 19,
    PROPERTY_BYTES = 20,
    PROPERTY_OBJECT = 21,
    PROPERTY_ADD_COMPONENT_ACTION = 22,
};

// Interface ids under which properties are requested.
enum PropertyInterface : uint32_t
{
    PROPERTY_INTERFACE_ORDINARY = 1,
    PROPERTY_INTERFACE_PROXY = 2,
    // Every one of the low eight bits is set here. Property::has_interface needs all bits of the
    // id it is asked for, so a property whose mask is 1 or 2 does not answer to this id.
    PROPERTY_INTERFACE_ALL = 255,
};

// Attribute bit: a change of the property can change the perks of its component.
constexpr uint32_t PROPERTY_ATTRIBUTE_AFFECTS_PERKS = 0x10;

// Polymorphic payload of an object property; cloned with its property.
class PropertyObject : public Zelk::Mixins::TypeConvertible
{
public:
    ~PropertyObject() override = default;
    // Returns a raw pointer so that a subclass can narrow the return type to its own class, as
    // InputCacheSettingsProrperty does; a unique_ptr result could not be covariant. The caller has
    // to take ownership of the result.
    virtual PropertyObject* clone() const = 0;
    // False when the other object is not of the same class; else compares the class's own fields.
    virtual bool equals(const PropertyObject& other) const = 0;
};

struct InputCacheSettings
{
    bool edges_only = false;
    uint32_t antialiasing = 0;
    double jittering = 0.0;
    double resolution = 1.0;
};

// Input cache settings of blur-type components (the class name is spelled so by the system).
class InputCacheSettingsProrperty : public PropertyObject
{
public:
    InputCacheSettingsProrperty(const std::wstring& input_name, const InputCacheSettings& settings);

    InputCacheSettingsProrperty* clone() const override;
    // Ignores the input name; reals compare within 2^-52.
    bool equals(const PropertyObject& other) const override;

    const std::wstring& get_input_name() const { return m_input_name; }
    // The reference leads to the stored record, so a later set_settings changes what its holder
    // sees. Copy the record to keep the old values.
    const InputCacheSettings& get_settings() const { return m_settings; }
    // Replaces the whole record. To change one value, copy get_settings(), edit the copy and pass
    // it back. The input name has no setter.
    void set_settings(const InputCacheSettings& settings) { m_settings = settings; }

private:
    std::wstring m_input_name;
    InputCacheSettings m_settings;
};

// Receives every property a filter item builds, to see or adjust it.
class IPropertyNotifier
{
public:
    virtual ~IPropertyNotifier() = default;
    virtual void on_property_created(Property& property) = 0;
};

using ListItem = std::pair<std::wstring, std::wstring>;

// A tagged value: m_type names the kind of value held, and every property carries the storage
// members of all kinds. Bool, unsigned and real share m_scalar, while the larger kinds have
// members of their own.
class Property
{
public:
    Property(const std::wstring& name, const std::wstring& display_name, uint32_t type, uint32_t kind,
             uint32_t interface_id, bool read_only);
    // The notifier is taken by reference but no member keeps it, so the property itself holds no
    // link to it once construction ends.
    Property(IPropertyNotifier& notifier, const std::wstring& name, const std::wstring& display_name, uint32_t type,
             uint32_t kind, uint32_t interface_id, bool read_only);
    // Has to be written by hand: m_object is a unique_ptr, which would delete a generated copy
    // constructor, and the object behind it can only be duplicated through its virtual clone().
    Property(const Property& other);
    // The noexcept matters for PropertiesList: std::vector moves its elements on growth only when
    // the move cannot throw, and otherwise falls back to copying each property, payload object
    // included.
    Property(Property&& other) noexcept;
    Property& operator=(const Property& other);
    Property& operator=(Property&& other) noexcept;
    ~Property();

    const std::wstring& get_name() const { return m_name; }
    const std::wstring& get_display_name() const { return m_display_name; }
    uint32_t get_type() const { return m_type; }
    uint32_t get_kind() const { return m_kind; }
    uint32_t get_interface() const { return m_interface; }
    // Overwrites the whole mask; it does not add an id to those already set.
    void set_interface(uint32_t interface_id) { m_interface = interface_id; }
    // True when all bits of the id are present, not just some. A mask of 3 has ids 1 and 2, but 3
    // & 255 gives 3, so it lacks id 255. An id of 0 matches any mask.
    bool has_interface(uint32_t interface_id) const { return (m_interface & interface_id) == interface_id; }
    bool is_read_only() const { return m_read_only; }
    uint32_t get_editor_hint() const { return m_editor_hint; }
    void set_editor_hint(uint32_t hint) { m_editor_hint = hint; }
    uint32_t get_attributes() const { return m_attributes; }
    // Replaces all attribute bits at once. To add PROPERTY_ATTRIBUTE_AFFECTS_PERKS to a mask of
    // 0x01, pass 0x01 | 0x10, that is 0x11; passing 0x10 alone would drop the first bit.
    void set_attributes(uint32_t attributes) { m_attributes = attributes; }
    bool is_enabled() const { return m_enabled; }
    void set_enabled(bool enabled) { m_enabled = enabled; }
    const std::wstring& get_linked_name() const { return m_linked_name; }
    void set_linked_name(const std::wstring& name) { m_linked_name = name; }
    uint32_t get_action_mode() const { return m_action_mode; }

    bool get_bool() const;
    void set_bool(bool value);
    uint32_t get_unsigned() const;
    void set_unsigned(uint32_t value);
    double get_real() const;
    void set_real(double value);
    double get_value() const;
    void set_value(double value);
    double get_angle() const;
    void set_angle(double value);
    const RGBAColor& get_color() const;
    void set_color(const RGBAColor& color);
    const ColorMapControlValue& get_color_map_value() const;
    void set_color_map_value(const ColorMapControlValue& value);
    const GrayscaleMapControlValue& get_grayscale_map_value() const;
    void set_grayscale_map_value(const GrayscaleMapControlValue& value);
    const CurveDefinition& get_curve() const;
    void set_curve(const CurveDefinition& curve);
    const std::wstring& get_text() const;
    void set_text(const std::wstring& text);
    const Zelk::LocalizedString& get_localized_string() const;
    void set_localized_string(const Zelk::LocalizedString& value);
    const Zelk::LocalizedString& get_localized_text() const;
    void set_localized_text(const Zelk::LocalizedString& value);
    uint32_t get_list_index() const;
    void set_list_index(uint32_t index);
    uint64_t get_list_item_count() const;
    const ListItem& get_list_item(uint64_t index) const;
    void set_list_items(const std::vector<ListItem>& items);
    // A plain pointer, null at first. It cannot tell when its item is destroyed, so whoever sets
    // it must see that the item lives long enough or that the reference is cleared.
    FilterItem* get_item_reference() const;
    void set_item_reference(FilterItem* item);
    const std::wstring& get_string() const;
    void set_string(const std::wstring& text);
    bool get_string_flag() const;
    void set_string_flag(bool flag);
    const std::string& get_bytes() const;
    void set_bytes(const std::string& bytes);
    const PropertyObject& get_object() const;
    // A reference cannot express that there is no object, and m_object starts null, so ask
    // has_object() first.
    PropertyObject& get_object();
    bool has_object() const { return m_object != nullptr; }
    void set_object(const PropertyObject& object);
    std::pair<std::wstring, std::wstring> get_action_target() const;
    void set_action_target(const std::wstring& class_name, const std::wstring& owner_name);
    void set_action_mode(uint32_t mode);

    void set_unsigned_range(uint32_t minimum, uint32_t maximum);
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const;
    // Tells a range never set from one set to 0..0; the bounds alone cannot, because both start at
    // 0. The real range follows the same pattern with its own flag.
    bool has_unsigned_range() const { return m_unsigned_range_set; }
    void set_real_range(double minimum, double maximum);
    void get_real_range(double& minimum, double& maximum) const;
    bool has_real_range() const { return m_real_range_set; }

    bool equals(const Property& other) const;
    bool equals_for_perks(const Property& other) const;
    Property& validate_with(const Property& provided);

private:
    void check_type(uint32_t expected) const;
    bool header_equals(const Property& other) const;
    bool value_equals(const Property& other) const;

    std::wstring m_name;
    std::wstring m_display_name;
    uint32_t m_type;
    uint32_t m_kind;
    uint32_t m_interface;
    bool m_read_only;
    uint32_t m_editor_hint = 0;
    // The three members share the same bytes, so m_type must decide which one is read: reading a
    // member other than the one last written is undefined in C++. There is no initialiser here, so
    // the value is indeterminate until a constructor writes it.
    union
    {
        bool m_bool;
        uint32_t m_unsigned;
        double m_real;
    } m_scalar;
    std::wstring m_text;
    std::string m_bytes;
    RGBAColor m_color;
    ColorMapControlValue m_color_map_value;
    GrayscaleMapControlValue m_grayscale_map_value;
    CurveDefinition m_curve;
    Zelk::LocalizedString m_localized_string;
    Zelk::LocalizedString m_localized_text;
    std::vector<ListItem> m_list_items;
    FilterItem* m_item_reference = nullptr;
    // Owned by this property alone; null when no object has been set.
    std::unique_ptr<PropertyObject> m_object;
    std::wstring m_linked_name;
    uint32_t m_action_mode = 0;
    bool m_unsigned_range_set = false;
    bool m_real_range_set = false;
    uint32_t m_unsigned_minimum = 0;
    uint32_t m_unsigned_maximum = 0;
    double m_real_minimum = 0.0;
    double m_real_maximum = 0.0;
    uint32_t m_attributes = 0;
    bool m_enabled = true;
    std::wstring m_action_class_name;
    std::wstring m_action_owner_name;
};

using PropertiesList = std::vector<Property>;

// The own id, with bit 0x80 added when the low byte of the requested id is 255.
uint32_t get_property_interface_id(uint32_t requested_id, uint32_t own_id);
bool has_property_interface(uint32_t mask, uint32_t id);
// 1 for a value with bit 0x1, else 2 for bit 0x2; anything else is refused.
uint32_t get_properties_list_interface(uint32_t property_interface);

const Property& get_list_property(const PropertiesList& list, uint64_t index);
// A pointer to an element of the vector holds only until the list changes: append_property may
// reallocate the storage and removal shifts the elements behind the removed one.
const Property* find_property(const PropertiesList& list, const std::wstring& name);
bool has_property(const PropertiesList& list, const std::wstring& name);
const Property* find_property_of_type(const PropertiesList& list, const std::wstring& name, uint32_t type);
const Property* find_same_property(const PropertiesList& list, const Property& property);
void append_property(PropertiesList& list, const Property& property);
void remove_property(PropertiesList& list, const Property& property);
bool remove_property_if_present(PropertiesList& list, const Property& property, bool by_name_and_type);
void sort_properties_by_kind(PropertiesList& list);
bool properties_equal(const PropertiesList& a, const PropertiesList& b);

} // namespace PVNLib
