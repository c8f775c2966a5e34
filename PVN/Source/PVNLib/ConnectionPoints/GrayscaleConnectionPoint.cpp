/*
 * Delivers a grey input as a number or as a map. Without HDR, m_value lies in the user-interface
 * range and is remapped to the value range when read; with HDR it is a plain number without a
 * range. Numbers from a control go through a convert method, most of them by way of scale, and the
 * real and the big value families each refuse the other kind of point. A required point gives no
 * number: it uses its connected map or the warning component kept as a placeholder. Ranges should
 * be assigned before remapper settings are loaded, because set_real_ui_range resets those
 * settings.
 */
#include "PVNLib/ConnectionPoints/GrayscaleConnectionPoint.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Map.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <vector>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// Tells on which kind of point a remapper property exists: on both, with HDR, or without it.
// Listing, reading and writing of the properties test it.
enum class Dynamic
{
    ANY,
    HDR_ONLY,
    LDR_ONLY,
};

// One remapper property of the greyscale point: the control types that use it, its display name, whether its
// number is shown in the user-interface range of an LDR point, and the field it shows.
struct GrayscaleRemapperProperty
{
    const wchar_t* name;
    // Control types for which the property is listed. An entry may serve several, as the minimum
    // and maximum do.
    std::vector<uint32_t> types;
    const wchar_t* display_name;
    // On a point without HDR this also makes a new value subject to check_ui_range.
    bool ranged;
    Dynamic dynamic;
    // A pointer to member keeps the table free of any one point, so the same entry serves for
    // reading and writing. Two entries may share a field: RemapperMinimum and
    // RemapperTargetMinimum both lead to m_minimum and differ in the control type and label.
    double GrayscaleRemapperSettings::*field;
};

// The one table behind listing, reading and writing remapper properties, so a new setting shown to
// the user needs an entry here. Properties are listed in the order of the entries.
const std::vector<GrayscaleRemapperProperty>& remapper_properties()
{
    using S = GrayscaleRemapperSettings;
    const std::vector<uint32_t> scalar_types{CONTROL_INT_SLIDER, CONTROL_SLIDER, CONTROL_ANGLE, CONTROL_COLOR};
    // Built on the first call and kept until the program ends, so pointers to its entries stay
    // valid.
    static const std::vector<GrayscaleRemapperProperty> properties{
        {L"RemapperMinimum", scalar_types, L"Minimum", true, Dynamic::ANY, &S::m_minimum},
        {L"RemapperMaximum", scalar_types, L"Maximum", true, Dynamic::ANY, &S::m_maximum},
        {L"RemapperChecked", {CONTROL_CHECKBOX}, L"Checked", true, Dynamic::ANY, &S::m_checked},
        {L"RemapperUnchecked", {CONTROL_CHECKBOX}, L"Unchecked", true, Dynamic::ANY, &S::m_unchecked},
        {L"RemapperOffset", {CONTROL_VALUE}, L"Offset", false, Dynamic::HDR_ONLY, &S::m_offset},
        {L"RemapperMultiplier", {CONTROL_VALUE}, L"Multiplier", false, Dynamic::HDR_ONLY, &S::m_multiplier},
        {L"RemapperSourceMinimum", {CONTROL_VALUE}, L"Source Minimum", false, Dynamic::LDR_ONLY,
         &S::m_source_minimum},
        {L"RemapperSourceMaximum", {CONTROL_VALUE}, L"Source Maximum", false, Dynamic::LDR_ONLY,
         &S::m_source_maximum},
        {L"RemapperTargetMinimum", {CONTROL_VALUE}, L"Target Minimum", true, Dynamic::LDR_ONLY, &S::m_minimum},
        {L"RemapperTargetMaximum", {CONTROL_VALUE}, L"Target Maximum", true, Dynamic::LDR_ONLY, &S::m_maximum},
    };
    return properties;
}

// Returns null for a name that is no remapper property; get_property and set_remapper_property use
// that to pass the name on.
const GrayscaleRemapperProperty* find_remapper_property(const std::wstring& name)
{
    for (const GrayscaleRemapperProperty& property : remapper_properties())
        if (name == property.name)
            return &property;
    return nullptr;
}

// The fraction of v in [minimum, maximum]; the differences are taken as unsigned integers. An empty range
// gives 0.
double unsigned_fraction(uint32_t value, uint32_t minimum, uint32_t maximum)
{
    const uint32_t width = maximum - minimum;
    // The cast makes this a floating-point division: 3 in 1 to 5 gives 2.0 / 4 = 0.5, where whole
    // numbers would give 0. A value below the minimum wraps in the subtraction and gives a large
    // fraction, so values are expected within the range.
    return width == 0 ? 0.0 : static_cast<double>(value - minimum) / width;
}

// Not clamped, so a value outside the bounds gives a fraction below 0 or above 1. Equal bounds
// give 0 instead of a division by zero.
double real_fraction(double value, double minimum, double maximum)
{
    return maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum);
}

} // namespace

