/*
 * Reduces a constant or a connected control's value to true or false. Sources with a range are
 * scaled to a fraction and compared with m_threshold, big values are compared unscaled with
 * m_hdr_threshold, and bools skip the comparison; the invert setting is applied last in each case.
 * The source's control type decides which threshold is fetched, stored and listed as a property. A
 * samplable point additionally suggests map controls and reports a different target name.
 */
#include "PVNLib/Graph/ConnectionPoints/BoolConnectionPoint.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Strings.h"

#include <functional>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

BoolConnectionPoint::BoolConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                         const std::wstring& caption, uint32_t type, uint32_t flags,
                                         uint32_t group_interface, RenderableComponent* owner)
    : TypedConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_BOOL);
        check_optional_flags(flags, CONNECTION_POINT_SAMPLABLE);
        // Set only after the type and flag checks. It later steers the target name, the suggested
        // connections and the shared value properties.
        m_is_samplable = (flags & CONNECTION_POINT_SAMPLABLE) != 0;
    });
}

BoolConnectionPoint::~BoolConnectionPoint()
{
    // Called from this destructor's body because the object is still a BoolConnectionPoint here;
    // once the base destructors run, virtual calls no longer reach this class's overrides.
    prepare_destruction();
}

bool BoolConnectionPoint::get_bool_value() const
{
    return get_controlled_or_constant(&ControlComponent::get_remapped_bool, L"bool");
}

void BoolConnectionPoint::set_bool_value(bool value)
{
    // Both bool values are valid, so the check passed along does nothing; the default and fetch
    // paths do the same.
    set_constant(value, L"value", [](bool) {});
}

void BoolConnectionPoint::apply_default_bool_value(const DataItem* defaults, bool fallback)
{
    apply_default_constant(
        defaults, fallback, [](bool) {}, [this](bool value) { set_bool_value(value); });
}

void BoolConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    // Reads the control's plain get_bool(), so neither threshold nor invert affects the constant.
    set_bool_value(control.get_bool());
}

void BoolConnectionPoint::fetch(const DataItem& item)
{
    fetch_constant(
        item, [](bool) {}, [this](bool value) { set_bool_value(value); });
}

void BoolConnectionPoint::store_value(DataItem& item) const
{
    store_constant(item);
}

void BoolConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    // Relies on the numeric order of the control type constants: everything from CONTROL_COLOR to
    // CONTROL_CHECKBOX is accepted. Inserting or reordering constants changes what passes here and
    // in store_remapper.
    if (type < CONTROL_COLOR || type > CONTROL_CHECKBOX)
        PointHelpers::raise_unexpected_type(type, false);
    if (const DataParameter* invert = PointHelpers::find_value_item(item, L"Invert"))
        m_remapper.m_invert = invert->get_boolean();
    // A checkbox source has no threshold. For the others a single item named Threshold serves both
    // fields, and the source type picks the one it fills, so store_remapper must make the same
    // choice.
    if (type != CONTROL_CHECKBOX)
        if (const DataParameter* threshold = PointHelpers::find_value_item(item, L"Threshold"))
            (type == CONTROL_VALUE ? m_remapper.m_hdr_threshold : m_remapper.m_threshold) = threshold->get_real();
    // Sent once at the end, even if neither item was present.
    notify_changed();
}

void BoolConnectionPoint::store_remapper(DataItem& item) const
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type < CONTROL_COLOR || type > CONTROL_CHECKBOX)
        PointHelpers::raise_unexpected_type(type, false);
    PointHelpers::add_value_item(item, L"Invert", TYPE_BOOLEAN).set_boolean(m_remapper.m_invert);
    // Only the threshold that the present source uses is written; the other one is not kept in the
    // item.
    if (type != CONTROL_CHECKBOX)
        PointHelpers::add_value_item(item, L"Threshold", TYPE_REAL)
            .set_real(type == CONTROL_VALUE ? m_remapper.m_hdr_threshold : m_remapper.m_threshold);
}

void BoolConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // Bools are compared exactly, where the angle point uses Remapper::reals_differ. Map controls
    // are singled out by is_map_control, while the angle point passes a test that is false for
    // every type.
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(bool),
                                              std::not_equal_to<bool>(), PointHelpers::is_map_control);
}

// ---- Conversions: a comparison with the threshold, exclusive-or Invert ----

bool BoolConnectionPoint::above_threshold(double t) const
{
    // Strictly greater: a fraction equal to the threshold counts as false, so a threshold of 1 is
    // passed by nothing within the range.
    return t > get_remapper().m_threshold;
}

bool BoolConnectionPoint::convert_bool_to_bool(bool value) const
{
    // Inequality of two bools is an exclusive-or: true with invert set gives false, false with
    // invert set gives true.
    return value != get_remapper().m_invert;
}

bool BoolConnectionPoint::convert_unsigned_to_bool(uint32_t value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // The range belongs to the controlling component, hence the check before it.
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
    return convert_ranged_unsigned_to_bool(value, minimum, maximum);
}

bool BoolConnectionPoint::convert_ranged_unsigned_to_bool(uint32_t value, uint32_t minimum, uint32_t maximum) const
{
    if (!is_controlled())
        raise_not_controlled();
    // Computed in double so that a value below the minimum gives a negative fraction instead of
    // wrapping around. Value 3 in a range of 0 to 10 gives 0.3; with threshold 0.5 that is false,
    // or true when inverted.
    const double t = (static_cast<double>(value) - minimum) / (static_cast<double>(maximum) - minimum);
    return above_threshold(t) != get_remapper().m_invert;
}

