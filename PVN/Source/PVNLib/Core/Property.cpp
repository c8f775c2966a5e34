#include "PVNLib/Core/Property.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

using Zelk::Strings::format;

namespace PVNLib
{

InputCacheSettingsProrperty::InputCacheSettingsProrperty(const std::wstring& input_name,
                                                         const InputCacheSettings& settings)
    : m_input_name(input_name), m_settings(settings)
{
}

InputCacheSettingsProrperty* InputCacheSettingsProrperty::clone() const
{
    return new InputCacheSettingsProrperty(*this);
}

bool InputCacheSettingsProrperty::equals(const PropertyObject& other) const
{
    // A value is equal to itself, even one whose fractions are no numbers.
    if (&other == this)
        return true;
    const auto* that = dynamic_cast<const InputCacheSettingsProrperty*>(&other);
    if (that == nullptr)
        return false;
    constexpr double epsilon = 2.220446049250313e-16;
    return std::fabs(m_settings.resolution - that->m_settings.resolution) < epsilon &&
           std::fabs(m_settings.jittering - that->m_settings.jittering) < epsilon &&
           m_settings.antialiasing == that->m_settings.antialiasing &&
           m_settings.edges_only == that->m_settings.edges_only;
}

Property::Property(const std::wstring& name, const std::wstring& display_name, uint32_t type, uint32_t kind,
                   uint32_t interface_id, bool read_only)
    : m_name(name), m_display_name(display_name), m_type(type), m_kind(kind), m_interface(interface_id),
      m_read_only(read_only)
{
    if (kind == 0)
        throw Zelk::ArgumentError(format(L"Cannot create property of kind %i", static_cast<int>(kind)));
    m_scalar.m_real = 0.0;
}

Property::Property(IPropertyNotifier& notifier, const std::wstring& name, const std::wstring& display_name,
                   uint32_t type, uint32_t kind, uint32_t interface_id, bool read_only)
    : Property(name, display_name, type, kind, interface_id, read_only)
{
    notifier.on_property_created(*this);
}

Property::Property(const Property& other)
    : m_name(other.m_name), m_display_name(other.m_display_name), m_type(other.m_type), m_kind(other.m_kind),
      m_interface(other.m_interface), m_read_only(other.m_read_only), m_editor_hint(other.m_editor_hint),
      m_scalar(other.m_scalar), m_text(other.m_text), m_bytes(other.m_bytes), m_color(other.m_color),
      m_color_map_value(other.m_color_map_value), m_grayscale_map_value(other.m_grayscale_map_value),
      m_curve(other.m_curve), m_localized_string(other.m_localized_string), m_localized_text(other.m_localized_text),
      m_list_items(other.m_list_items), m_item_reference(other.m_item_reference),
      m_object(other.m_object ? other.m_object->clone() : nullptr), m_linked_name(other.m_linked_name),
      m_action_mode(other.m_action_mode), m_unsigned_range_set(other.m_unsigned_range_set),
      m_real_range_set(other.m_real_range_set), m_unsigned_minimum(other.m_unsigned_minimum),
      m_unsigned_maximum(other.m_unsigned_maximum), m_real_minimum(other.m_real_minimum),
      m_real_maximum(other.m_real_maximum), m_attributes(other.m_attributes), m_enabled(other.m_enabled),
      m_action_class_name(other.m_action_class_name), m_action_owner_name(other.m_action_owner_name)
{
}

Property::Property(Property&& other) noexcept = default;

Property& Property::operator=(const Property& other)
{
    if (this != &other)
    {
        Property copy(other);
        *this = std::move(copy);
    }
    return *this;
}

Property& Property::operator=(Property&& other) noexcept = default;

Property::~Property() = default;

void Property::check_type(uint32_t expected) const
{
    if (m_type != expected)
        throw Zelk::StateError(format(L"Incompatible property type %i (expected %i).", static_cast<int>(m_type),
                                      static_cast<int>(expected)));
}

bool Property::get_bool() const
{
    check_type(PROPERTY_BOOL);
    return m_scalar.m_bool;
}

void Property::set_bool(bool value)
{
    check_type(PROPERTY_BOOL);
    m_scalar.m_bool = value;
}

uint32_t Property::get_unsigned() const
{
    check_type(PROPERTY_UNSIGNED);
    return m_scalar.m_unsigned;
}

void Property::set_unsigned(uint32_t value)
{
    check_type(PROPERTY_UNSIGNED);
    if (m_unsigned_range_set && (value < m_unsigned_minimum || value > m_unsigned_maximum))
        throw Zelk::ArgumentError(format(L"Value (%u) is out of range [%u, %u] for property '%ls'.", value,
                                         m_unsigned_minimum, m_unsigned_maximum, m_name.c_str()));
    m_scalar.m_unsigned = value;
}

double Property::get_real() const
{
    check_type(PROPERTY_REAL);
    return m_scalar.m_real;
}

void Property::set_real(double value)
{
    check_type(PROPERTY_REAL);
    if (m_type == PROPERTY_REAL && m_real_range_set && (value < m_real_minimum || value > m_real_maximum))
        throw Zelk::ArgumentError(format(L"Value (%g) is out of range [%g, %g] for property '%ls'.", value,
                                         m_real_minimum, m_real_maximum, m_name.c_str()));
    m_scalar.m_real = value;
}

double Property::get_value() const
{
    check_type(PROPERTY_VALUE);
    return m_scalar.m_real;
}

void Property::set_value(double value)
{
    check_type(PROPERTY_VALUE);
    m_scalar.m_real = value;
}

double Property::get_angle() const
{
    check_type(PROPERTY_ANGLE);
    return m_scalar.m_real;
}

void Property::set_angle(double value)
{
    // Angles are stored unchecked, even when they carry a real range.
    check_type(PROPERTY_ANGLE);
    m_scalar.m_real = value;
}

const RGBAColor& Property::get_color() const
{
    if (m_type != PROPERTY_COLOR && m_type != PROPERTY_HDR_COLOR)
        throw Zelk::StateError(
            format(L"Incompatible property type %i (expected %i or %i).", static_cast<int>(m_type), 5, 6));
    return m_color;
}

void Property::set_color(const RGBAColor& color)
{
    get_color();
    m_color = color;
}

const ColorMapControlValue& Property::get_color_map_value() const
{
    check_type(PROPERTY_COLOR_MAP);
    return m_color_map_value;
}

void Property::set_color_map_value(const ColorMapControlValue& value)
{
    check_type(PROPERTY_COLOR_MAP);
    m_color_map_value = value;
}

const GrayscaleMapControlValue& Property::get_grayscale_map_value() const
{
    check_type(PROPERTY_GRAYSCALE_MAP);
    return m_grayscale_map_value;
}

void Property::set_grayscale_map_value(const GrayscaleMapControlValue& value)
{
    check_type(PROPERTY_GRAYSCALE_MAP);
    m_grayscale_map_value = value;
}

const CurveDefinition& Property::get_curve() const
{
    check_type(PROPERTY_CURVE);
    return m_curve;
}

void Property::set_curve(const CurveDefinition& curve)
{
    check_type(PROPERTY_CURVE);
    m_curve = curve;
}

const std::wstring& Property::get_text() const
{
    check_type(PROPERTY_TEXT);
    return m_text;
}

void Property::set_text(const std::wstring& text)
{
    check_type(PROPERTY_TEXT);
    m_text = text;
}

const Zelk::LocalizedString& Property::get_localized_string() const
{
    check_type(PROPERTY_LOCALIZED_STRING);
    return m_localized_string;
}

void Property::set_localized_string(const Zelk::LocalizedString& value)
{
    check_type(PROPERTY_LOCALIZED_STRING);
    m_localized_string = value;
}

const Zelk::LocalizedString& Property::get_localized_text() const
{
    check_type(PROPERTY_LOCALIZED_TEXT);
    return m_localized_text;
}

void Property::set_localized_text(const Zelk::LocalizedString& value)
{
    check_type(PROPERTY_LOCALIZED_TEXT);
    m_localized_text = value;
}

uint32_t Property::get_list_index() const
{
    check_type(PROPERTY_STRING_LIST);
    return m_scalar.m_unsigned;
}

void Property::set_list_index(uint32_t index)
{
    check_type(PROPERTY_STRING_LIST);
    if (index >= m_list_items.size())
        throw Zelk::StateError(format(L"String list index (%u) is out of bounds [0, %u] in property '%ls'.", index,
                                      static_cast<unsigned>(m_list_items.size()), m_name.c_str()));
    m_scalar.m_unsigned = index;
}

uint64_t Property::get_list_item_count() const
{
    if (m_type != PROPERTY_STRING_LIST)
        throw Zelk::StateError(format(L"Cannot get list items count for property '%ls' (type %i).", m_name.c_str(),
                                      static_cast<int>(m_type)));
    return m_list_items.size();
}

const ListItem& Property::get_list_item(uint64_t index) const
{
    if (m_type != PROPERTY_STRING_LIST)
        throw Zelk::StateError(format(L"Incompatible type %i.", static_cast<int>(m_type)));
    if (index >= m_list_items.size())
        throw Zelk::ArgumentError(
            format(L"List index %u is out of range in property '%ls'.", static_cast<unsigned>(index), m_name.c_str()));
    return m_list_items[index];
}

void Property::set_list_items(const std::vector<ListItem>& items)
{
    check_type(PROPERTY_STRING_LIST);
    if (!m_list_items.empty())
        throw Zelk::StateError(format(L"List items already assigned for property '%ls'.", m_name.c_str()));
    m_list_items = items;
}

FilterItem* Property::get_item_reference() const
{
    check_type(PROPERTY_ITEM_REFERENCE);
    return m_item_reference;
}

void Property::set_item_reference(FilterItem* item)
{
    check_type(PROPERTY_ITEM_REFERENCE);
    m_item_reference = item;
}

const std::wstring& Property::get_string() const
{
    if (m_type != PROPERTY_COMMENT && m_type != PROPERTY_FLAGGED_STRING && m_type != PROPERTY_ADD_COMPONENT_ACTION)
        throw Zelk::StateError(
            format(L"Incompatible property type %i (expected %i or %i or %i).", static_cast<int>(m_type), 19, 18, 22));
    return m_text;
}

void Property::set_string(const std::wstring& text)
{
    if (m_type != PROPERTY_COMMENT && m_type != PROPERTY_FLAGGED_STRING && m_type != PROPERTY_ADD_COMPONENT_ACTION)
        throw Zelk::StateError(
            format(L"Incompatible property type %i (expected %i or %i or %i).", static_cast<int>(m_type), 18, 19, 22));
    m_text = text;
}

bool Property::get_string_flag() const
{
    check_type(PROPERTY_FLAGGED_STRING);
    return m_scalar.m_bool;
}

void Property::set_string_flag(bool flag)
{
    check_type(PROPERTY_FLAGGED_STRING);
    m_scalar.m_bool = flag;
}

const std::string& Property::get_bytes() const
{
    check_type(PROPERTY_BYTES);
    return m_bytes;
}

void Property::set_bytes(const std::string& bytes)
{
    check_type(PROPERTY_BYTES);
    m_bytes = bytes;
}

const PropertyObject& Property::get_object() const
{
    check_type(PROPERTY_OBJECT);
    if (!m_object)
        throw Zelk::RuntimeError(format(L"Missing object in the property '%ls'.", m_name.c_str()));
    return *m_object;
}

PropertyObject& Property::get_object()
{
    return const_cast<PropertyObject&>(static_cast<const Property*>(this)->get_object());
}

void Property::set_object(const PropertyObject& object)
{
    check_type(PROPERTY_OBJECT);
    m_object.reset(object.clone());
}

std::pair<std::wstring, std::wstring> Property::get_action_target() const
{
    check_type(PROPERTY_ADD_COMPONENT_ACTION);
    return {m_action_class_name, m_action_owner_name};
}

void Property::set_action_target(const std::wstring& class_name, const std::wstring& owner_name)
{
    check_type(PROPERTY_ADD_COMPONENT_ACTION);
    m_action_class_name = class_name;
    m_action_owner_name = owner_name;
}

void Property::set_action_mode(uint32_t mode)
{
    check_type(PROPERTY_ADD_COMPONENT_ACTION);
    m_action_mode = mode;
}

void Property::set_unsigned_range(uint32_t minimum, uint32_t maximum)
{
    if (m_unsigned_range_set)
        throw Zelk::StateError(format(L"Unsigned range already assigned in property '%ls'.", m_name.c_str()));
    m_unsigned_minimum = minimum;
    m_unsigned_maximum = maximum;
    m_unsigned_range_set = true;
}

void Property::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    if (!m_unsigned_range_set)
        throw Zelk::StateError(format(L"Unsigned range was not initialized in property '%ls'.", m_name.c_str()));
    minimum = m_unsigned_minimum;
    maximum = m_unsigned_maximum;
}