// Copies the flags into members and then sets up what the kind of point needs: a placeholder if it
// is required, starting ranges if it is neither required nor HDR.
GrayscaleConnectionPoint::GrayscaleConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                                   const std::wstring& caption, uint32_t type, uint32_t flags,
                                                   uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_GRAYSCALE);
        check_optional_flags(flags, 0x3E);
        m_is_hdr = (flags & CONNECTION_POINT_HDR) != 0;
        m_is_required = (flags & CONNECTION_POINT_REQUIRED) != 0;
        m_is_externally_fed = (flags & CONNECTION_POINT_EXTERNALLY_FED) != 0;
        m_is_samplable = (flags & CONNECTION_POINT_SAMPLABLE) != 0;
        if (m_is_required)
        {
            // The fallback of a required point is returned as a map by get_map, which refuses
            // points that are not samplable. set_required keeps to the same rule.
            if (!m_is_samplable)
                throw Zelk::ArgumentError(format(L"Connection point %ls cannot be non-samplable and required at the "
                                                 L"same time",
                                                 Zelk::describe_object(this).c_str()));
            create_placeholder();
        }
        // Follows the flag copies because set_real_ui_range tests m_is_required and m_is_hdr and
        // chooses its defaults by m_is_samplable.
        if (!m_is_hdr && !m_is_required)
        {
            // The descriptor and the owner may still assign each range once.
            set_real_range(0.0, 1.0);
            m_has_range = false;
            // Besides the range this fills both remapper settings, so they are usable even if no
            // other range is assigned. A non-samplable point starts with about 0.667 for checked
            // and 0.333 for unchecked.
            set_real_ui_range(0.0, 1.0);
            m_has_ui_range = false;
        }
    });
}

// Called here while the members of this class still exist, which is no longer so in the base
// destructor.
GrayscaleConnectionPoint::~GrayscaleConnectionPoint()
{
    prepare_destruction();
}

// Both steps collect their errors, so the base class is released even if the placeholder fails,
// and the error is raised afterwards.
void GrayscaleConnectionPoint::release()
{
    Zelk::DeferredException deferred;
    PointHelpers::release_placeholder(*this, m_warning_component, deferred);
    deferred.run([&] { ConnectionPoint::release(); });
    deferred.raise_if_any();
}

// The placeholder goes before the base class is disposed. Errors are not collected here, so a
// failure in the first step skips the second.
void GrayscaleConnectionPoint::dispose()
{
    PointHelpers::remove_placeholder(*this, m_warning_component);
    ConnectionPoint::dispose();
}

// A self-supplied point gets no placeholder. m_warning_component then stays null, and get_map
// throws while nothing is connected.
void GrayscaleConnectionPoint::create_placeholder()
{
    if (!is_self_supplied())
        PointHelpers::create_placeholder(*this, L"Warning", m_warning_component);
}

// The placeholder is not removed when a source is connected; it is only told about the change.
// That is why get_map and get_connected_component have to prefer the real connection.
void GrayscaleConnectionPoint::on_connection_changed()
{
    if (m_warning_component != nullptr)
        PointHelpers::update_placeholder_feeding(*this, *m_warning_component);
}

void GrayscaleConnectionPoint::on_visibility_changed()
{
    if (m_warning_component != nullptr)
        PointHelpers::update_placeholder_visibility(*this, *m_warning_component);
}

// Switches between required and optional at run time and creates or removes the placeholder to
// match. A point that is not samplable throws even if the state would not change.
void GrayscaleConnectionPoint::set_required(bool required)
{
    if (!m_is_samplable)
        throw Zelk::RuntimeError(format(L"Connection point %ls (%ls) is non-samplable", get_name().c_str(),
                                        Zelk::describe_object(this).c_str()));
    if (required == m_is_required)
        return;
    m_is_required = required;
    // A flip, not an assignment. The early return above makes sure that the state really changes,
    // which keeps the flag equal to m_is_required.
    toggle_flags(CONNECTION_POINT_REQUIRED);
    if (required)
        create_placeholder();
    else
        PointHelpers::remove_placeholder(*this, m_warning_component);
}

// Switches HDR on or off. Switching on keeps the numbers as they are, since an HDR point has no
// range to violate.
void GrayscaleConnectionPoint::set_hdr(bool hdr)
{
    if (hdr == m_is_hdr)
        return;
    m_is_hdr = hdr;
    toggle_flags(CONNECTION_POINT_HDR);
    if (!hdr)
    {
        // HDR numbers have no limits, so they are brought into the unit range when HDR is switched
        // off; a stored 3.5 becomes 1. The source range, offset and multiplier are not clamped, as
        // they describe the incoming number and not the result.
        m_value = Remapper::clamp_unit(m_value);
        m_remapper.m_minimum = Remapper::clamp_unit(m_remapper.m_minimum);
        m_remapper.m_maximum = Remapper::clamp_unit(m_remapper.m_maximum);
        m_remapper.m_checked = Remapper::clamp_unit(m_remapper.m_checked);
        m_remapper.m_unchecked = Remapper::clamp_unit(m_remapper.m_unchecked);
    }
    notify_changed();
}

// ---- Ranges ----

void GrayscaleConnectionPoint::check_range(double value) const
{
    // Tests a number against the value range, with both bounds included. HDR points accept any
    // number, and a required point has no value to test.
    if (m_is_required)
        throw Zelk::RuntimeError(L"Value range is available for non-required connection points only.");
    if (m_is_hdr)
        return;
    if (value < m_range_min || value > m_range_max)
        throw Zelk::ArgumentError(format(L"Value (%g) is out of range [%g, %g] for connection point %ls.", value,
                                         m_range_min, m_range_max, describe().c_str()));
}

