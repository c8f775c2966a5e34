/*
 * Resolves an input to a curve in one of two ways, chosen by the flag that the constructor copies
 * into m_is_required. An optional point keeps preset names in m_strings and a selected index in
 * m_value, and get_preset_curve turns an index into a curve held by the component manager. A
 * required point falls back on m_default_curve while nothing is connected. A numeric control
 * overrides the stored index: its number passes through a convert method ending in _to_list, then
 * through limit_index, before it selects a name. Names have to be added before an index is set or
 * read from a file, because indices are checked against the list.
 */
#include "PVNLib/ConnectionPoints/CurveConnectionPoint.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ComponentManager.h"
#include "PVNLib/ConnectionPoints/ListConnectionPoint.h"
#include "PVNLib/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Controls/IntSliderControlComponent.h"
#include "PVNLib/Curve.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Gives the position of value between the two bounds, so 5 in 2 to 8 gives 0.5. An empty range
// gives 0 instead of a division by zero. The result is not clamped: 11 in the same range gives
// 1.5.
double range_fraction(double value, double minimum, double maximum)
{
    return maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum);
}

// Shared by reset_remapper, get_remapper and both set_remapper_field overloads, so that they
// refuse a required point with the same text.
const wchar_t* REMAPPER_SETTINGS_REFUSAL = L"Remapper settings are available for non-required connection points only.";

} // namespace

// The setup work runs inside the callable handed to construct_connection_point, after the base
// constructor has taken the same arguments.
CurveConnectionPoint::CurveConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                           const std::wstring& caption, uint32_t type, uint32_t flags,
                                           uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_CURVE);
        check_optional_flags(flags, CONNECTION_POINT_SELF_SUPPLIED | CONNECTION_POINT_REQUIRED);
        // Has to be set before the branch below and before outside calls arrive, since nearly the
        // whole class decides by it which half of the interface is open.
        m_is_required = (flags & CONNECTION_POINT_REQUIRED) != 0;
        // Kept apart from the live flag because on_proxy_control_changed toggles that flag and
        // later needs to know what it was at the start.
        m_initially_self_supplied = (flags & CONNECTION_POINT_SELF_SUPPLIED) != 0;
        // A required point gets a fallback component and an optional one its first name.
        // add_string throws if the manager has no preset of that name. m_value stays at 0xFFFFFFFF
        // here, so an optional point has a name to offer but no selection until set_unsigned_value
        // is called.
        if (m_is_required)
            create_default_curve();
        else
            add_string(L"Linear");
    });
}

// The call is made in this body because the members of this class still exist here; by the time
// the base destructor runs they are gone.
CurveConnectionPoint::~CurveConnectionPoint()
{
    prepare_destruction();
}

// Gives up what the point holds in three steps: the preset, the default curve, then the base
// class. Errors are collected along the way, so that a failure in an early step does not stop the
// base release, and are raised at the end.
void CurveConnectionPoint::release()
{
    Zelk::DeferredException deferred;
    ComponentManager* manager = get_component_manager();
    // A point that has not asked for a preset has none to give back, so the manager is asked
    // first. The attachment is made in get_preset_curve.
    deferred.run([&] {
        if (manager->has_curve_preset(this))
            manager->release_curve_preset(this);
    });
    // The placeholder is released when the preset step went through without an error.
    if (!deferred.has_exception())
        PointHelpers::release_placeholder(*this, m_default_curve, deferred);
    // Cleared on both paths, so has_default_curve and get_curve treat the fallback as gone from
    // here on.
    m_default_curve = nullptr;
    deferred.run([&] { ConnectionPoint::release(); });
    deferred.raise_if_any();
}

// Drops the preset and the default curve without collecting errors, so an exception from the first
// step leaves the second undone. For an optional point m_default_curve is null when it is handed
// to the helper.
void CurveConnectionPoint::dispose()
{
    ComponentManager* manager = get_component_manager();
    if (manager->has_curve_preset(this))
        manager->release_curve_preset(this);
    PointHelpers::remove_placeholder(*this, m_default_curve);
}