void Property::set_real_range(double minimum, double maximum)
{
    if (m_real_range_set)
        throw Zelk::StateError(format(L"Double range already assigned in property '%ls'.", m_name.c_str()));
    m_real_minimum = minimum;
    m_real_maximum = maximum;
    m_real_range_set = true;
}

void Property::get_real_range(double& minimum, double& maximum) const
{
    if (!m_real_range_set)
        throw Zelk::StateError(format(L"Real range was not initialized in property '%ls'.", m_name.c_str()));
    minimum = m_real_minimum;
    maximum = m_real_maximum;
}

bool Property::header_equals(const Property& other) const
{
    return m_name == other.m_name && m_display_name == other.m_display_name && m_type == other.m_type &&
           m_kind == other.m_kind && m_interface == other.m_interface && m_attributes == other.m_attributes &&
           m_read_only == other.m_read_only && m_editor_hint == other.m_editor_hint &&
           m_linked_name == other.m_linked_name;
}

bool Property::value_equals(const Property& other) const
{
    auto real_ranges_equal = [&]() {
        if (m_real_range_set != other.m_real_range_set)
            return false;
        return !m_real_range_set || (m_real_minimum == other.m_real_minimum && m_real_maximum == other.m_real_maximum);
    };
    switch (m_type)
    {
    case PROPERTY_BOOL:
        return m_scalar.m_bool == other.m_scalar.m_bool;
    case PROPERTY_UNSIGNED:
        if (m_scalar.m_unsigned != other.m_scalar.m_unsigned || m_unsigned_range_set != other.m_unsigned_range_set)
            return false;
        return !m_unsigned_range_set ||
               (m_unsigned_minimum == other.m_unsigned_minimum && m_unsigned_maximum == other.m_unsigned_maximum);
    case PROPERTY_REAL:
    case PROPERTY_ANGLE:
        return m_scalar.m_real == other.m_scalar.m_real && real_ranges_equal();
    case PROPERTY_VALUE:
        return m_scalar.m_real == other.m_scalar.m_real;
    case PROPERTY_COLOR:
    case PROPERTY_HDR_COLOR:
        return colors_identical(m_color, other.m_color);
    case PROPERTY_COLOR_MAP:
        return m_color_map_value == other.m_color_map_value;
    case PROPERTY_GRAYSCALE_MAP:
        return m_grayscale_map_value == other.m_grayscale_map_value;
    case PROPERTY_CURVE:
        return m_curve == other.m_curve;
    case PROPERTY_TEXT:
    case PROPERTY_COMMENT:
        return m_text == other.m_text;
    case PROPERTY_LOCALIZED_STRING:
        return m_localized_string == other.m_localized_string;
    case PROPERTY_LOCALIZED_TEXT:
        return m_localized_text == other.m_localized_text;
    case PROPERTY_STRING_LIST:
        return m_scalar.m_unsigned == other.m_scalar.m_unsigned && m_list_items == other.m_list_items;
    case PROPERTY_ITEM_REFERENCE:
        return m_item_reference == other.m_item_reference;
    case PROPERTY_MARKER_15:
    case PROPERTY_MARKER_16:
    case PROPERTY_MARKER_17:
        return true;
    case PROPERTY_FLAGGED_STRING:
        return m_text == other.m_text && m_scalar.m_bool == other.m_scalar.m_bool;
    case PROPERTY_BYTES:
        return m_bytes == other.m_bytes;
    case PROPERTY_OBJECT:
        if (!m_object && !other.m_object)
            return true;
        if (!m_object || !other.m_object)
            return false;
        return m_object->equals(*other.m_object) && other.m_object->equals(*m_object);
    case PROPERTY_ADD_COMPONENT_ACTION:
        return m_action_mode == other.m_action_mode && m_text == other.m_text &&
               m_action_class_name == other.m_action_class_name && m_action_owner_name == other.m_action_owner_name;
    default:
        return false;
    }
}