bool BoolConnectionPoint::convert_real_to_bool(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return above_threshold((value - minimum) / (maximum - minimum)) != get_remapper().m_invert;
}

bool BoolConnectionPoint::convert_big_value_to_bool(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const BoolRemapperSettings& remapper = get_remapper();
    // The raw value is compared, with no scaling to a range, which is why it has a threshold of
    // its own. Value 4 against threshold 2.5 is true before inversion.
    return (value > remapper.m_hdr_threshold) != remapper.m_invert;
}

bool BoolConnectionPoint::convert_angle_to_bool(double value) const
{
    // A full turn is the range, so 270 degrees becomes 0.75 and passes a threshold of 0.5.
    return above_threshold(value / 360.0) != get_remapper().m_invert;
}

bool BoolConnectionPoint::convert_color_to_bool(const RGBAColor& value) const
{
    return above_threshold(PointHelpers::color_level(value)) != get_remapper().m_invert;
}

std::wstring BoolConnectionPoint::get_remapper_target_name() const
{
    return m_is_samplable ? L"Map Checkbox" : L"Checkbox";
}

ConnectionPoint::SensibleConnections BoolConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_CHECKBOX, true}};
    if (m_is_samplable)
    {
        // Assigning false adds the map type to the suggestions without the mark that the checkbox
        // has; it does not exclude it.
        connections[CONTROL_COLOR_MAP] = false;
        connections[CONTROL_GRAYSCALE_MAP] = false;
    }
    return connections;
}

// ---- Properties ----

void BoolConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        // Lists all the remapper settings whatever the source is, even when the point is not
        // controlled.
        for (const wchar_t* name : {L"RemapperThreshold", L"RemapperHDRThreshold", L"RemapperInvert"})
            properties.push_back(get_property(name, 0x82));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled() && is_remapping_used())
    {
        const uint32_t type = get_source_control_component().get_control_type();
        // Again depends on the order of the constants. At most one threshold is listed, the one
        // the present source is compared with; a checkbox gets none, and a type outside these
        // cases raises an error.
        if (type >= CONTROL_COLOR && type <= CONTROL_INT_SLIDER)
            properties.push_back(get_property(L"RemapperThreshold", interface_mask));
        else if (type == CONTROL_VALUE)
            properties.push_back(get_property(L"RemapperHDRThreshold", interface_mask));
        else if (type != CONTROL_CHECKBOX)
            PointHelpers::raise_unexpected_type(type, true);
        properties.push_back(get_property(L"RemapperInvert", interface_mask));
    }
}

Property BoolConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (std::optional<Property> shared = PointHelpers::get_scalar_value_property(
            *this, name, interface_id, PROPERTY_BOOL, m_is_samplable,
            [&](Property& property, bool current) { property.set_bool(current ? get_bool_value() : m_value); }))
        return *shared;
    if (name == L"RemapperThreshold")
    {
        check_remapper_property_get(name, {5, 3, 4, 2}, interface_id);
        Property property = make_property(name, L"Threshold", PROPERTY_REAL, 1, interface_id, false);
        // The limits match the scaled fraction that above_threshold compares with this setting.
        property.set_real_range(0.0, 1.0);
        property.set_real(m_remapper.m_threshold);
        return property;
    }
    if (name == L"RemapperHDRThreshold")
    {
        check_remapper_property_get(name, CONTROL_VALUE, interface_id);
        // Shares the display name Threshold with the other setting, as the ordinary listing shows
        // only one of them. No range is set, since the value is compared unscaled.
        Property property = make_property(name, L"Threshold", PROPERTY_VALUE, 1, interface_id, false);
        property.set_value(m_remapper.m_hdr_threshold);
        return property;
    }
    if (name == L"RemapperInvert")
    {
        check_remapper_property_get(name, {5, 3, 4, 2, 7, 6}, interface_id);
        Property property = make_property(name, L"Invert", PROPERTY_BOOL, 1, interface_id, false);
        property.set_bool(m_remapper.m_invert);
        return property;
    }
    return ConnectionPoint::get_property(name, interface_id);
}

void BoolConnectionPoint::set_property(const Property& property)
{
    if (PointHelpers::set_scalar_value_property(*this, property,
                                                [&](const Property& p) { set_bool_value(p.get_bool()); }))
        return;
    const std::wstring& name = property.get_name();
    const uint32_t id = property.get_interface();
    if (name == L"RemapperThreshold" || name == L"RemapperHDRThreshold" || name == L"RemapperInvert")
    {
        // Each name is checked against its own control types before any setting is touched, so a
        // refused property changes nothing.
        if (name == L"RemapperThreshold")
            check_remapper_property_set(name, {5, 3, 4, 2}, id);
        else if (name == L"RemapperHDRThreshold")
            check_remapper_property_set(name, CONTROL_VALUE, id);
        else
            check_remapper_property_set(name, {5, 3, 4, 2, 7, 6}, id);
        // Taken before the write so that listeners hear only of a changed result. With a source at
        // fraction 0.8, moving the threshold from 0.4 to 0.5 leaves it true and sends nothing,
        // although the setting is stored.
        const bool before = get_bool_value();
        if (name == L"RemapperThreshold")
            m_remapper.m_threshold = property.get_real();
        else if (name == L"RemapperHDRThreshold")
            m_remapper.m_hdr_threshold = property.get_value();
        else
            m_remapper.m_invert = property.get_bool();
        if (get_bool_value() != before)
            notify_changed();
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