// A self-supplied point gets no default curve, and m_default_curve then stays null. The method
// does not look at m_is_required; its callers do that.
void CurveConnectionPoint::create_default_curve()
{
    if (!is_self_supplied())
        PointHelpers::create_placeholder(*this, L"DefaultCurve", m_default_curve);
}

// The pointer is null on an optional point, on a self-supplied one and after release, so there may
// be nothing to update.
void CurveConnectionPoint::on_visibility_changed()
{
    if (m_default_curve != nullptr)
        PointHelpers::update_placeholder_visibility(*this, *m_default_curve);
}

// Keeps the self-supplied flag and the default curve in step with the proxy control. For a
// required point built without the flag, setting a control removes the default curve and turns the
// flag on; clearing the control turns the flag off again and builds a new default curve.
void CurveConnectionPoint::on_proxy_control_changed()
{
    PointHelpers::remove_placeholder(*this, m_default_curve);
    if (get_proxy_control_component() == nullptr)
    {
        // toggle_flags flips the bit, so it may be called only when the current state differs from
        // the initial one. This has to come before create_default_curve, which does nothing while
        // the point is self-supplied.
        if (is_self_supplied() != m_initially_self_supplied)
            toggle_flags(CONNECTION_POINT_SELF_SUPPLIED);
        if (m_is_required)
            create_default_curve();
    }
    else if (!is_self_supplied())
    {
        // Reached with the flag off, so the flip turns it on. Without the condition above, a point
        // already self-supplied would lose the flag.
        toggle_flags(CONNECTION_POINT_SELF_SUPPLIED);
    }
}

// ---- Strings ----