bool Property::equals(const Property& other) const
{
    return header_equals(other) && value_equals(other);
}

bool Property::equals_for_perks(const Property& other) const
{
    if ((m_attributes & PROPERTY_ATTRIBUTE_AFFECTS_PERKS) == 0)
        throw Zelk::StateError(format(L"Property %ls doesn't have 'affects perks' attribute", m_name.c_str()));
    if ((other.m_attributes & PROPERTY_ATTRIBUTE_AFFECTS_PERKS) == 0)
        throw Zelk::ArgumentError(format(L"Property %ls doesn't have 'affects perks' attribute", other.m_name.c_str()));
    if (m_type > PROPERTY_ADD_COMPONENT_ACTION)
        return false;
    if (m_type == PROPERTY_COLOR_MAP || m_type == PROPERTY_GRAYSCALE_MAP)
    {
        if (m_name != other.m_name || m_display_name != other.m_display_name || m_type != other.m_type ||
            m_kind != other.m_kind || m_interface != other.m_interface || m_attributes != other.m_attributes)
            return false;
        auto image_in_use = [](const Property& p) {
            const MapControlImageSettings& settings = p.m_type == PROPERTY_COLOR_MAP
                                                          ? p.m_color_map_value.get_settings()
                                                          : p.m_grayscale_map_value.get_settings();
            return settings.is_image_loaded();
        };
        return image_in_use(*this) == image_in_use(other);
    }
    return equals(other);
}

