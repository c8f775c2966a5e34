#include "PVNLib/Graph/ConnectionPoints/AngleConnectionPoint.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

AngleConnectionPoint::AngleConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                           const std::wstring& caption, uint32_t type, uint32_t flags,
                                           uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_ANGLE);
        check_optional_flags(flags, 0);
    });
}

const AngleRemapperSettings& AngleConnectionPoint::get_remapper() const
{
    return is_remapping_used() ? m_remapper : m_default_remapper;
}

void AngleConnectionPoint::check_angle_range(double value) const
{
    if (value < 0.0 || value > 360.0)
        throw Zelk::ArgumentError(format(L"Value (%g) is out of range [0.0, 360.0) for connection point %ls.", value,
                                         describe().c_str()));
}

double AngleConnectionPoint::get_real_value() const
{
    if (is_controlled())
        return get_source_control_component().get_remapped_real(*this);
    if (!is_connected())
        return m_value;
    PointHelpers::raise_mapped_value(*this, L"angle");
}

void AngleConnectionPoint::set_real_value(double value)
{
    PointHelpers::check_unconnected(*this, L"ui value");
    check_angle_range(value);
    if (value == m_value)
        return;
    m_value = value;
    notify_changed();
}

void AngleConnectionPoint::apply_default_real_value(const DataItem* defaults, double fallback)
{
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_REAL);
    if (parameter != nullptr)
        check_angle_range(parameter->get_real());
    set_real_value(parameter != nullptr ? parameter->get_real() : fallback);
}

void AngleConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    set_real_value(control.get_real());
}

void AngleConnectionPoint::fetch(const DataItem& item)
{
    const double value = item.get_parameter(L"value").get_real();
    check_angle_range(value);
    set_real_value(value);
}

void AngleConnectionPoint::store_value(DataItem& item) const
{
    item.add_parameter(TYPE_REAL, L"value").set_real(m_value);
}

void AngleConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    auto read = [&](const wchar_t* name, double& field, bool checked) {
        if (const DataParameter* parameter = PointHelpers::find_value_item(item, name))
        {
            const double value = parameter->get_real();
            if (checked)
                check_angle_range(value);
            field = value;
        }
    };
    const uint32_t type = get_source_control_component().get_control_type();
    switch (type)
    {
    case CONTROL_ANGLE:
        read(L"Offset", m_remapper.m_offset, true);
        break;
    case CONTROL_VALUE:
        read(L"Offset", m_remapper.m_offset, true);
        read(L"Multiplier", m_remapper.m_multiplier, false);
        break;
    case CONTROL_CHECKBOX:
        read(L"Checked", m_remapper.m_checked, true);
        read(L"Unchecked", m_remapper.m_unchecked, true);
        break;
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_INT_SLIDER:
        read(L"Minimum", m_remapper.m_minimum, true);
        read(L"Maximum", m_remapper.m_maximum, true);
        read(L"Offset", m_remapper.m_offset, true);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
    notify_changed();
}

void AngleConnectionPoint::store_remapper(DataItem& item) const
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    auto write = [&](const wchar_t* name, double value) {
        PointHelpers::add_value_item(item, name, TYPE_REAL).set_real(value);
    };
    const uint32_t type = get_source_control_component().get_control_type();
    switch (type)
    {
    case CONTROL_ANGLE:
        write(L"Offset", m_remapper.m_offset);
        break;
    case CONTROL_VALUE:
        write(L"Offset", m_remapper.m_offset);
        write(L"Multiplier", m_remapper.m_multiplier);
        break;
    case CONTROL_CHECKBOX:
        write(L"Checked", m_remapper.m_checked);
        write(L"Unchecked", m_remapper.m_unchecked);
        break;
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_INT_SLIDER:
        write(L"Minimum", m_remapper.m_minimum);
        write(L"Maximum", m_remapper.m_maximum);
        write(L"Offset", m_remapper.m_offset);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
}

int32_t AngleConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    return PointHelpers::class_connection_result(info, CONNECTION_INCOMPATIBLE, CONNECTION_INCOMPATIBLE,
                                                 CONNECTION_ALLOWED);
}

void AngleConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // Map and curve controls hand no angle, so they never change it.
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(angle),
                                              Remapper::reals_differ, [](uint32_t) { return false; });
}

// ---- Conversions: every computed angle is wrapped into [0, 360] ----

double AngleConnectionPoint::interpolate(double t) const
{
    const AngleRemapperSettings& remapper = get_remapper();
    return Utils::normalize_hue(remapper.m_minimum + (remapper.m_maximum - remapper.m_minimum) * t +
                                remapper.m_offset);
}