// The same test against the user-interface range, which is the scale of m_value and of the
// remapper's target settings. Take care which scale a number is in before choosing between this
// and check_range.
void GrayscaleConnectionPoint::check_ui_range(double value) const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Value range is available for non-required connection points only.");
    if (m_is_hdr)
        return;
    if (value < m_ui_min || value > m_ui_max)
        throw Zelk::ArgumentError(format(L"Value (%g) is out of ui range [%g, %g] for connection point %ls.", value,
                                         m_ui_min, m_ui_max, describe().c_str()));
}

void GrayscaleConnectionPoint::get_real_range(double& minimum, double& maximum) const
{
    minimum = m_range_min;
    maximum = m_range_max;
}

void GrayscaleConnectionPoint::get_real_ui_range(double& minimum, double& maximum) const
{
    minimum = m_ui_min;
    maximum = m_ui_max;
}

// Assigns the value range, which can be done once after construction. m_value is not touched, yet
// get_real_value may return another number afterwards, because the stored one is remapped into the
// new range.
void GrayscaleConnectionPoint::set_real_range(double minimum, double maximum)
{
    if (m_has_range)
        throw Zelk::StateError(format(L"Range is already assigned for connection point %ls.", describe().c_str()));
    if (minimum > maximum)
        throw Zelk::ArgumentError(
            format(L"Inverted range is not supported for connection point %ls.", describe().c_str()));
    // Every value read and set is remapped between the two ranges, which an empty range cannot do.
    if (minimum == maximum)
        throw Zelk::ArgumentError(format(L"Failed to set singular range for connection point %ls('%ls').",
                                         get_name().c_str(), Zelk::describe_object(this).c_str()));
    m_range_min = minimum;
    m_range_max = maximum;
    m_has_range = true;
}

// Assigns the user-interface range once and derives the default remapper settings from it. It is
// refused on required and HDR points, which do not use this range.
void GrayscaleConnectionPoint::set_real_ui_range(double minimum, double maximum)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Real value range setter available for non-required connection point %ls.", describe().c_str()));
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Real value range setter available for non-HDR grayscale connection points only.");
    if (m_has_ui_range)
        throw Zelk::StateError(
            format(L"User interface range is already assigned for connection point %ls.", describe().c_str()));
    if (minimum > maximum)
        throw Zelk::ArgumentError(
            format(L"Inverted user interface range is not supported for connection point %ls.", describe().c_str()));
    if (minimum == maximum)
        throw Zelk::ArgumentError(format(L"Failed to set singular user interface range for connection point %ls('%ls').",
                                         get_name().c_str(), Zelk::describe_object(this).c_str()));
    m_ui_min = minimum;
    m_ui_max = maximum;
    m_has_ui_range = true;
    m_default_remapper.m_minimum = minimum;
    m_default_remapper.m_maximum = maximum;
    if (m_is_samplable)
    {
        // A samplable point maps a checkbox to the two ends of the range.
        m_default_remapper.m_checked = maximum;
        m_default_remapper.m_unchecked = minimum;
    }
    else
    {
        // Other points place the two states a third of the way in from each end: a range of 0 to 9
        // gives 6 for checked and 3 for unchecked.
        m_default_remapper.m_checked = maximum - (maximum - minimum) / 3.0;
        m_default_remapper.m_unchecked = minimum + (maximum - minimum) / 3.0;
    }
    // Settings edited or loaded earlier are replaced, because they may lie outside the new range.
    m_remapper = m_default_remapper;
}

// ---- Values ----

double GrayscaleConnectionPoint::get_real_value() const
{
    // Works in the user-interface range first and remaps at the end, so stored and controlled
    // numbers take the same final step. It serves points without HDR; get_big_value is its
    // counterpart.
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get real value for required connection point %ls.", describe().c_str()));
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Real value getter available for non-HDR grayscale connection points only.");
    double ui_value = m_value;
    if (is_connected())
    {
        const ControlComponent* control = is_controlled() ? &get_source_control_component() : nullptr;
        // A null control means that something other than a control is connected. That source, like
        // a control with a samplable one, has to be read through get_map.
        if (control == nullptr || control->has_samplable_source())
            throw Zelk::RuntimeError(
                format(L"Cannot get double value for mapped connection point %ls.", describe().c_str()));
        // The control calls back into the convert methods of this point, so the result already has
        // the remapper applied and is on the user-interface scale.
        ui_value = control->get_remapped_real(*this);
    }
    const double result = remap_value(ui_value, m_ui_min, m_ui_max, m_range_min, m_range_max);
    // Fractions from a control are mostly not clamped, so a number outside the range can arise and
    // throws here instead of reaching the caller.
    check_range(result);
    return result;
}

// Returns the stored or controlled number as it is, without remapping or a range check, because an
// HDR point has no ranges.
double GrayscaleConnectionPoint::get_big_value() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get big value for required connection point %ls.", describe().c_str()));
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Big value getter available for HDR grayscale connection points only.");
    if (!is_connected())
        return m_value;
    const ControlComponent* control = is_controlled() ? &get_source_control_component() : nullptr;
    if (control == nullptr || control->has_samplable_source())
        throw Zelk::RuntimeError(
            format(L"Cannot get double value for mapped connection point %ls.", describe().c_str()));
    return control->get_remapped_value(*this);
}