uint32_t CurveConnectionPoint::get_string_count() const
{
    // Throws on a required point, so code serving both kinds has to test m_is_required first. On a
    // constructed optional point the count is at least 1, because the constructor adds a name and
    // no method here removes one; the expressions that subtract 1 from the count rely on that.
    if (m_is_required)
        throw Zelk::RuntimeError(format(L"Strings count getter available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    return static_cast<uint32_t>(m_strings.size());
}

// Accepts 0 to count - 1 and returns the index unchanged, so the call can stand inside an
// expression. With three names 2 passes and 3 throws. The initial 0xFFFFFFFF in m_value also
// throws, which is how a missing selection shows up when a curve is requested.
uint32_t CurveConnectionPoint::check_string_index(uint32_t index) const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Range checks are available for non-required connection points only.");
    if (index >= m_strings.size())
        throw Zelk::ArgumentError(
            format(L"Strings index %u is out of range for connection point %ls.", index, describe().c_str()));
    return index;
}

// Brings a control's number into the list instead of refusing it, because the range of a control
// need not match the number of names. With three names, 7 becomes 2 and 1 stays 1. Stored values
// do not pass through here; they are checked when they are set.
uint32_t CurveConnectionPoint::limit_index(uint32_t index) const
{
    const uint32_t count = get_string_count();
    return index >= count ? count - 1u : index;
}

const std::wstring& CurveConnectionPoint::get_string(uint32_t index) const
{
    // The returned reference points into m_strings, so a later add_string may invalidate it when
    // the vector grows.
    if (m_is_required)
        throw Zelk::RuntimeError(format(L"Strings getter available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    return m_strings[check_string_index(index)];
}

// Appends a preset name, which the manager must know already, so that its index can be resolved to
// a curve later. A name added twice takes two indices.
void CurveConnectionPoint::add_string(const std::wstring& text)
{
    if (m_is_required)
        throw Zelk::RuntimeError(format(L"Strings adder available for non-required connection points %ls.",
                                        Zelk::describe_object(this).c_str()));
    ComponentManager* manager = get_component_manager();
    if (!manager->is_curve_preset(text))
        throw Zelk::StateError(format(L"Curve preset '%ls' could not be found in component manager %p, connection "
                                      L"point %ls.",
                                      text.c_str(), static_cast<const void*>(manager), describe().c_str()));
    m_strings.push_back(text);
    // The default indices depend on the count: going from one name to two moves the unchecked
    // default from 0 to 1. Settings changed earlier are lost here, so names should be complete
    // before remapper settings are read or edited.
    reset_remapper();
}

// ---- Value and curve ----

uint32_t CurveConnectionPoint::get_unsigned_value() const
{
    // The index comes from the control if there is one and from m_value if nothing is connected. A
    // connected curve has no index, so that case ends in the last throw.
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get unsigned value for required connection point %ls.", describe().c_str()));
    // Tested before is_connected, so that a control yields a number and a connection without a
    // control goes on to the error.
    if (is_controlled())
        return limit_index(get_source_control_component().get_remapped_unsigned(*this));
    if (!is_connected())
        return m_value;
    throw Zelk::RuntimeError(
        format(L"Cannot get unsigned value for mapped connection point %ls.", describe().c_str()));
}

// Looks up the name and asks the manager for its curve. Although the method is const, it changes
// the manager's records: the point is attached to the preset and stays so until release or
// dispose. attach_curve_preset takes a non-const point, hence the const_cast.
Curve* CurveConnectionPoint::get_preset_curve(uint32_t index) const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Internal curve getter is available for non-required connection points only.");
    // Throws for an index outside the list, so the manager is not asked for a name that does not
    // exist.
    const std::wstring& name = get_string(index);
    SamplableComponent* preset =
        get_component_manager()->attach_curve_preset(name, const_cast<CurveConnectionPoint*>(this));
    auto* curve = dynamic_cast<Curve*>(preset);
    if (curve == nullptr)
        Zelk::raise_type_cast_error(preset, "PVNLib::Curve");
    return curve;
}

// Tries the sources in order of precedence: a connected curve or a control that supplies one, a
// numeric control that picks a preset, the default curve of a required point, and last the stored
// selection.
Curve* CurveConnectionPoint::get_curve() const
{
    if (is_connected())
    {
        // The control is asked only after is_controlled has passed; a connection without a control
        // is taken as a curve.
        if (!is_controlled() || get_source_control_component().has_samplable_source())
            return get_curve_source();
        // The number is clamped, so a control that runs past the list still gives a curve. This
        // path is for optional points, as get_preset_curve throws on a required one.
        return get_preset_curve(limit_index(get_source_control_component().get_remapped_unsigned(*this)));
    }
    if (m_is_required)
    {
        // The default curve is missing when the point is self-supplied or has been released.
        if (m_default_curve == nullptr)
            throw Zelk::StateError(format(L"Unable to get curve in the connection point %ls (%ls) : default curve is "
                                          L"not initialized",
                                          get_name().c_str(), get_component()->get_name().c_str()));
        auto* curve = dynamic_cast<Curve*>(m_default_curve);
        if (curve == nullptr)
            Zelk::raise_type_cast_error(m_default_curve, "PVNLib::Curve");
        return curve;
    }
    // The stored index is used as it is, so a point whose value has not been set yet throws here
    // instead of falling back on the first name.
    return get_preset_curve(m_value);
}

SamplableComponent* CurveConnectionPoint::get_samplable_component() const
{
    return get_curve();
}

// Stores a new selection on an unconnected optional point. While a source is connected the value
// is refused, because the source decides the result.
void CurveConnectionPoint::set_unsigned_value(uint32_t value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set unsigned value for required connection point %ls.", describe().c_str()));
    if (is_connected())
        throw Zelk::StateError(format(L"Unable to set value for connected connection point %ls.", describe().c_str()));
    // Checked before the comparison, so that passing 0xFFFFFFFF to a new point throws instead of
    // matching the initial m_value and returning quietly.
    check_string_index(value);
    // Setting the same index again causes no notification.
    if (value == m_value)
        return;
    m_value = value;
    notify_changed();
}

// A default found under the name of this point wins over the fallback. Both go through
// set_unsigned_value, so the names must be in place and the point unconnected.
void CurveConnectionPoint::apply_default_unsigned_value(const DataItem* defaults, uint32_t fallback)
{
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_UNSIGNED);
    set_unsigned_value(parameter != nullptr ? parameter->get_unsigned() : fallback);
}

// ---- Ranges ----

void CurveConnectionPoint::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    // These are zero-based list indices: three names give 0 to 2. get_input_range reports what the
    // connected slider can reach instead.
    const uint32_t count = get_string_count();
    minimum = 0;
    maximum = count - 1u;
}