double AngleConnectionPoint::convert_bool_to_angle(bool value) const
{
    const AngleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

double AngleConnectionPoint::convert_unsigned_to_angle(uint32_t value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
    return convert_ranged_unsigned_to_angle(value, minimum, maximum);
}

double AngleConnectionPoint::convert_ranged_unsigned_to_angle(uint32_t value, uint32_t minimum, uint32_t maximum) const
{
    if (!is_controlled())
        raise_not_controlled();
    return interpolate((static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum));
}

double AngleConnectionPoint::convert_real_to_angle(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return interpolate((value - minimum) / (maximum - minimum));
}

double AngleConnectionPoint::convert_big_value_to_angle(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const AngleRemapperSettings& remapper = get_remapper();
    return Utils::normalize_hue(value * remapper.m_multiplier + remapper.m_offset);
}

double AngleConnectionPoint::convert_angle_to_angle(double value) const
{
    return Utils::normalize_hue(value + get_remapper().m_offset);
}

double AngleConnectionPoint::convert_color_to_angle(const RGBAColor& value) const
{
    if (!is_controlled())
        raise_not_controlled();
    return interpolate(PointHelpers::color_level(value));
}

ConnectionPoint::SensibleConnections AngleConnectionPoint::get_sensible_connections() const
{
    return {{CONTROL_ANGLE, true},
            {CONTROL_CHECKBOX, false},
            {CONTROL_INT_SLIDER, false},
            {CONTROL_SLIDER, false},
            {CONTROL_VALUE, false}};
}

// ---- Properties ----

void AngleConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        for (const wchar_t* name : {L"RemapperMinimum", L"RemapperMaximum", L"RemapperOffset", L"RemapperChecked",
                                    L"RemapperUnchecked", L"RemapperMultiplier"})
            properties.push_back(get_property(name, 0x82));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled() && is_remapping_used())
    {
        std::vector<const wchar_t*> names;
        const uint32_t type = get_source_control_component().get_control_type();
        switch (type)
        {
        case CONTROL_VALUE:
            names = {L"RemapperOffset", L"RemapperMultiplier"};
            break;
        case CONTROL_CHECKBOX:
            names = {L"RemapperChecked", L"RemapperUnchecked"};
            break;
        case CONTROL_COLOR:
        case CONTROL_SLIDER:
        case CONTROL_INT_SLIDER:
            names = {L"RemapperMinimum", L"RemapperMaximum", L"RemapperOffset"};
            break;
        case CONTROL_ANGLE:
            names = {L"RemapperOffset"};
            break;
        default:
            PointHelpers::raise_unexpected_type(type, true);
        }
        for (const wchar_t* name : names)
            properties.push_back(get_property(name, interface_mask));
    }
}

namespace
{

struct AngleRemapperProperty
{
    const wchar_t* name;
    const wchar_t* display_name;
    std::vector<uint32_t> allowed;
    double AngleRemapperSettings::*field;
};

const std::vector<AngleRemapperProperty>& angle_remapper_properties()
{
    static const std::vector<AngleRemapperProperty> properties{
        {L"RemapperMinimum", L"Minimum", {5, 3, 2}, &AngleRemapperSettings::m_minimum},
        {L"RemapperMaximum", L"Maximum", {5, 3, 2}, &AngleRemapperSettings::m_maximum},
        {L"RemapperOffset", L"Offset", {5, 3, 2, 4, 6}, &AngleRemapperSettings::m_offset},
        {L"RemapperMultiplier", L"Multiplier", {6}, &AngleRemapperSettings::m_multiplier},
        {L"RemapperChecked", L"Checked", {7}, &AngleRemapperSettings::m_checked},
        {L"RemapperUnchecked", L"Unchecked", {7}, &AngleRemapperSettings::m_unchecked},
    };
    return properties;
}

const AngleRemapperProperty* find_angle_remapper_property(const std::wstring& name)
{
    return PointHelpers::find_named(angle_remapper_properties(), name);
}

} // namespace

Property AngleConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (std::optional<Property> shared = PointHelpers::get_scalar_value_property(
            *this, name, interface_id, PROPERTY_ANGLE, false, [&](Property& property, bool current) {
                property.set_real_range(0.0, 360.0);
                property.set_angle(current ? get_real_value() : m_value);
            }))
        return *shared;
    if (const AngleRemapperProperty* entry = find_angle_remapper_property(name))
    {
        check_remapper_property_get(name, entry->allowed, interface_id);
        const bool multiplier = entry->field == &AngleRemapperSettings::m_multiplier;
        Property property = make_property(name, entry->display_name, multiplier ? PROPERTY_VALUE : PROPERTY_ANGLE, 1,
                                          interface_id, false);
        if (multiplier)
            property.set_value(m_remapper.*entry->field);
        else
        {
            property.set_real_range(0.0, 360.0);
            property.set_angle(m_remapper.*entry->field);
        }
        return property;
    }
    return ConnectionPoint::get_property(name, interface_id);
}

void AngleConnectionPoint::set_property(const Property& property)
{
    if (PointHelpers::set_scalar_value_property(*this, property,
                                                [&](const Property& p) { set_real_value(p.get_angle()); }))
        return;
    if (const AngleRemapperProperty* entry = find_angle_remapper_property(property.get_name()))
    {
        check_remapper_property_set(property.get_name(), entry->allowed, property.get_interface());
        const bool multiplier = entry->field == &AngleRemapperSettings::m_multiplier;
        const double value = multiplier ? property.get_value() : property.get_angle();
        if (!multiplier)
            check_angle_range(value);
        const double before = get_real_value();
        m_remapper.*entry->field = value;
        if (Remapper::reals_differ(get_real_value(), before))
            notify_changed();
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
