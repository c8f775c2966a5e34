/*
 * Turns a constant or a connected control's value into degrees for the graph. Values from controls
 * pass through the convert methods, which mostly reduce the source to a fraction t of its range
 * and hand it to interpolate. One static table describes the remapper settings, and property
 * access, fetching and storing are all driven by it, so a setting's name, item and control types
 * are stated once. Constants, and the remapper settings that are angles, go through
 * check_angle_range on the way in, while computed angles are wrapped instead of rejected.
 */
#include "PVNLib/Graph/ConnectionPoints/AngleConnectionPoint.h"

#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"

#include "Zelk_Core/Strings.h"

#include <vector>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

using PointHelpers::RemapperRange;

// One remapper setting of the angle point: its property, the control types that use it, its display name, the
// item that keeps it in files and its field. All but the multiplier are angles in [0, 360].
struct AngleRemapperProperty
{
    const wchar_t* name;
    // Handed to the property checks as the control types for which this setting may be read or
    // written.
    std::vector<uint32_t> types;
    const wchar_t* display_name;
    RemapperRange range;
    // Shorter than the property name (Minimum against RemapperMinimum). Stored data is looked up
    // by this text, so changing it would leave settings already saved under the old text unread.
    const wchar_t* item;
    // A pointer to member, so one loop body can read or write whichever setting a row describes.
    double AngleRemapperSettings::*field;
};

// Built on the first call and kept for the life of the process, so references and pointers to its
// rows stay valid. Each row passes RemapperRange::ANY; the limits on angles come from
// check_angle_range.
const std::vector<AngleRemapperProperty>& angle_remapper_properties()
{
    using S = AngleRemapperSettings;
    const std::vector<uint32_t> ranged{CONTROL_INT_SLIDER, CONTROL_SLIDER, CONTROL_COLOR};
    static const std::vector<AngleRemapperProperty> properties{
        {L"RemapperMinimum", ranged, L"Minimum", RemapperRange::ANY, L"Minimum", &S::m_minimum},
        {L"RemapperMaximum", ranged, L"Maximum", RemapperRange::ANY, L"Maximum", &S::m_maximum},
        {L"RemapperOffset",
         {CONTROL_INT_SLIDER, CONTROL_SLIDER, CONTROL_COLOR, CONTROL_ANGLE, CONTROL_VALUE},
         L"Offset",
         RemapperRange::ANY,
         L"Offset",
         &S::m_offset},
        {L"RemapperChecked", {CONTROL_CHECKBOX}, L"Checked", RemapperRange::ANY, L"Checked", &S::m_checked},
        {L"RemapperUnchecked", {CONTROL_CHECKBOX}, L"Unchecked", RemapperRange::ANY, L"Unchecked", &S::m_unchecked},
        {L"RemapperMultiplier", {CONTROL_VALUE}, L"Multiplier", RemapperRange::ANY, L"Multiplier", &S::m_multiplier},
    };
    return properties;
}

// Callers take null to mean that the name is no remapper setting and go on to the base class.
const AngleRemapperProperty* find_angle_remapper_property(const std::wstring& name)
{
    return PointHelpers::find_named(angle_remapper_properties(), name);
}

// The multiplier is a plain factor, so callers use this to skip the angle check and to expose it
// as PROPERTY_VALUE instead of PROPERTY_ANGLE.
bool is_multiplier(const AngleRemapperProperty& entry)
{
    return entry.field == &AngleRemapperSettings::m_multiplier;
}

} // namespace

AngleConnectionPoint::AngleConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                           const std::wstring& caption, uint32_t type, uint32_t flags,
                                           uint32_t group_interface, RenderableComponent* owner)
    : TypedConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_ANGLE);
        check_optional_flags(flags, 0);
    });
}

void AngleConnectionPoint::check_angle_range(double value) const
{
    if (value < 0.0 || value > 360.0)
        throw Zelk::ArgumentError(
            format(L"Value (%g) is out of range [0.0, 360.0) for connection point %ls.", value, describe().c_str()));
}

double AngleConnectionPoint::get_real_value() const
{
    return get_controlled_or_constant(&ControlComponent::get_remapped_real, L"angle");
}

void AngleConnectionPoint::set_real_value(double value)
{
    set_constant(value, L"ui value", [this](double checked) { check_angle_range(checked); });
}

void AngleConnectionPoint::apply_default_real_value(const DataItem* defaults, double fallback)
{
    apply_default_constant(
        defaults, fallback, [this](double value) { check_angle_range(value); },
        [this](double value) { set_real_value(value); });
}

// Takes the control's own get_real(), not the get_remapped_real that get_real_value uses, so the
// remapper settings play no part in the constant.
void AngleConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    set_real_value(control.get_real());
}

void AngleConnectionPoint::fetch(const DataItem& item)
{
    fetch_constant(
        item, [this](double value) { check_angle_range(value); }, [this](double value) { set_real_value(value); });
}

