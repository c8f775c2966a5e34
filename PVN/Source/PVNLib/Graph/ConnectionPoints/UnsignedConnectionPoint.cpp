/*
 * Keeps the unsigned number of a graph input within a range and works it out from a driving
 * control when one is connected. set_unsigned_range sets the bounds and both remapper records;
 * until it has run, constants are stored unchecked. With no source, get_unsigned_value returns the
 * stored constant, and with a control it asks for the remapped value and clamps it. The convert
 * methods do the remapping for the different kinds of control value, using the user's record or
 * the defaults as get_remapper decides. Setting the range overwrites the user's record, so saved
 * remapper settings must be fetched after the range is set and the control is connected.
 */
#include "PVNLib/Graph/ConnectionPoints/UnsignedConnectionPoint.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <functional>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// The control types for which RemapperMinimum and RemapperMaximum are accepted. get_property and
// set_property share the list, so that what can be read can also be written.
const std::vector<uint32_t> MINIMUM_MAXIMUM_TYPES{3, 4, 2, 6};

} // namespace

UnsignedConnectionPoint::UnsignedConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                                 const std::wstring& caption, uint32_t type, uint32_t flags,
                                                 uint32_t group_interface, RenderableComponent* owner)
    : TypedConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    // The type and flags are checked before the samplable flag is kept. That flag later decides
    // the remapper target name, the sensible connections and how the value property is built. No
    // range is set here, so check_value_range accepts any number until set_unsigned_range is
    // called.
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_UNSIGNED);
        check_optional_flags(flags, CONNECTION_POINT_SAMPLABLE);
        m_is_samplable = (flags & CONNECTION_POINT_SAMPLABLE) != 0;
    });
}

UnsignedConnectionPoint::~UnsignedConnectionPoint()
{
    // Called from this destructor because the members and overrides of this class still exist
    // here; by the time a base destructor runs they are gone.
    prepare_destruction();
}

// ---- Range ----

void UnsignedConnectionPoint::set_unsigned_range(uint32_t minimum, uint32_t maximum)
{
    // An ordinary point gets its range once. A group interface point may get it repeatedly,
    // because on_proxy_control_changed passes on the range of its proxy slider after each change.
    if (m_has_range && !is_group_interface_point())
        throw Zelk::StateError(format(L"Range is already assigned for connection point %ls.", describe().c_str()));
    // Both bound checks come before the first assignment, so a refused range leaves the old range,
    // remapper and constant as they were. The minimum must be strictly below the maximum.
    if (maximum < minimum)
        throw Zelk::ArgumentError(
            format(L"Inverted range is not supported for connection point %ls.", describe().c_str()));
    if (maximum == minimum)
        throw Zelk::ArgumentError(format(L"Failed to set singular range for connection point %ls('%ls').",
                                         get_name().c_str(), Zelk::describe_object(this).c_str()));
    m_has_range = true;
    m_range_min = minimum;
    m_range_max = maximum;
    // A third of the range places the default results for a checkbox. For [1, 10] the third is 3,
    // giving 7 for checked and 4 for unchecked; for [0, 10] it is 3.33, and the results round to 7
    // and 3.
    const double third = (static_cast<double>(maximum) - minimum) / 3.0;
    m_default_remapper.m_minimum = minimum;
    m_default_remapper.m_maximum = maximum;
    m_default_remapper.m_step = 1;
    // With a step of 1, this offset makes a slider value of 1 land on the minimum. For a minimum
    // of 5 the offset is 4 and 1 * 1 + 4 = 5. For a minimum of 0 the offset wraps to 4294967295,
    // and adding 1 wraps back to 0, so the conversions must stay in 32-bit unsigned arithmetic.
    m_default_remapper.m_offset = minimum - 1u;
    // Rounded as the framework rounds (halves to even) but kept unsigned: the int conversion of round_to_int
    // would turn the thirds of a range beyond 2^31 into its failure value.
    m_default_remapper.m_checked = Remapper::truncate_to_unsigned(Zelk::Math::round(maximum - third));
    m_default_remapper.m_unchecked = Remapper::truncate_to_unsigned(Zelk::Math::round(minimum + third));
    m_default_remapper.m_flip = false;
    // The user's settings are replaced too, so each new range from a proxy slider discards
    // remapper changes made before it.
    m_remapper = m_default_remapper;
    if (m_value > maximum)
    {
        // set_unsigned_value refuses to work while a source is connected, so a controlled point
        // has its constant lowered directly. The owner needs no notice then, since the constant is
        // not the value in effect. Without a control the setter is used, which notifies the owner.
        if (is_controlled())
            m_value = maximum;
        else
            set_unsigned_value(maximum);
    }
}