Map* GrayscaleConnectionPoint::get_map() const
{
    if (!m_is_samplable)
        throw Zelk::RuntimeError(
            format(L"Cannot get map value for non-samplable connection point %ls.", describe().c_str()));
    // True when something is connected, or when a required point has its placeholder. An optional
    // point without a connection fails and ends in the throw below, even though it is samplable.
    if ((m_is_required || is_connected()) && (m_warning_component != nullptr || is_connected()))
    {
        // The placeholder may exist beside a connection, so the connection is tried first.
        if (is_connected())
            return get_map_source();
        auto* map = dynamic_cast<Map*>(m_warning_component);
        if (map == nullptr)
            Zelk::raise_type_cast_error(m_warning_component, "PVNLib::Map");
        return map;
    }
    throw Zelk::RuntimeError(format(L"Cannot get map value for unconnected connection point %ls.", describe().c_str()));
}

SamplableComponent* GrayscaleConnectionPoint::get_samplable_component() const
{
    return get_map();
}

// The reverse of get_real_value: the number is checked in the value range and then remapped to the
// scale in which it is stored. set_ui_value does the rest, including the refusal on a connected
// point.
void GrayscaleConnectionPoint::set_real_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set real value for required connection point %ls.", describe().c_str()));
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Real value setter available for non-HDR grayscale connection points only.");
    check_range(value);
    set_ui_value(remap_value(value, m_range_min, m_range_max, m_ui_min, m_ui_max));
}

// Stores a number given on the user-interface scale. A connected source decides the value, so the
// setter throws while there is one.
void GrayscaleConnectionPoint::set_ui_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Value range is available for non-required connection points only.");
    if (is_connected())
        throw Zelk::StateError(
            format(L"Unable to set ui value for connected connection point %ls.", describe().c_str()));
    check_ui_range(value);
    // Compared through reals_differ, as for the other real values here, and a value that does not
    // differ causes no notification.
    if (!Remapper::reals_differ(value, m_value))
        return;
    m_value = value;
    notify_changed();
}

// Stores a number without any range check. There is no connection test either: with a control
// connected the number is stored, while get_big_value goes on returning the control's.
void GrayscaleConnectionPoint::set_big_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set big value for required connection point %ls.", describe().c_str()));
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Big value setter available for HDR grayscale connection points only.");
    if (!Remapper::reals_differ(value, m_value))
        return;
    m_value = value;
    notify_changed();
}

// The two sources are on different scales. A default from the data is in the user-interface range
// and is stored directly, while the fallback is in the value range and has to be remapped by
// set_real_value.
void GrayscaleConnectionPoint::apply_default_real_value(const DataItem* defaults, double fallback)
{
    if (const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_REAL))
    {
        check_ui_range(parameter->get_real());
        set_ui_value(parameter->get_real());
        return;
    }
    set_real_value(fallback);
}

// An HDR point has a single scale, so the default and the fallback can share one setter.
void GrayscaleConnectionPoint::apply_default_big_value(const DataItem* defaults, double fallback)
{
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_REAL);
    set_big_value(parameter != nullptr ? parameter->get_real() : fallback);
}

// Takes over the control's own number without the remapper. On a point without HDR it is read as a
// number in the value range and throws if it lies outside.
void GrayscaleConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    if (m_is_hdr)
        set_big_value(control.get_value());
    else
        set_real_value(control.get_real());
}

// ---- Files ----

void GrayscaleConnectionPoint::fetch(const DataItem& item)
{
    // These points write no value in store_value, so there is none to read.
    if (m_is_required || m_is_externally_fed)
        return;
    const double value = item.get_parameter(L"value").get_real();
    if (m_is_hdr)
    {
        set_big_value(value);
        return;
    }
    // The file holds m_value, which is already on the user-interface scale, so it must not go
    // through set_real_value.
    check_ui_range(value);
    set_ui_value(value);
}

void GrayscaleConnectionPoint::store(DataItem& item) const
{
    store_value(item);
    store_source(item);
}

// Writes the stored number, not the one a control currently supplies. It is on the user-interface
// scale unless the point is HDR, and fetch expects it so.
void GrayscaleConnectionPoint::store_value(DataItem& item) const
{
    if (!m_is_required && !m_is_externally_fed)
        item.add_parameter(TYPE_REAL, L"value").set_real(m_value);
}