void AngleConnectionPoint::store_value(DataItem& item) const
{
    store_constant(item);
}

void AngleConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    // Which rows are visited is left to the helper; the store side passes the same table and
    // arguments, so both directions agree on the items.
    PointHelpers::visit_remapper_items(
        *this, angle_remapper_properties(), false, [&](const AngleRemapperProperty& entry) {
            // A setting whose item is absent keeps its present value.
            if (const DataParameter* parameter = PointHelpers::find_value_item(item, entry.item))
            {
                const double value = parameter->get_real();
                if (!is_multiplier(entry))
                    check_angle_range(value);
                // The member access binds tighter than .*, so this reads as
                // m_remapper.*(entry.field). The check above comes first, so an angle out of range
                // is never written.
                m_remapper.*entry.field = value;
            }
        });
    // One notification after all items, sent without comparing old and new values.
    notify_changed();
}

void AngleConnectionPoint::store_remapper(DataItem& item) const
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    PointHelpers::visit_remapper_items(
        *this, angle_remapper_properties(), false, [&](const AngleRemapperProperty& entry) {
            PointHelpers::add_value_item(item, entry.item, TYPE_REAL).set_real(m_remapper.*entry.field);
        });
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
    // t is not clamped, so a source outside its range extrapolates before wrapping. With minimum
    // 0, maximum 20 and offset 350, t = 0.75 gives 365, which wraps to 5. A minimum above the
    // maximum runs downwards: 350 to 10 at t = 0.5 gives 180, not 0, so an offset is the way to
    // sweep across zero.
    const AngleRemapperSettings& remapper = get_remapper();
    return Utils::normalize_hue(remapper.m_minimum + (remapper.m_maximum - remapper.m_minimum) * t + remapper.m_offset);
}

double AngleConnectionPoint::convert_bool_to_angle(bool value) const
{
    // Returned without wrapping or offset; fetch_remapper and set_property have range-checked both
    // settings before writing them.
    const AngleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

double AngleConnectionPoint::convert_unsigned_to_angle(uint32_t value) const
{
    // The source's range is needed below, so there must be a controlling component before it is
    // asked for.
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
    return convert_ranged_unsigned_to_angle(value, minimum, maximum);
}

double AngleConnectionPoint::convert_ranged_unsigned_to_angle(uint32_t value, uint32_t minimum, uint32_t maximum) const
{
    if (!is_controlled())
        raise_not_controlled();
    // The casts make both subtractions happen in double; in uint32_t a value below the minimum
    // would wrap to a huge number. Value 5 in a range of 0 to 20 gives t = 0.25.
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
    // Such a value is not scaled to a source range: it is multiplied and shifted directly. Value 3
    // with multiplier 100 and offset 90 gives 390, which wraps to 30.
    const AngleRemapperSettings& remapper = get_remapper();
    return Utils::normalize_hue(value * remapper.m_multiplier + remapper.m_offset);
}

double AngleConnectionPoint::convert_angle_to_angle(double value) const
{
    // The source is already in degrees, so only the offset applies, which is why CONTROL_ANGLE
    // appears in the table's offset row alone. 350 with offset 20 gives 10.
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
    // The entry marked true is the control of the point's own kind. CONTROL_COLOR is left out,
    // although convert_color_to_angle can handle one.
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
    PointHelpers::list_remapper_properties(*this, properties, interface_mask, angle_remapper_properties(), false, true,
                                           false);
}

Property AngleConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // Names are tried in three stages: the shared value properties, the remapper table, then the
    // base class. The callback's flag selects between the effective value and the stored constant.
    if (std::optional<Property> shared = PointHelpers::get_scalar_value_property(
            *this, name, interface_id, PROPERTY_ANGLE, false, [&](Property& property, bool current) {
                property.set_real_range(0.0, 360.0);
                property.set_angle(current ? get_real_value() : m_value);
            }))
        return *shared;
    if (const AngleRemapperProperty* entry = find_angle_remapper_property(name))
    {
        check_remapper_property_get(name, entry->types, interface_id);
        const bool multiplier = is_multiplier(*entry);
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
        // Both checks run before anything is written, so a refused property leaves the settings as
        // they were.
        check_remapper_property_set(property.get_name(), entry->types, property.get_interface());
        const bool multiplier = is_multiplier(*entry);
        const double value = multiplier ? property.get_value() : property.get_angle();
        if (!multiplier)
            check_angle_range(value);
        // The effective angle is compared before and after the write, so a change without visible
        // effect notifies nobody. With an angle control at 30, moving the offset from 0 to 360
        // still yields 30.
        const double before = get_real_value();
        m_remapper.*entry->field = value;
        if (Remapper::reals_differ(get_real_value(), before))
            notify_changed();
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