void UnsignedConnectionPoint::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    minimum = m_range_min;
    maximum = m_range_max;
}

void UnsignedConnectionPoint::check_value_range(uint32_t value) const
{
    // Both bounds are inclusive. Used for constants and for remapper fields that hold target
    // values, but not for the step or offset.
    if (m_has_range && (value < m_range_min || value > m_range_max))
        throw Zelk::ArgumentError(format(L"Value (%u) is out of range [%u, %u] for connection point %ls.", value,
                                         m_range_min, m_range_max, describe().c_str()));
}

void UnsignedConnectionPoint::get_input_range(uint32_t& minimum, uint32_t& maximum) const
{
    // The ends of the slider's range go through the same step and offset as its value. A slider of
    // 1 to 20 with step 2 and offset 1 gives 3 to 41. Flip can be left out, because mirroring
    // swaps the two ends without changing the range covered.
    const auto [low, high] = PointHelpers::get_int_slider_range(*this);
    const UnsignedRemapperSettings& remapper = get_remapper();
    minimum = low * remapper.m_step + remapper.m_offset;
    maximum = high * remapper.m_step + remapper.m_offset;
}

bool UnsignedConnectionPoint::get_clamp_warning() const
{
    // The source must be an int slider before get_input_range is called, because that method reads
    // the slider's range. The default remapper counts as well: a slider of 1 to 20 on a point
    // limited to 1 to 10 gives a warning even with remapping off.
    if (!PointHelpers::is_int_slider_controlled(*this))
        return false;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_input_range(minimum, maximum);
    return minimum < m_range_min || maximum > m_range_max;
}

void UnsignedConnectionPoint::on_proxy_control_changed()
{
    // A point without a proxy has no range to take over, so this does nothing. A proxy of another
    // kind is an error, as its range would not describe this input.
    ControlComponent* proxy = get_proxy_control_component();
    if (proxy == nullptr)
        return;
    if (dynamic_cast<IntSliderControlComponent*>(proxy) == nullptr)
        throw Zelk::RuntimeError(
            format(L"Unexpected proxied component type %ls.", Zelk::describe_object(proxy).c_str()));
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    // The proxy slider's range becomes the range of the point. This goes through
    // set_unsigned_range, so a singular or inverted slider range throws, and the remapper records
    // are rebuilt.
    proxy->get_unsigned_range(minimum, maximum);
    set_unsigned_range(minimum, maximum);
    if (m_value > m_range_max)
        m_value = m_range_max;
}

// ---- Value ----

uint32_t UnsignedConnectionPoint::get_unsigned_value() const
{
    if (is_controlled())
    {
        // The remapped value is clamped rather than refused, because step and offset can carry it
        // past the bounds. This is why the shared get_controlled_or_constant is not used, which
        // would return it unclamped. With a range of 1 to 10, a slider value of 6 with step 2 and
        // offset 0 gives 12 and is returned as 10.
        uint32_t value = get_source_control_component().get_remapped_unsigned(*this);
        if (value < m_range_min)
            value = m_range_min;
        if (value > m_range_max)
            value = m_range_max;
        return value;
    }
    if (!is_connected())
        return m_value;
    PointHelpers::raise_mapped_value(*this, L"unsigned");
}

void UnsignedConnectionPoint::set_unsigned_value(uint32_t value)
{
    // A connected source is refused first, then a value outside the range. An equal value is
    // accepted without notifying the owner.
    set_constant(value, L"value", [this](uint32_t checked) { check_value_range(checked); });
}

void UnsignedConnectionPoint::apply_default_unsigned_value(const DataItem* defaults, uint32_t fallback)
{
    // The fallback also passes through set_unsigned_value, so it must lie in the range just like a
    // value found in the defaults.
    apply_default_constant(
        defaults, fallback, [this](uint32_t value) { check_value_range(value); },
        [this](uint32_t value) { set_unsigned_value(value); });
}

void UnsignedConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    // Copies the control's own value without remapping. The point must have no source connected at
    // this moment, and the value must fit the range, else the setter throws.
    set_unsigned_value(control.get_unsigned());
}

// ---- Files ----

void UnsignedConnectionPoint::fetch(const DataItem& item)
{
    // The constant can be loaded only while no source is connected, since the setter refuses it
    // otherwise. If a range is set, the stored number must fit it.
    fetch_constant(
        item, [this](uint32_t value) { check_value_range(value); },
        [this](uint32_t value) { set_unsigned_value(value); });
}

void UnsignedConnectionPoint::store_value(DataItem& item) const
{
    store_constant(item);
}

void UnsignedConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    // The type of the connected control decides which fields are read, so the source has to be in
    // place before the settings are fetched. An absent item leaves its field at the current value.
    const uint32_t type = get_source_control_component().get_control_type();
    auto read_unsigned = [&](const wchar_t* name, uint32_t& field, bool checked) {
        if (const DataParameter* parameter = PointHelpers::find_value_item(item, name))
        {
            // The check comes before the assignment, so a number outside the range throws and
            // leaves this field unchanged.
            const uint32_t value = parameter->get_unsigned();
            if (checked)
                check_value_range(value);
            field = value;
        }
    };
    auto read_real = [&](const wchar_t* name, double& field) {
        if (const DataParameter* parameter = PointHelpers::find_value_item(item, name))
            field = parameter->get_real();
    };
    switch (type)
    {
    case CONTROL_INT_SLIDER:
        // Offset and Step are factors of the mapping, not results, so they skip the range check. A
        // default offset of 4294967295 would otherwise be refused for a range starting at 0.
        read_unsigned(L"Offset", m_remapper.m_offset, false);
        read_unsigned(L"Step", m_remapper.m_step, false);
        if (const DataParameter* flip = PointHelpers::find_value_item(item, L"Flip"))
            m_remapper.m_flip = flip->get_boolean();
        break;
    case CONTROL_VALUE:
        read_real(L"SourceMinimum", m_remapper.m_source_minimum);
        read_real(L"SourceMaximum", m_remapper.m_source_maximum);
        // Minimum and Maximum are each checked against the point's range but not against each
        // other, so a reversed pair is kept and makes the mapping run downwards.
        read_unsigned(L"Minimum", m_remapper.m_minimum, true);
        read_unsigned(L"Maximum", m_remapper.m_maximum, true);
        break;
    case CONTROL_CHECKBOX:
        read_unsigned(L"Checked", m_remapper.m_checked, true);
        read_unsigned(L"Unchecked", m_remapper.m_unchecked, true);
        break;
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_ANGLE:
        read_unsigned(L"Minimum", m_remapper.m_minimum, true);
        read_unsigned(L"Maximum", m_remapper.m_maximum, true);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
    // Notifies once after the fields are read, without comparing values as set_property does.
    notify_changed();
}

void UnsignedConnectionPoint::store_remapper(DataItem& item) const
{
    if (!PointHelpers::has_remapper_settings(*this))
        return;
    // Writes the user's record even if the defaults are in use, so the settings survive while
    // remapping is off. Item names and value types must match those in fetch_remapper for each
    // control type.
    const uint32_t type = get_source_control_component().get_control_type();
    auto write_unsigned = [&](const wchar_t* name, uint32_t value) {
        PointHelpers::add_value_item(item, name, TYPE_UNSIGNED).set_unsigned(value);
    };
    switch (type)
    {
    case CONTROL_INT_SLIDER:
        write_unsigned(L"Offset", m_remapper.m_offset);
        write_unsigned(L"Step", m_remapper.m_step);
        PointHelpers::add_value_item(item, L"Flip", TYPE_BOOLEAN).set_boolean(m_remapper.m_flip);
        break;
    case CONTROL_VALUE:
        PointHelpers::add_value_item(item, L"SourceMinimum", TYPE_REAL).set_real(m_remapper.m_source_minimum);
        PointHelpers::add_value_item(item, L"SourceMaximum", TYPE_REAL).set_real(m_remapper.m_source_maximum);
        write_unsigned(L"Minimum", m_remapper.m_minimum);
        write_unsigned(L"Maximum", m_remapper.m_maximum);
        break;
    case CONTROL_CHECKBOX:
        write_unsigned(L"Checked", m_remapper.m_checked);
        write_unsigned(L"Unchecked", m_remapper.m_unchecked);
        break;
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_ANGLE:
        write_unsigned(L"Minimum", m_remapper.m_minimum);
        write_unsigned(L"Maximum", m_remapper.m_maximum);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
}

// ---- Connection ----

void UnsignedConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // Hands over the unsigned conversions with a plain inequality, as whole numbers need no
    // tolerance when compared.
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(unsigned),
                                              std::not_equal_to<uint32_t>(), PointHelpers::is_map_control);
}