Property& Property::validate_with(const Property& provided)
{
    if (m_name != provided.m_name || m_type != provided.m_type)
        throw Zelk::StateError(format(L"Failed to validate '%ls' property with the provided '%ls' property.",
                                      m_name.c_str(), provided.m_name.c_str()));
    if (m_type == PROPERTY_UNSIGNED)
    {
        uint32_t value = m_scalar.m_unsigned;
        if (value < provided.m_unsigned_minimum)
            value = provided.m_unsigned_minimum;
        if (value > provided.m_unsigned_maximum)
            value = provided.m_unsigned_maximum;
        m_scalar.m_unsigned = value;
        m_unsigned_range_set = provided.m_unsigned_range_set;
        m_unsigned_minimum = provided.m_unsigned_minimum;
        m_unsigned_maximum = provided.m_unsigned_maximum;
    }
    return *this;
}

uint32_t get_property_interface_id(uint32_t requested_id, uint32_t own_id)
{
    return (requested_id & 0xFF) == 0xFF ? (own_id | 0x80) : own_id;
}

bool has_property_interface(uint32_t mask, uint32_t id)
{
    return (mask & id) == id;
}

uint32_t get_properties_list_interface(uint32_t property_interface)
{
    if (property_interface & 0x1)
        return 1;
    if (property_interface & 0x2)
        return 2;
    throw Zelk::ArgumentError(
        format(L"Failed to get corresponding properties list interface for property interface %i.",
               static_cast<int>(property_interface)));
}