// Translates the slider's highest number into a list index, so a maximum of 5 gives 4. The
// slider's lower bound is read but not used; the minimum is reported as 0. The maximum is not
// clamped to the list, because needs_clamp_warning has to see the excess.
void CurveConnectionPoint::get_input_range(uint32_t& minimum, uint32_t& maximum) const
{
    // The cast is applied to a pointer, so a control of another class gives null and not an
    // exception. The control is fetched only if is_controlled is true.
    if (!is_controlled() || dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) == nullptr)
        throw Zelk::RuntimeError(L"Cannot get input range for a connection point which is not controlled by IntSlider.");
    uint32_t low = 0;
    uint32_t high = 0;
    get_source_control_component().get_unsigned_range(low, high);
    minimum = 0;
    maximum = convert_unsigned_to_list(high);
}

// Repeats the test of get_input_range in order to answer false where that method would throw. With
// four names, a slider up to 5 reaches index 4 and gives true, while one up to 4 reaches index 3
// and gives false.
bool CurveConnectionPoint::needs_clamp_warning() const
{
    if (!is_controlled() || dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) == nullptr)
        return false;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_input_range(minimum, maximum);
    return maximum >= get_string_count();
}

// ---- Files ----

void CurveConnectionPoint::fetch(const DataItem& item)
{
    // The index is checked against the current names and refused on a connected point, so names
    // come before this call and connections after it. A required point writes no value and
    // therefore reads none.
    if (!m_is_required)
        set_unsigned_value(item.get_parameter(L"value").get_unsigned());
}

void CurveConnectionPoint::store(DataItem& item) const
{
    store_value(item);
    store_source(item);
}

// Writes the stored selection even while a control drives the point, so the user's own choice is
// back when the control is disconnected.
void CurveConnectionPoint::store_value(DataItem& item) const
{
    if (!m_is_required)
        item.add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_value);
}

// Reads the settings that suit the connected control, so the control has to be connected first.
// Points without a usable remapper return quietly. CONTROL_VALUE uses the source range and
// CONTROL_CHECKBOX the two indices; the remaining types in the accepted span have no list settings
// to read.
void CurveConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (m_is_required || !is_controlled() || !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type == CONTROL_VALUE)
    {
        // The maximum is looked for only when the minimum is present; otherwise both keep their
        // current values.
        if (const DataParameter* minimum = PointHelpers::find_value_item(item, L"SourceMinimum"))
        {
            m_remapper.m_source_minimum = minimum->get_real();
            if (const DataParameter* maximum = PointHelpers::find_value_item(item, L"SourceMaximum"))
                m_remapper.m_source_maximum = maximum->get_real();
        }
    }
    else if (type == CONTROL_CHECKBOX)
    {
        if (const DataParameter* checked = PointHelpers::find_value_item(item, L"Checked"))
        {
            // An index outside the list throws before it is assigned.
            m_remapper.m_checked = check_string_index(checked->get_unsigned());
            if (const DataParameter* unchecked = PointHelpers::find_value_item(item, L"Unchecked"))
                m_remapper.m_unchecked = check_string_index(unchecked->get_unsigned());
        }
    }
    else if (type < CONTROL_COLOR || type > CONTROL_INT_SLIDER)
    {
        // The test compares type constants by order, so the control types must keep their numeric
        // sequence from CONTROL_COLOR to CONTROL_INT_SLIDER.
        PointHelpers::raise_unexpected_type(type, true);
    }
    // Sent without comparing old and new results, even if no setting was found.
    notify_changed();
}