// ---- Conversions ----

uint32_t UnsignedConnectionPoint::interpolate(double t) const
{
    // Computed in real numbers and truncated; the value getter clamps the result into the point's range.
    const UnsignedRemapperSettings& remapper = get_remapper();
    // Real numbers let a reversed pair work, where an unsigned difference would wrap: from 10 to 2
    // with t = 0.25 the result is 10 - 8 * 0.25 = 8. Truncation means the upper end of a rising
    // pair needs t = 1: from 1 to 10, t = 0.99 gives 9.91 and so 9.
    const double minimum = remapper.m_minimum;
    const double maximum = remapper.m_maximum;
    return Remapper::truncate_to_unsigned(minimum + (maximum - minimum) * t);
}

uint32_t UnsignedConnectionPoint::convert_bool_to_unsigned(bool value) const
{
    // While remapping is off this yields the defaults a third of the range from either end, not
    // the range's own ends.
    const UnsignedRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

uint32_t UnsignedConnectionPoint::convert_unsigned_to_unsigned(uint32_t value) const
{
    const UnsignedRemapperSettings& remapper = get_remapper();
    // The flag is tested first, so the source is looked up only for a flipped mapping. Flip
    // applies to int sliders alone; other unsigned sources pass through unmirrored.
    if (remapper.m_flip && dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) != nullptr)
    {
        // Mirrors the value within the slider's range before scaling. On a slider of 1 to 5, a
        // value of 2 becomes 1 + 5 - 2 = 4; with step 2 and offset 1 the result is 9.
        const auto [low, high] = PointHelpers::source_unsigned_range(*this);
        value = low + high - value;
    }
    return value * remapper.m_step + remapper.m_offset;
}

uint32_t UnsignedConnectionPoint::convert_ranged_unsigned_to_unsigned(uint32_t value, uint32_t minimum,
                                                                      uint32_t maximum) const
{
    // Same mapping as convert_unsigned_to_unsigned, but it mirrors within the range passed by the
    // caller instead of the source's own.
    const UnsignedRemapperSettings& remapper = get_remapper();
    if (remapper.m_flip && dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) != nullptr)
        value = minimum + maximum - value;
    return value * remapper.m_step + remapper.m_offset;
}

uint32_t UnsignedConnectionPoint::convert_real_to_unsigned(double value) const
{
    // The source's range is needed below, so the point must be controlled. On a range of -1 to 1,
    // a value of 0.5 gives the fraction 0.75; with targets 0 and 8 the result is 6.
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return interpolate((value - minimum) / (maximum - minimum));
}

uint32_t UnsignedConnectionPoint::convert_big_value_to_unsigned(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // The source bounds come from the remapper instead of the control. With bounds -10 and 10, a
    // value of 5 gives 15 / 20 = 0.75, while 25 gives 1.75, which is limited to 1 and so reaches
    // the target maximum.
    const UnsignedRemapperSettings& remapper = get_remapper();
    // Only an unbounded value is limited to the source bounds (NaN to the lower one).
    return interpolate(Remapper::safe_fraction((value - remapper.m_source_minimum) /
                                               (remapper.m_source_maximum - remapper.m_source_minimum)));
}

uint32_t UnsignedConnectionPoint::convert_angle_to_unsigned(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // A full turn of 360 degrees covers the whole target span, so 90 degrees with targets 0 and 8
    // gives 2.
    return interpolate(value / 360.0);
}