// Loads the settings that suit the connected control, so the control has to be there first. Points
// that take no numbers, or whose control supports no remapping, return quietly.
void GrayscaleConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (m_is_required || m_is_externally_fed || !is_controlled() ||
        !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    // A missing item leaves its setting unchanged, and each one is looked up on its own.
    auto read = [&](const wchar_t* name, double& target, bool ranged) {
        if (const DataParameter* parameter = PointHelpers::find_value_item(item, name))
        {
            // Checked before the assignment, so a number outside the range throws without reaching
            // the setting. On an HDR point the check passes any number.
            if (ranged)
                check_ui_range(parameter->get_real());
            target = parameter->get_real();
        }
    };
    switch (type)
    {
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_ANGLE:
    case CONTROL_INT_SLIDER:
        read(L"Minimum", m_remapper.m_minimum, true);
        read(L"Maximum", m_remapper.m_maximum, true);
        break;
    case CONTROL_VALUE:
        // An HDR point applies a factor and an offset to such a value, whereas other points map a
        // source range onto a target range. The source bounds are in the control's own scale and
        // so are not tested against the range of this point.
        if (m_is_hdr)
        {
            read(L"Offset", m_remapper.m_offset, false);
            read(L"Multiplier", m_remapper.m_multiplier, false);
        }
        else
        {
            read(L"SourceMinimum", m_remapper.m_source_minimum, false);
            read(L"SourceMaximum", m_remapper.m_source_maximum, false);
            read(L"Minimum", m_remapper.m_minimum, true);
            read(L"Maximum", m_remapper.m_maximum, true);
        }
        break;
    case CONTROL_CHECKBOX:
        read(L"Checked", m_remapper.m_checked, true);
        read(L"Unchecked", m_remapper.m_unchecked, true);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
    // Sent once after all settings are in, whether or not any of them changed.
    notify_changed();
}

// Must use the same item names for the same control types as fetch_remapper, or the settings will
// not be found on loading. It writes m_remapper even while remapping is off.
void GrayscaleConnectionPoint::store_remapper(DataItem& item) const
{
    if (m_is_required || m_is_externally_fed || !is_controlled() ||
        !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    auto write = [&](const wchar_t* name, double value) {
        PointHelpers::add_value_item(item, name, TYPE_REAL).set_real(value);
    };
    switch (type)
    {
    case CONTROL_COLOR:
    case CONTROL_SLIDER:
    case CONTROL_ANGLE:
    case CONTROL_INT_SLIDER:
        write(L"Minimum", m_remapper.m_minimum);
        write(L"Maximum", m_remapper.m_maximum);
        break;
    case CONTROL_VALUE:
        if (m_is_hdr)
        {
            write(L"Offset", m_remapper.m_offset);
            write(L"Multiplier", m_remapper.m_multiplier);
        }
        else
        {
            write(L"SourceMinimum", m_remapper.m_source_minimum);
            write(L"SourceMaximum", m_remapper.m_source_maximum);
            write(L"Minimum", m_remapper.m_minimum);
            write(L"Maximum", m_remapper.m_maximum);
        }
        break;
    case CONTROL_CHECKBOX:
        write(L"Checked", m_remapper.m_checked);
        write(L"Unchecked", m_remapper.m_unchecked);
        break;
    default:
        PointHelpers::raise_unexpected_type(type, false);
    }
}

// ---- Connection ----

int32_t GrayscaleConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    switch (info.get_class_type())
    {
    // A map can only be read on a samplable point.
    case CLASS_TYPE_MAP:
        return m_is_samplable ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE;
    case CLASS_TYPE_CURVE:
        return CONNECTION_INCOMPATIBLE;
    case CLASS_TYPE_VALUE:
        // A required point needs something that can be sampled, so a plain number is not enough
        // for it.
        return m_is_required ? CONNECTION_NEEDS_SAMPLABLE : CONNECTION_ALLOWED;
    case CLASS_TYPE_NON_RENDERABLE:
        return CONNECTION_UNCONNECTABLE;
    default:
        throw Zelk::StateError(format(L"Unexpected class type %i.", static_cast<int>(info.get_class_type())));
    }
}

// A required point with its placeholder counts as having a source even when nothing is connected.
bool GrayscaleConnectionPoint::has_samplable_source() const
{
    if (!m_is_samplable)
        return false;
    if (m_is_required && m_warning_component != nullptr)
        return true;
    return ConnectionPoint::has_samplable_source();
}

// Presents the placeholder as the connected component while there is no real connection.
// get_property calls the base version when it wants the true source.
RenderableComponent* GrayscaleConnectionPoint::get_connected_component() const
{
    if (!is_connected() && m_warning_component != nullptr)
        return m_warning_component;
    return ConnectionPoint::get_connected_component();
}

// A hidden point reports nothing, even if a source is connected.
bool GrayscaleConnectionPoint::has_connected_component() const
{
    if (!is_visible())
        return false;
    if (is_connected())
        return true;
    return m_is_required && m_warning_component != nullptr;
}

void GrayscaleConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // A required point takes no numbers, so notices from controls other than maps are refused.
    if (m_is_required && control.get_class_info().get_class_type() != CLASS_TYPE_MAP)
        throw Zelk::RuntimeError(
            L"Connected numeric control value change interface are available for non-required connection points only.");
    ConnectionPoint::connected_control_value_changed(control, force);
    if (force)
        return;
    // The old and new values are compared in the form the point uses, because the converters of
    // the other form would throw.
    const std::optional<bool> differ =
        m_is_hdr ? PointHelpers::control_values_differ(*this, control, PVNLIB_POINT_CONVERSIONS(big_value),
                                                       Remapper::reals_differ)
                 : PointHelpers::control_values_differ(*this, control, PVNLIB_POINT_CONVERSIONS(real),
                                                       Remapper::reals_differ);
    // If no comparison is possible the input is assumed to have changed, so an unneeded
    // notification is preferred to a missed one.
    if (!differ.has_value() || *differ)
        notify_changed();
}

// ---- Remapping ----