// Counterpart of fetch_remapper: the names and conditions must match there. It writes m_remapper
// whether or not remapping is switched on, so disabled settings are kept too.
void CurveConnectionPoint::store_remapper(DataItem& item) const
{
    if (m_is_required || !is_controlled() || !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type == CONTROL_VALUE)
    {
        PointHelpers::add_value_item(item, L"SourceMinimum", TYPE_REAL).set_real(m_remapper.m_source_minimum);
        PointHelpers::add_value_item(item, L"SourceMaximum", TYPE_REAL).set_real(m_remapper.m_source_maximum);
    }
    else if (type == CONTROL_CHECKBOX)
    {
        PointHelpers::add_value_item(item, L"Checked", TYPE_UNSIGNED).set_unsigned(m_remapper.m_checked);
        PointHelpers::add_value_item(item, L"Unchecked", TYPE_UNSIGNED).set_unsigned(m_remapper.m_unchecked);
    }
    else if (type < CONTROL_COLOR || type > CONTROL_INT_SLIDER)
    {
        PointHelpers::raise_unexpected_type(type, true);
    }
}

// ---- Connection ----

int32_t CurveConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    // The kind of point matters for values alone: an optional point can turn a number into a list
    // index, while a required one needs something samplable.
    switch (info.get_class_type())
    {
    case CLASS_TYPE_MAP:
        return CONNECTION_INCOMPATIBLE;
    case CLASS_TYPE_CURVE:
        return CONNECTION_ALLOWED;
    case CLASS_TYPE_VALUE:
        return m_is_required ? CONNECTION_NEEDS_SAMPLABLE : CONNECTION_ALLOWED;
    case CLASS_TYPE_NON_RENDERABLE:
        return CONNECTION_UNCONNECTABLE;
    default:
        throw Zelk::StateError(format(L"Unexpected class type %i.", static_cast<int>(info.get_class_type())));
    }
}

// An optional point can supply a preset curve without a connection, so it answers true at once. A
// required point needs a connection or its default curve.
bool CurveConnectionPoint::has_samplable_source() const
{
    if (!m_is_required)
        return true;
    return is_connected() || m_default_curve != nullptr;
}

// Follows the same logic as has_samplable_source but also demands visibility.
// get_connected_component_perks uses it as its precondition.
bool CurveConnectionPoint::has_connected_component() const
{
    if (!m_is_required)
        return is_visible();
    return is_visible() && (is_connected() || m_default_curve != nullptr);
}

Perks CurveConnectionPoint::get_connected_component_perks(PerksMemo& memo) const
{
    if (!has_connected_component())
        throw Zelk::StateError(
            format(L"Cannot get connected component perks in the connection point %ls.", describe().c_str()));
    // Goes through get_curve so that a preset counts as the connected component. This may attach
    // the preset in the manager and throws if no selection has been stored.
    if (!m_is_required)
        return get_curve()->get_perks(memo);
    if (is_connected())
        return ConnectionPoint::get_connected_component_perks(memo);
    if (m_default_curve != nullptr)
        return m_default_curve->get_perks(memo);
    throw Zelk::StateError(format(L"Unable to get component perks in the connection point %ls (%ls) : default curve is "
                                  L"not initialized",
                                  get_name().c_str(), get_component()->get_name().c_str()));
}

// Decides whether a change in the control alters this input. With force set, the work ends after
// the base class handler and no comparison is made.
void CurveConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    if (m_is_required && control.get_class_info().get_class_type() != CLASS_TYPE_CURVE)
        throw Zelk::RuntimeError(
            L"Connected numeric control value change interface are available for non-required connection points only.");
    ConnectionPoint::connected_control_value_changed(control, force);
    if (force)
        return;
    const std::optional<bool> differ = PointHelpers::control_values_differ(
        *this, control, PVNLIB_POINT_CONVERSIONS(list), [](uint32_t a, uint32_t b) { return a != b; });
    // An empty result means that no comparison of indices was possible; then a curve control still
    // counts as changed and other controls do not.
    if (differ.has_value() ? *differ : control.get_control_type() == CONTROL_CURVE)
        notify_changed();
}