uint32_t UnsignedConnectionPoint::convert_color_to_unsigned(const RGBAColor& value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // The colour is reduced to a single level, which serves as the fraction between the remapper's
    // minimum and maximum.
    return interpolate(PointHelpers::color_level(value));
}

std::wstring UnsignedConnectionPoint::get_remapper_target_name() const
{
    return m_is_samplable ? L"Map IntSlider" : L"IntSlider";
}

ConnectionPoint::SensibleConnections UnsignedConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_INT_SLIDER, true}, {CONTROL_CHECKBOX, false}};
    // The map types are listed only for samplable points, since other points need one single
    // number.
    if (m_is_samplable)
    {
        connections[CONTROL_COLOR_MAP] = false;
        connections[CONTROL_GRAYSCALE_MAP] = false;
    }
    return connections;
}

// ---- Properties ----

ControlComponent& UnsignedConnectionPoint::get_proxy_int_slider(const wchar_t*) const
{
    // Throws for a missing proxy or one of another kind, so callers can use the returned reference
    // without testing it.
    ControlComponent* proxy = get_proxy_control_component();
    if (proxy == nullptr)
        throw Zelk::RuntimeError(format(L"Missing proxy component in connection point '%ls'(%ls).", get_name().c_str(),
                                        Zelk::describe_object(this).c_str()));
    if (dynamic_cast<IntSliderControlComponent*>(proxy) == nullptr)
        throw Zelk::RuntimeError(
            format(L"Unexpected proxy component type '%ls'.", Zelk::describe_object(proxy).c_str()));
    return *proxy;
}

void UnsignedConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        // The full listing includes the remapper properties of all control kinds, whatever is
        // connected; the ordinary listing below picks those that fit the current source.
        for (const wchar_t* name :
             {L"RemapperStep", L"RemapperOffset", L"RemapperFlip", L"RemapperMinimum", L"RemapperMaximum",
              L"RemapperChecked", L"RemapperUnchecked", L"RemapperSourceMinimum", L"RemapperSourceMaximum",
              L"RemapperTargetMinimum", L"RemapperTargetMaximum"})
            properties.push_back(get_property(name, 0x82));
        // Only group interface points carry the proxy slider's maximum.
        if (is_group_interface_point())
            properties.push_back(get_property(L"MaxValueRange", 0x82));
    }
    else if (interface_mask == PROPERTY_INTERFACE_PROXY)
    {
        properties.push_back(get_property(L"MaxValueRange", PROPERTY_INTERFACE_PROXY));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled())
    {
        // Added before the remapping test, because an int slider can exceed the range with the
        // default mapping too.
        if (get_clamp_warning())
            properties.push_back(get_property(L"ClampWarning", interface_mask));
        if (!is_remapping_used())
            return;
        std::vector<const wchar_t*> names;
        switch (get_source_control_component().get_control_type())
        {
        case CONTROL_INT_SLIDER:
            names = {L"RemapperStep", L"RemapperOffset", L"RemapperFlip"};
            break;
        case CONTROL_VALUE:
            // RemapperTargetMinimum and RemapperMinimum read the same field, as do the two maximum
            // names. The Target names serve the value control, which has source bounds as well and
            // needs the two pairs told apart.
            names = {L"RemapperSourceMinimum", L"RemapperSourceMaximum", L"RemapperTargetMinimum",
                     L"RemapperTargetMaximum"};
            break;
        case CONTROL_CHECKBOX:
            names = {L"RemapperChecked", L"RemapperUnchecked"};
            break;
        case CONTROL_COLOR:
        case CONTROL_SLIDER:
        case CONTROL_ANGLE:
            names = {L"RemapperMinimum", L"RemapperMaximum"};
            break;
        default:
            PointHelpers::raise_unexpected_type(get_source_control_component().get_control_type(), true);
        }
        for (const wchar_t* name : names)
            properties.push_back(get_property(name, interface_mask));
    }
}