const Property& get_list_property(const PropertiesList& list, uint64_t index)
{
    if (index >= list.size())
        throw Zelk::RuntimeError(format(L"Properties list index %llu is out of container size %llu.",
                                        static_cast<unsigned long long>(index),
                                        static_cast<unsigned long long>(list.size())));
    return list[index];
}

const Property* find_property(const PropertiesList& list, const std::wstring& name)
{
    for (const Property& property : list)
        if (property.get_name() == name)
            return &property;
    return nullptr;
}

bool has_property(const PropertiesList& list, const std::wstring& name)
{
    return find_property(list, name) != nullptr;
}

const Property* find_property_of_type(const PropertiesList& list, const std::wstring& name, uint32_t type)
{
    for (const Property& property : list)
        if (property.get_name() == name && property.get_type() == type)
            return &property;
    return nullptr;
}

const Property* find_same_property(const PropertiesList& list, const Property& p)
{
    for (const Property& property : list)
        if (property.get_name() == p.get_name() && property.get_type() == p.get_type() &&
            property.is_read_only() == p.is_read_only() && property.get_attributes() == p.get_attributes())
            return &property;
    return nullptr;
}

void append_property(PropertiesList& list, const Property& property)
{
    list.push_back(property);
}

void remove_property(PropertiesList& list, const Property& property)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Property& p) { return p.equals(property); });
    if (it == list.end())
        throw Zelk::StateError(format(L"Cannot delete property '%ls', because its missing in the properties list.",
                                      property.get_name().c_str()));
    list.erase(it);
}

bool remove_property_if_present(PropertiesList& list, const Property& property, bool by_name_and_type)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const Property& p) {
        if (by_name_and_type)
            return p.get_name() == property.get_name() && p.get_type() == property.get_type();
        return p.equals(property);
    });
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

void sort_properties_by_kind(PropertiesList& list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const Property& a, const Property& b) { return a.get_kind() < b.get_kind(); });
}

bool properties_equal(const PropertiesList& a, const PropertiesList& b)
{
    if (&a == &b)
        return true;
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!a[i].equals(b[i]))
            return false;
    return true;
}

} // namespace PVNLib