// ---- List remapping ----

void CurveConnectionPoint::reset_remapper()
{
    // Rebuilds the default indices from the number of names and overwrites the edited settings
    // with them. The source range in the defaults is left alone and copied along.
    if (m_is_required)
        throw Zelk::RuntimeError(REMAPPER_SETTINGS_REFUSAL);
    const uint32_t count = get_string_count();
    m_default_remapper.m_checked = count >= 1 ? 0u : 0xFFFFFFFFu;
    // With two or more names, checked picks the first and unchecked the second. With one name both
    // pick index 0, and without names both are 0xFFFFFFFF, which is no valid index.
    m_default_remapper.m_unchecked = count >= 2 ? 1u : (count == 1 ? 0u : 0xFFFFFFFFu);
    m_remapper = m_default_remapper;
}

// While remapping is off the defaults apply and the edited settings wait unused in m_remapper. The
// result is a reference to a member, so later edits show through it.
const ListRemapperSettings& CurveConnectionPoint::get_remapper() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(REMAPPER_SETTINGS_REFUSAL);
    return is_remapping_used() ? m_remapper : m_default_remapper;
}

// Called first by the methods that convert to a list index, since a required point has no list.
void CurveConnectionPoint::check_list_conversion() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to list are available for non-required connection points only.");
}

uint32_t CurveConnectionPoint::convert_bool_to_list(bool value) const
{
    check_list_conversion();
    const ListRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

// Sliders count from 1 and the list from 0, so 1 selects index 0. An incoming 0 wraps to
// 0xFFFFFFFF, which limit_index then turns into the last index.
uint32_t CurveConnectionPoint::convert_unsigned_to_list(uint32_t value) const
{
    check_list_conversion();
    return value - 1u;
}

// The bounds are ignored because the number names an entry directly: 3 selects index 2 whether the
// range ends at 5 or at 50.
uint32_t CurveConnectionPoint::convert_ranged_unsigned_to_list(uint32_t value, uint32_t, uint32_t) const
{
    check_list_conversion();
    return value - 1u;
}

// Scales by the range that the control itself reports, not by the remapper's source range, and
// spreads the fraction over the names.
uint32_t CurveConnectionPoint::convert_real_to_list(double value) const
{
    check_list_conversion();
    if (!is_controlled())
        raise_not_controlled();
    double minimum = 0.0;
    double maximum = 0.0;
    get_source_control_component().get_real_range(minimum, maximum);
    return ListConnectionPoint::fraction_to_index(range_fraction(value, minimum, maximum), get_string_count());
}

// Takes the range from the remapper settings and not from the control. With a source range of 0 to
// 10, the value 5 gives the fraction 0.5.
uint32_t CurveConnectionPoint::convert_big_value_to_list(double value) const
{
    check_list_conversion();
    if (!is_controlled())
        raise_not_controlled();
    const ListRemapperSettings& remapper = get_remapper();
    return ListConnectionPoint::fraction_to_index(
        range_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum), get_string_count());
}

// A full turn covers the whole list, so 90 degrees gives the fraction 0.25.
uint32_t CurveConnectionPoint::convert_angle_to_list(double value) const
{
    check_list_conversion();
    if (!is_controlled())
        raise_not_controlled();
    return ListConnectionPoint::fraction_to_index(value / 360.0, get_string_count());
}

uint32_t CurveConnectionPoint::convert_color_to_list(const RGBAColor& value) const
{
    check_list_conversion();
    if (!is_controlled())
        raise_not_controlled();
    return ListConnectionPoint::fraction_to_index((value.r + value.g + value.b) * value.a / 3.0, get_string_count());
}

std::wstring CurveConnectionPoint::get_remapper_target_name() const
{
    if (m_is_required)
        throw Zelk::StateError(
            format(L"Remappers are not supported by connection point %ls.", describe().c_str()));
    return L"List";
}