Property UnsignedConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // The value properties are tried first. The callback's flag chooses between the value in
    // effect, which may come from the control, and the stored constant.
    if (std::optional<Property> shared = PointHelpers::get_scalar_value_property(
            *this, name, interface_id, PROPERTY_UNSIGNED, m_is_samplable, [&](Property& property, bool current) {
                if (m_has_range)
                    property.set_unsigned_range(m_range_min, m_range_max);
                property.set_unsigned(current ? get_unsigned_value() : m_value);
            }))
        return *shared;
    if (name == L"ClampWarning")
    {
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        get_input_range(minimum, maximum);
        return PointHelpers::make_clamp_warning(
            *this, name, interface_id,
            format(L"The incoming value range (%u...%u) exceeds the maximum range of this input (1...%u). To fix "
                   L"this, lower the Max Value of the IntSlider connected to this input, and if it uses remapping, "
                   L"check the remapper settings as well. To see the incoming values, turn Use Remapping on.",
                   minimum, maximum, m_range_max));
    }
    // The proxy slider owns this property. On other points the name falls through to the base
    // class at the end.
    if (name == L"MaxValueRange" && is_group_interface_point())
        return get_proxy_int_slider(nullptr).get_property(L"MaxValueRange", interface_id);

    // Limits the property to the point's range, matching the check that set_property applies to
    // the same fields.
    auto ranged_unsigned = [&](const wchar_t* display_name, uint32_t value) {
        Property property = make_property(name, display_name, PROPERTY_UNSIGNED, 1, interface_id, false);
        if (m_has_range)
            property.set_unsigned_range(m_range_min, m_range_max);
        property.set_unsigned(value);
        return property;
    };
    auto step_or_offset = [&](const wchar_t* display_name, uint32_t lowest, uint32_t value) {
        Property property = make_property(name, display_name, PROPERTY_UNSIGNED, 1, interface_id, false);
        // The range is widened to hold the stored value, so that an Offset of minimum - 1 (4294967295 for a
        // range starting at 0) or a Step set beyond it still builds and stays editable.
        if (m_has_range)
            property.set_unsigned_range(std::min(lowest, value), std::max(65000u, value));
        property.set_unsigned(value);
        property.set_attributes(0x8);
        property.set_editor_hint(1);
        return property;
    };
    // From here on the values come from m_remapper, the user's record, not from get_remapper, so
    // editing acts on the same record that is shown.
    if (name == L"RemapperStep")
    {
        check_remapper_property_get(name, CONTROL_INT_SLIDER, interface_id);
        return step_or_offset(L"Step", 1, m_remapper.m_step);
    }
    if (name == L"RemapperOffset")
    {
        check_remapper_property_get(name, CONTROL_INT_SLIDER, interface_id);
        return step_or_offset(L"Offset", 0, m_remapper.m_offset);
    }
    if (name == L"RemapperFlip")
    {
        check_remapper_property_get(name, CONTROL_INT_SLIDER, interface_id);
        Property property = make_property(name, L"Flip", PROPERTY_BOOL, 1, interface_id, false);
        property.set_bool(m_remapper.m_flip);
        property.set_attributes(0x8);
        return property;
    }
    if (name == L"RemapperSourceMinimum" || name == L"RemapperSourceMaximum")
    {
        check_remapper_property_get(name, CONTROL_VALUE, interface_id);
        const bool minimum = name == L"RemapperSourceMinimum";
        Property property = make_property(name, minimum ? L"Source Minimum" : L"Source Maximum", PROPERTY_VALUE, 1,
                                          interface_id, false);
        property.set_value(minimum ? m_remapper.m_source_minimum : m_remapper.m_source_maximum);
        return property;
    }
    if (name == L"RemapperTargetMinimum")
    {
        check_remapper_property_get(name, CONTROL_VALUE, interface_id);
        return ranged_unsigned(L"Target Minimum", m_remapper.m_minimum);
    }
    if (name == L"RemapperTargetMaximum")
    {
        check_remapper_property_get(name, CONTROL_VALUE, interface_id);
        return ranged_unsigned(L"Target Maximum", m_remapper.m_maximum);
    }
    if (name == L"RemapperMinimum")
    {
        check_remapper_property_get(name, MINIMUM_MAXIMUM_TYPES, interface_id);
        return ranged_unsigned(L"Minimum", m_remapper.m_minimum);
    }
    if (name == L"RemapperMaximum")
    {
        check_remapper_property_get(name, MINIMUM_MAXIMUM_TYPES, interface_id);
        return ranged_unsigned(L"Maximum", m_remapper.m_maximum);
    }
    if (name == L"RemapperChecked")
    {
        check_remapper_property_get(name, CONTROL_CHECKBOX, interface_id);
        return ranged_unsigned(L"Checked", m_remapper.m_checked);
    }
    if (name == L"RemapperUnchecked")
    {
        check_remapper_property_get(name, CONTROL_CHECKBOX, interface_id);
        return ranged_unsigned(L"Unchecked", m_remapper.m_unchecked);
    }
    return ConnectionPoint::get_property(name, interface_id);
}