const GrayscaleRemapperSettings& GrayscaleConnectionPoint::get_remapper() const
{
    // The edited settings apply while remapping is on, the defaults otherwise. Converters should
    // ask here and not read m_remapper themselves.
    if (m_is_required)
        throw Zelk::RuntimeError(L"Remapper settings are available for non-required connection points only.");
    return is_remapping_used() ? m_remapper : m_default_remapper;
}

// Gate for the methods that convert to a real: the point must be optional, without HDR and driven
// by a control. Several of them ask the control for its range right after this.
void GrayscaleConnectionPoint::check_real_conversion() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to real are available for non-required connection points only.");
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Conversions to real available for non-HDR grayscale connection points only.");
    if (!is_controlled())
        raise_not_controlled();
}

// The same gate for HDR points. Exactly one of the two passes for a controlled optional point.
void GrayscaleConnectionPoint::check_big_value_conversion() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to big value are available for non-required connection points only.");
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Conversions to value available for HDR grayscale connection points only.");
    if (!is_controlled())
        raise_not_controlled();
}

// Places a fraction between the remapper's minimum and maximum: 0.25 between 2 and 10 gives 4. A
// minimum above the maximum reverses the direction, so 0.25 between 1 and 0 gives 0.75. The
// fraction is not clamped, and on a point without HDR the result is on the user-interface scale.
double GrayscaleConnectionPoint::scale(double t) const
{
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return remapper.m_minimum + (remapper.m_maximum - remapper.m_minimum) * t;
}