// Checkbox and integer slider are added for optional points, which can turn them into an index.
// Other numeric types are converted as well when connected; they are just not listed here.
ConnectionPoint::SensibleConnections CurveConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_CURVE, true}};
    if (!m_is_required)
    {
        connections[CONTROL_CHECKBOX] = false;
        connections[CONTROL_INT_SLIDER] = false;
    }
    return connections;
}

// ---- Properties ----

std::vector<ListItem> CurveConnectionPoint::make_list_items() const
{
    // Items follow the order of m_strings, so the index chosen in a property can be used directly
    // as a string index.
    std::vector<ListItem> items;
    for (const std::wstring& name : m_strings)
        items.emplace_back(name, get_component_manager()->get_curve_preset_name(name));
    return items;
}

// Builds a property that shows the names as a list. An index outside the list leaves the list
// index unset instead of throwing, which lets a point without a selection still be shown.
Property CurveConnectionPoint::make_list_property(const std::wstring& name, const std::wstring& display_name,
                                                  uint32_t kind, uint32_t interface_id, bool read_only,
                                                  uint32_t index) const
{
    Property property = make_property(name, display_name, PROPERTY_STRING_LIST, kind, interface_id, read_only);
    property.set_list_items(make_list_items());
    if (index < m_strings.size())
        property.set_list_index(index);
    return property;
}

void CurveConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (m_is_required)
        return;
    // This mask lists the four remapper properties whatever is connected, while the ordinary one
    // below lists what fits the current control.
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        for (const wchar_t* name :
             {L"RemapperChecked", L"RemapperUnchecked", L"RemapperSourceMinimum", L"RemapperSourceMaximum"})
            properties.push_back(get_property(name, get_property_interface_id(255, 2)));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled())
    {
        const uint32_t id = get_property_interface_id(1, 1);
        // Placed before the remapping test, so the warning also appears when remapping is off.
        if (needs_clamp_warning())
            properties.push_back(get_property(L"ClampWarning", id));
        if (!is_remapping_used())
            return;
        const uint32_t type = get_source_control_component().get_control_type();
        if (type == CONTROL_VALUE)
        {
            properties.push_back(get_property(L"RemapperSourceMinimum", id));
            properties.push_back(get_property(L"RemapperSourceMaximum", id));
        }
        else if (type == CONTROL_CHECKBOX)
        {
            properties.push_back(get_property(L"RemapperChecked", id));
            properties.push_back(get_property(L"RemapperUnchecked", id));
        }
        else if (type < CONTROL_COLOR || type > CONTROL_INT_SLIDER)
        {
            PointHelpers::raise_unexpected_type(type, true);
        }
    }
}