void UnsignedConnectionPoint::set_property(const Property& property)
{
    if (PointHelpers::set_scalar_value_property(*this, property,
                                                [&](const Property& p) { set_unsigned_value(p.get_unsigned()); }))
        return;
    const std::wstring& name = property.get_name();
    const uint32_t id = property.get_interface();
    if (name == L"MaxValueRange" && is_group_interface_point())
    {
        // The slider takes the new maximum first. If the constant then lies above the point's
        // maximum, it is lowered through the setter, which also notifies the owner.
        get_proxy_int_slider(nullptr).set_property(property);
        if (m_range_max < m_value)
            set_unsigned_value(m_range_max);
        return;
    }
    // The chain below picks the field to write, the control types that permit it and whether the
    // number must fit the point's range. Step and Offset leave checked false, since they are not
    // values of the point.
    uint32_t* unsigned_field = nullptr;
    bool checked = false;
    uint32_t allowed = 0;
    std::vector<uint32_t> allowed_list;
    if (name == L"RemapperStep")
        unsigned_field = &m_remapper.m_step, allowed = CONTROL_INT_SLIDER;
    else if (name == L"RemapperOffset")
        unsigned_field = &m_remapper.m_offset, allowed = CONTROL_INT_SLIDER;
    else if (name == L"RemapperTargetMinimum")
        unsigned_field = &m_remapper.m_minimum, allowed = CONTROL_VALUE, checked = true;
    else if (name == L"RemapperTargetMaximum")
        unsigned_field = &m_remapper.m_maximum, allowed = CONTROL_VALUE, checked = true;
    else if (name == L"RemapperMinimum")
        unsigned_field = &m_remapper.m_minimum, allowed_list = MINIMUM_MAXIMUM_TYPES, checked = true;
    else if (name == L"RemapperMaximum")
        unsigned_field = &m_remapper.m_maximum, allowed_list = MINIMUM_MAXIMUM_TYPES, checked = true;
    else if (name == L"RemapperChecked")
        unsigned_field = &m_remapper.m_checked, allowed = CONTROL_CHECKBOX, checked = true;
    else if (name == L"RemapperUnchecked")
        unsigned_field = &m_remapper.m_unchecked, allowed = CONTROL_CHECKBOX, checked = true;
    const bool flip = name == L"RemapperFlip";
    const bool source_bound = name == L"RemapperSourceMinimum" || name == L"RemapperSourceMaximum";
    // A name that is none of the remapper properties goes to the base class before any of this
    // class's state is touched.
    if (unsigned_field == nullptr && !flip && !source_bound)
    {
        ConnectionPoint::set_property(property);
        return;
    }
    if (flip)
        allowed = CONTROL_INT_SLIDER;
    if (source_bound)
        allowed = CONTROL_VALUE;
    // Names tied to one control type are turned into a list of one, so a single check serves both
    // cases.
    if (allowed_list.empty())
        allowed_list = {allowed};
    // The check precedes the write, so a property that does not suit the connected control leaves
    // the record unchanged.
    check_remapper_property_set(name, allowed_list, id);
    // The value in effect is taken before and after the write, and the owner is notified only if
    // it differs. With a maximum of 10, a slider at 5 and offset 0, raising the step from 3 to 4
    // moves the raw result from 15 to 20, but both clamp to 10 and no notice is sent.
    const uint32_t before = get_unsigned_value();
    if (unsigned_field != nullptr)
    {
        const uint32_t value = property.get_unsigned();
        if (checked)
            check_value_range(value);
        *unsigned_field = value;
    }
    else if (flip)
        m_remapper.m_flip = property.get_bool();
    else
        (name == L"RemapperSourceMinimum" ? m_remapper.m_source_minimum : m_remapper.m_source_maximum) =
            property.get_value();
    if (get_unsigned_value() != before)
        notify_changed();
}

} // namespace PVNLib