// The two states have settings of their own, so minimum and maximum play no part.
double GrayscaleConnectionPoint::convert_bool_to_real(bool value) const
{
    check_real_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

// The range comes from the connected control: on a slider from 1 to 5, the number 3 gives 0.5 and
// lands halfway between minimum and maximum.
double GrayscaleConnectionPoint::convert_unsigned_to_real(uint32_t value) const
{
    check_real_conversion();
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_source_control_component().get_unsigned_range(minimum, maximum);
    return scale(unsigned_fraction(value, minimum, maximum));
}

// Uses the range passed by the caller instead of the control's own.
double GrayscaleConnectionPoint::convert_ranged_unsigned_to_real(uint32_t value, uint32_t minimum,
                                                                 uint32_t maximum) const
{
    check_real_conversion();
    return scale(unsigned_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_real_to_real(double value) const
{
    check_real_conversion();
    double minimum = 0.0;
    double maximum = 0.0;
    get_source_control_component().get_real_range(minimum, maximum);
    return scale(real_fraction(value, minimum, maximum));
}

// Clamped because the incoming number may lie outside the source range. With a source of 0 to 10
// and a target of 0.2 to 0.6, the value 5 gives 0.4, and 15 stops at 0.6.
double GrayscaleConnectionPoint::convert_big_value_to_real(double value) const
{
    check_real_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return scale(Remapper::clamp_unit(real_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum)));
}

// A full turn covers the range, so 90 degrees gives the fraction 0.25.
double GrayscaleConnectionPoint::convert_angle_to_real(double value) const
{
    check_real_conversion();
    return scale(value / 360.0);
}

// The fraction is the mean of the channels times alpha: opaque white gives 1, and a colour with
// alpha 0 gives the minimum whatever its channels are.
double GrayscaleConnectionPoint::convert_color_to_real(const RGBAColor& value) const
{
    check_real_conversion();
    return scale((value.r + value.g + value.b) * value.a / 3.0);
}

double GrayscaleConnectionPoint::convert_bool_to_big_value(bool value) const
{
    check_big_value_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

// Differs from convert_unsigned_to_real in the gate alone; the result is the final value here,
// with no remapping to follow.
double GrayscaleConnectionPoint::convert_unsigned_to_big_value(uint32_t value) const
{
    check_big_value_conversion();
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_source_control_component().get_unsigned_range(minimum, maximum);
    return scale(unsigned_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_ranged_unsigned_to_big_value(uint32_t value, uint32_t minimum,
                                                                      uint32_t maximum) const
{
    check_big_value_conversion();
    return scale(unsigned_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_real_to_big_value(double value) const
{
    check_big_value_conversion();
    double minimum = 0.0;
    double maximum = 0.0;
    get_source_control_component().get_real_range(minimum, maximum);
    return scale(real_fraction(value, minimum, maximum));
}

// The one conversion that has neither a source nor a target range: with multiplier 2 and offset 1,
// the value 3 gives 7. Minimum and maximum are not used.
double GrayscaleConnectionPoint::convert_big_value_to_big_value(double value) const
{
    check_big_value_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return value * remapper.m_multiplier + remapper.m_offset;
}

double GrayscaleConnectionPoint::convert_angle_to_big_value(double value) const
{
    check_big_value_conversion();
    return scale(value / 360.0);
}

// The same weighting as in convert_color_to_real; a change to one formula should be made in both.
double GrayscaleConnectionPoint::convert_color_to_big_value(const RGBAColor& value) const
{
    check_big_value_conversion();
    return scale((value.r + value.g + value.b) * value.a / 3.0);
}

std::wstring GrayscaleConnectionPoint::get_remapper_target_name() const
{
    if (m_is_required)
        throw Zelk::StateError(L"Remappers are not supported by required connection points.");
    return m_is_hdr ? L"Value" : L"Slider";
}

ConnectionPoint::SensibleConnections GrayscaleConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_COLOR_MAP, false}, {CONTROL_GRAYSCALE_MAP, true}};
    // Numeric controls are listed for points that take a number from outside. CONTROL_VALUE is
    // added for HDR alone, although a point without HDR can convert it too.
    if (!m_is_required && !m_is_externally_fed)
    {
        for (uint32_t type : {CONTROL_ANGLE, CONTROL_CHECKBOX, CONTROL_INT_SLIDER, CONTROL_SLIDER})
            connections[static_cast<int32_t>(type)] = false;
        if (m_is_hdr)
            connections[CONTROL_VALUE] = false;
    }
    return connections;
}

// ---- Properties ----

Property GrayscaleConnectionPoint::make_number_property(const std::wstring& name, const std::wstring& display_name,
                                                        uint32_t kind, uint32_t interface_id, bool read_only,
                                                        double value) const
{
    // An HDR number has no range to show and uses another property type. Otherwise the value must
    // be given on the user-interface scale, and the setters have to read back the same property
    // type.
    if (m_is_hdr)
    {
        Property property = make_property(name, display_name, PROPERTY_VALUE, kind, interface_id, read_only);
        property.set_value(value);
        return property;
    }
    Property property = make_property(name, display_name, PROPERTY_REAL, kind, interface_id, read_only);
    property.set_real_range(m_ui_min, m_ui_max);
    property.set_real(value);
    return property;
}

void GrayscaleConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    // The switches exist on samplable group interface points only; other points do not list them.
    auto add_switches = [&](uint32_t id) {
        if (!m_is_samplable || !is_group_interface_point())
            return;
        properties.push_back(get_property(L"RequiredInput", id));
        properties.push_back(get_property(L"HDRInput", id));
    };
    auto listed = [&](const GrayscaleRemapperProperty& entry) {
        // For a limited entry the comparison is true when its side matches the point. An HDR_ONLY
        // entry on a point without HDR compares true with false and is left out; an LDR_ONLY entry
        // compares false with false and is listed.
        return entry.dynamic == Dynamic::ANY || (entry.dynamic == Dynamic::HDR_ONLY) == m_is_hdr;
    };
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        // Under this mask the remapper properties are listed whatever control is connected,
        // filtered by HDR alone.
        const uint32_t id = get_property_interface_id(PROPERTY_INTERFACE_ALL, PROPERTY_INTERFACE_PROXY);
        if (!m_is_required && !m_is_externally_fed)
            for (const GrayscaleRemapperProperty& entry : remapper_properties())
                if (listed(entry))
                    properties.push_back(get_property(entry.name, id));
        add_switches(id);
    }
    else if (interface_mask == PROPERTY_INTERFACE_PROXY)
    {
        add_switches(PROPERTY_INTERFACE_PROXY);
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY)
    {
        // Under the ordinary mask the settings appear only while they have an effect.
        if (m_is_required || m_is_externally_fed || !is_controlled() || !is_remapping_used())
            return;
        const uint32_t type = get_source_control_component().get_control_type();
        // Relies on the numeric order of the control types from CONTROL_COLOR to CONTROL_CHECKBOX.
        if (type < CONTROL_COLOR || type > CONTROL_CHECKBOX)
            PointHelpers::raise_unexpected_type(type, true);
        // Both filters count. A CONTROL_VALUE source lists offset and multiplier with HDR, and the
        // source and target bounds without it.
        for (const GrayscaleRemapperProperty& entry : remapper_properties())
            if (listed(entry) && std::find(entry.types.begin(), entry.types.end(), type) != entry.types.end())
                properties.push_back(get_property(entry.name, PROPERTY_INTERFACE_ORDINARY));
    }
}

Property GrayscaleConnectionPoint::get_remapper_property(const std::wstring& name, uint32_t interface_id) const
{
    // Dereferenced without a test, so the name must be known to the table; get_property makes sure
    // of that before calling.
    const GrayscaleRemapperProperty& entry = *find_remapper_property(name);
    // get_properties filters by HDR already, but a property can also be asked for by name.
    if (entry.dynamic == Dynamic::LDR_ONLY && m_is_hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for non-HDR remappers only.", name.c_str()));
    if (entry.dynamic == Dynamic::HDR_ONLY && !m_is_hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for HDR remappers only.", name.c_str()));
    // Gets the full list of types because some entries suit several controls.
    check_remapper_property_get(name, entry.types, interface_id);
    if (entry.ranged)
        return make_number_property(name, entry.display_name, 1, interface_id, false, m_remapper.*entry.field);
    Property property = make_property(name, entry.display_name, PROPERTY_VALUE, 1, interface_id, false);
    property.set_value(m_remapper.*entry.field);
    return property;
}

Property GrayscaleConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    const uint32_t value_kind = m_is_samplable ? 2 : 3;
    if (name == get_name())
    {
        if ((interface_id & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
            raise_proxy_not_supported();
        if (is_connected())
        {
            // A point that is not samplable can only take its number from a control, so another
            // kind of source is reported as an error.
            if (!m_is_samplable && !is_controlled())
                throw Zelk::RuntimeError(
                    format(L"Component %ls is connected to non-samplable connection point %ls (%ls) but the component "
                           L"is not a control",
                           Zelk::describe_object(ConnectionPoint::get_connected_component()).c_str(),
                           get_name().c_str(), Zelk::describe_object(this).c_str()));
            Property property =
                make_property(name, get_display_name(), PROPERTY_ITEM_REFERENCE, value_kind, interface_id, true);
            property.set_item_reference(ConnectionPoint::get_connected_component());
            return property;
        }
        // The point has no number of its own to edit here; the marker type tells whether a
        // placeholder exists.
        if (m_is_required || m_is_externally_fed)
            return make_property(name, get_display_name(),
                                 m_warning_component != nullptr ? PROPERTY_MARKER_15 : PROPERTY_MARKER_16, 2,
                                 interface_id, true);
        Property property = make_number_property(name, get_display_name(), value_kind, interface_id, false, m_value);
        property.set_editor_hint(get_editor_style());
        return property;
    }
    if (!m_is_required)
    {
        // get_real_value returns a number on the value scale, but the property shows the
        // user-interface range, so it is remapped back. An HDR number needs no such step.
        if (name == L"CurrentValue")
            return make_number_property(name, name, value_kind, interface_id, true,
                                        m_is_hdr ? get_big_value()
                                                 : remap_value(get_real_value(), m_range_min, m_range_max, m_ui_min,
                                                               m_ui_max));
        // Shows m_value itself, even while a control supplies the current number.
        if (name == L"StoredValue")
            return make_number_property(name, name, value_kind, interface_id, false, m_value);
        if (find_remapper_property(name) != nullptr)
            return get_remapper_property(name, interface_id);
    }
    // Outside the block above, so the switches can be read on a required point too.
    if (is_group_interface_point() && (name == L"RequiredInput" || name == L"HDRInput"))
    {
        if (!m_is_samplable)
            throw Zelk::RuntimeError(
                format(L"Property '%ls' available for samplable connection points only.", name.c_str()));
        const bool required = name == L"RequiredInput";
        Property property =
            make_property(name, required ? L"Required" : L"HDR", PROPERTY_BOOL, 1, interface_id, false);
        property.set_attributes(required ? 265 : 257);
        property.set_bool(required ? m_is_required : m_is_hdr);
        return property;
    }
    return ConnectionPoint::get_property(name, interface_id);
}

// Picks the getter that the HDR state allows, as the other one would throw.
double GrayscaleConnectionPoint::current_number() const
{
    return m_is_hdr ? get_big_value() : get_real_value();
}

// Writes one setting and notifies if the resulting number differs. Changing the unchecked value
// while the box is checked, or editing while remapping is off, stores the setting without a
// notification.
void GrayscaleConnectionPoint::set_remapper_real(double GrayscaleRemapperSettings::*field, double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Remapper settings are available for non-required connection points only.");
    // Read before the write, so that an exception here leaves the setting as it was.
    const double before = current_number();
    m_remapper.*field = value;
    if (Remapper::reals_differ(before, current_number()))
        notify_changed();
}

// Returns false for a name that is not in the table, which lets set_property try its other names.
// A known name is either stored or refused with an exception.
bool GrayscaleConnectionPoint::set_remapper_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    const GrayscaleRemapperProperty* entry = find_remapper_property(name);
    if (entry == nullptr)
        return false;
    if (entry->dynamic == Dynamic::LDR_ONLY && m_is_hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for non-HDR remappers only.", name.c_str()));
    if (entry->dynamic == Dynamic::HDR_ONLY && !m_is_hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for HDR remappers only.", name.c_str()));
    check_remapper_property_set(name, entry->types, property.get_interface());
    double value = 0.0;
    // Mirrors make_number_property: ranged settings travel as reals without HDR and as plain
    // values with it.
    if (entry->ranged && !m_is_hdr)
    {
        value = property.get_real();
        // The range is tested before set_remapper_real, which stores what it is given.
        check_ui_range(value);
    }
    else
    {
        value = property.get_value();
    }
    set_remapper_real(entry->field, value);
    return true;
}

void GrayscaleConnectionPoint::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    if (!m_is_required)
    {
        const bool own_name = name == get_name();
        if (own_name)
        {
            if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
                raise_proxy_not_supported();
            // Only the point's own name is refused here. StoredValue is left to the setters, which
            // differ: set_ui_value throws on a connected point and set_big_value does not.
            if (is_controlled())
                throw Zelk::StateError(format(L"Cannot set property '%ls' value for connection point %ls.",
                                              name.c_str(), describe().c_str()));
        }
        if (own_name || name == L"StoredValue")
        {
            // Without HDR the property carries a number on the user-interface scale, so it goes to
            // set_ui_value and not to set_real_value.
            if (m_is_hdr)
                set_big_value(property.get_value());
            else
                set_ui_value(property.get_real());
            return;
        }
        if (set_remapper_property(property))
            return;
    }
    // Reached by required points as well, which is how one can be made optional again.
    if (is_group_interface_point() && (name == L"RequiredInput" || name == L"HDRInput"))
    {
        if (!m_is_samplable)
            throw Zelk::RuntimeError(
                format(L"Property '%ls' available for samplable connection points only.", name.c_str()));
        if (name == L"RequiredInput")
            set_required(property.get_bool());
        else
            set_hdr(property.get_bool());
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