// Answers for the point's own name first, since that property exists for both kinds. The list
// properties after it belong to optional points, and unknown names go to the base class.
Property CurveConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == get_name())
    {
        if ((interface_id & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
            raise_proxy_not_supported();
        // A connected point shows a read-only reference to its source instead of the selection.
        if (is_connected())
        {
            Property property = make_property(name, get_display_name(), PROPERTY_ITEM_REFERENCE, 4, interface_id, true);
            property.set_item_reference(get_connected_component());
            return property;
        }
        // A required point has no editable value; the marker type tells whether a default curve
        // exists.
        if (m_is_required)
            return make_property(name, get_display_name(),
                                 m_default_curve != nullptr ? PROPERTY_MARKER_15 : PROPERTY_MARKER_17, 4, interface_id,
                                 true);
        Property property = make_list_property(name, get_display_name(), 4, interface_id, false, m_value);
        property.set_editor_hint(get_editor_style());
        return property;
    }
    if (m_is_required)
        return ConnectionPoint::get_property(name, interface_id);
    // Shows the index in effect, which may come from a control, and is read-only for that reason.
    // StoredValue below shows m_value regardless of the control. Asking for CurrentValue while a
    // curve is connected throws in get_unsigned_value.
    if (name == L"CurrentValue")
        return make_list_property(name, name, 4, interface_id, true, get_unsigned_value());
    if (name == L"StoredValue")
        return make_list_property(name, name, 4, interface_id, false, m_value);
    if (name == L"ClampWarning")
    {
        uint32_t low = 0;
        uint32_t high = 0;
        // The text uses the slider's own numbers, which count from 1, so the raw maximum is
        // compared with the number of names. get_properties asks for this property only after
        // needs_clamp_warning has found a slider.
        get_source_control_component().get_unsigned_range(low, high);
        Property property = make_property(name, L"Clamp Warning", PROPERTY_FLAGGED_STRING, 6, interface_id, true);
        property.set_string(format(
            L"The incoming value range (1...%u) exceeds the maximum range of this input (1...%u). To fix this, lower "
            L"the Max Value of the IntSlider connected to this input, and if it uses remapping, check the remapper "
            L"settings as well. To see the incoming values, turn Use Remapping on.",
            high, get_string_count()));
        property.set_string_flag(false);
        return property;
    }
    if (name == L"RemapperChecked" || name == L"RemapperUnchecked")
    {
        check_remapper_property_get(name, CONTROL_CHECKBOX, interface_id);
        const bool checked = name == L"RemapperChecked";
        // Reads m_remapper directly, not through get_remapper, so that the edited settings are
        // shown and not the defaults.
        return make_list_property(name, checked ? L"Checked" : L"Unchecked", 1, interface_id, false,
                                  checked ? m_remapper.m_checked : m_remapper.m_unchecked);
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
    return ConnectionPoint::get_property(name, interface_id);
}

// Writes one index setting and notifies only if the selected entry changes. If the box is checked,
// a new unchecked index changes nothing now and stays silent. The caller has to check the index.
void CurveConnectionPoint::set_remapper_field(uint32_t ListRemapperSettings::*field, uint32_t index)
{
    if (m_is_required)
        throw Zelk::RuntimeError(REMAPPER_SETTINGS_REFUSAL);
    // Reading the old index before the write also means that an exception from get_unsigned_value
    // leaves the settings untouched.
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = index;
    if (get_unsigned_value() != before)
        notify_changed();
}

// The overload for the source range; the type of the member pointer selects it. A new bound that
// still leads to the same list index causes no notification.
void CurveConnectionPoint::set_remapper_field(double ListRemapperSettings::*field, double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(REMAPPER_SETTINGS_REFUSAL);
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = value;
    if (get_unsigned_value() != before)
        notify_changed();
}

void CurveConnectionPoint::set_property(const Property& property)
{
    if (m_is_required)
    {
        ConnectionPoint::set_property(property);
        return;
    }
    const std::wstring& name = property.get_name();
    if (name == get_name())
    {
        if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
            raise_proxy_not_supported();
        // Gives controlled points their own message. A point connected to something other than a
        // control is refused later, in set_unsigned_value.
        if (is_controlled())
            throw Zelk::StateError(format(L"Cannot set property '%ls' value for connection point %ls.", name.c_str(),
                                          describe().c_str()));
        set_unsigned_value(property.get_list_index());
        return;
    }
    if (name == L"StoredValue")
    {
        set_unsigned_value(property.get_list_index());
        return;
    }
    if (name == L"RemapperChecked" || name == L"RemapperUnchecked")
    {
        check_remapper_property_set(name, CONTROL_CHECKBOX, property.get_interface());
        // set_remapper_field does not check the index, so this has to happen before the call.
        const uint32_t index = check_string_index(property.get_list_index());
        set_remapper_field(name == L"RemapperChecked" ? &ListRemapperSettings::m_checked
                                                      : &ListRemapperSettings::m_unchecked,
                           index);
        return;
    }
    if (name == L"RemapperSourceMinimum" || name == L"RemapperSourceMaximum")
    {
        check_remapper_property_set(name, CONTROL_VALUE, property.get_interface());
        set_remapper_field(name == L"RemapperSourceMinimum" ? &ListRemapperSettings::m_source_minimum
                                                            : &ListRemapperSettings::m_source_maximum,
                           property.get_value());
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
