/*
 * Supplies a greyscale input as either a map or a single number, the number coming from a stored
 * constant or from a connected control converted by the remapper settings. A non-HDR point stores
 * its constant in user-interface units and converts to the real range when it is read as a real;
 * an HDR point stores and returns the number without a range. Getters, setters, files and
 * properties all branch on the HDR and required flags, and using the accessor of the wrong kind
 * throws. One table describes the remapper settings, and both the file code and the property code
 * walk it, so a setting is defined in one place.
 */
#include "PVNLib/Graph/ConnectionPoints/GrayscaleConnectionPoint.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <vector>

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

using PointHelpers::range_fraction;
using PointHelpers::RemapperRange;
using PointHelpers::unsigned_fraction;

// One remapper property of the greyscale point: the control types that use it, its display name, whether its
// number is shown in (and kept to) the user-interface range of an LDR point, the HDR flags that show it, the item
// that keeps it in files and the field it shows.
struct GrayscaleRemapperProperty
{
    const wchar_t* name;
    std::vector<uint32_t> types;
    const wchar_t* display_name;
    // On a non-HDR point a true value means the number must lie in the user-interface range
    // whenever it is set or read from a file. Offset, multiplier and source bounds are not ranged,
    // because they are not output values.
    bool ranged;
    // check_shown enforces this when a property is read or written: LDR_ONLY entries are refused
    // on HDR points, HDR_ONLY entries on the others.
    RemapperRange range;
    // Not unique in the table: the plain and the target minimum share the item "Minimum", and the
    // two maximum entries share "Maximum".
    const wchar_t* item;
    // Member pointer, so one piece of code can read or write any setting. Entries that share a
    // file item also share the field, which makes them two views of one setting.
    double GrayscaleRemapperSettings::*field;
};

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid. CONTROL_VALUE has two separate sets: offset and multiplier for HDR points,
// source and target bounds for the others.
const std::vector<GrayscaleRemapperProperty>& remapper_properties()
{
    using S = GrayscaleRemapperSettings;
    const std::vector<uint32_t> scalar_types{CONTROL_INT_SLIDER, CONTROL_SLIDER, CONTROL_ANGLE, CONTROL_COLOR};
    static const std::vector<GrayscaleRemapperProperty> properties{
        {L"RemapperMinimum", scalar_types, L"Minimum", true, RemapperRange::ANY, L"Minimum", &S::m_minimum},
        {L"RemapperMaximum", scalar_types, L"Maximum", true, RemapperRange::ANY, L"Maximum", &S::m_maximum},
        {L"RemapperChecked", {CONTROL_CHECKBOX}, L"Checked", true, RemapperRange::ANY, L"Checked", &S::m_checked},
        {L"RemapperUnchecked",
         {CONTROL_CHECKBOX},
         L"Unchecked",
         true,
         RemapperRange::ANY,
         L"Unchecked",
         &S::m_unchecked},
        {L"RemapperOffset", {CONTROL_VALUE}, L"Offset", false, RemapperRange::HDR_ONLY, L"Offset", &S::m_offset},
        {L"RemapperMultiplier",
         {CONTROL_VALUE},
         L"Multiplier",
         false,
         RemapperRange::HDR_ONLY,
         L"Multiplier",
         &S::m_multiplier},
        {L"RemapperSourceMinimum",
         {CONTROL_VALUE},
         L"Source Minimum",
         false,
         RemapperRange::LDR_ONLY,
         L"SourceMinimum",
         &S::m_source_minimum},
        {L"RemapperSourceMaximum",
         {CONTROL_VALUE},
         L"Source Maximum",
         false,
         RemapperRange::LDR_ONLY,
         L"SourceMaximum",
         &S::m_source_maximum},
        {L"RemapperTargetMinimum",
         {CONTROL_VALUE},
         L"Target Minimum",
         true,
         RemapperRange::LDR_ONLY,
         L"Minimum",
         &S::m_minimum},
        {L"RemapperTargetMaximum",
         {CONTROL_VALUE},
         L"Target Maximum",
         true,
         RemapperRange::LDR_ONLY,
         L"Maximum",
         &S::m_maximum},
    };
    return properties;
}

// The result is null for a name outside the table. Callers use that to tell remapper properties
// from the rest.
const GrayscaleRemapperProperty* find_remapper_property(const std::wstring& name)
{
    return PointHelpers::find_named(remapper_properties(), name);
}

// Refuses a property that the point's HDR flag does not show.
void check_shown(const GrayscaleRemapperProperty& entry, const std::wstring& name, bool hdr)
{
    if (entry.range == RemapperRange::LDR_ONLY && hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for non-HDR remappers only.", name.c_str()));
    if (entry.range == RemapperRange::HDR_ONLY && !hdr)
        throw Zelk::RuntimeError(format(L"Property '%ls' available for HDR remappers only.", name.c_str()));
}

} // namespace

GrayscaleConnectionPoint::GrayscaleConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                                   const std::wstring& caption, uint32_t type, uint32_t flags,
                                                   uint32_t group_interface, RenderableComponent* owner)
    : TypedConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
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
            // A required point takes its input as a map, so it has to be samplable. The flags are
            // read before this test because it depends on two of them.
            if (!m_is_samplable)
                throw Zelk::ArgumentError(format(L"Connection point %ls cannot be non-samplable and required at the "
                                                 L"same time",
                                                 Zelk::describe_object(this).c_str()));
            create_placeholder();
        }
        // Only these points use a range, and set_real_ui_range refuses required and HDR points.
        // The call also derives the remapper defaults, so a point whose owner assigns no range
        // still has usable ones for 0 to 1.
        if (!m_is_hdr && !m_is_required)
        {
            // The descriptor and the owner may still assign each range once.
            set_real_range(0.0, 1.0);
            m_has_range = false;
            set_real_ui_range(0.0, 1.0);
            m_has_ui_range = false;
        }
    });
}

GrayscaleConnectionPoint::~GrayscaleConnectionPoint()
{
    prepare_destruction();
}

const wchar_t* GrayscaleConnectionPoint::get_placeholder_class() const
{
    return L"Warning";
}

void GrayscaleConnectionPoint::set_required(bool required)
{
    // Keeps the rule checked in the constructor, that a required point is samplable, when the
    // switch is changed later.
    if (!m_is_samplable)
        throw Zelk::RuntimeError(format(L"Connection point %ls (%ls) is non-samplable", get_name().c_str(),
                                        Zelk::describe_object(this).c_str()));
    switch_required(required);
}

void GrayscaleConnectionPoint::set_hdr(bool hdr)
{
    // When switch_hdr reports no switch, the value and the remapper stay untouched and no change
    // is announced.
    if (!switch_hdr(hdr))
        return;
    // Without HDR the numbers are bounded, so the constant and the four output settings are
    // clamped on the way down. Offset, multiplier and source bounds keep their values, and
    // switching to HDR needs no adjustment at all.
    if (!hdr)
    {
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
    if (m_is_required)
        throw Zelk::RuntimeError(L"Value range is available for non-required connection points only.");
    // HDR points have no limits, so any number passes. Otherwise both bounds are inclusive.
    if (m_is_hdr)
        return;
    if (value < m_range_min || value > m_range_max)
        throw Zelk::ArgumentError(format(L"Value (%g) is out of range [%g, %g] for connection point %ls.", value,
                                         m_range_min, m_range_max, describe().c_str()));
}

// Works like check_range but against the user-interface bounds. The two must not be swapped: with
// a real range of 0 to 1 and an interface range of 0 to 100, the number 50 passes here and fails
// there.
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

void GrayscaleConnectionPoint::set_real_range(double minimum, double maximum)
{
    // The range can be assigned once. The constructor clears this mark after setting its own
    // default, which leaves the one assignment to later code.
    if (m_has_range)
        throw Zelk::StateError(format(L"Range is already assigned for connection point %ls.", describe().c_str()));
    if (minimum > maximum)
        throw Zelk::ArgumentError(
            format(L"Inverted range is not supported for connection point %ls.", describe().c_str()));
    m_range_min = minimum;
    m_range_max = maximum;
    m_has_range = true;
}

// Assigns the interface range once and derives the remapper defaults from it. The current remapper
// is overwritten as well, so the call belongs before any settings are loaded or edited.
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
    m_ui_min = minimum;
    m_ui_max = maximum;
    m_has_ui_range = true;
    m_default_remapper.m_minimum = minimum;
    m_default_remapper.m_maximum = maximum;
    // On a samplable point a checkbox switches between the two ends of the range. For 0 to 255
    // that gives 255 when checked and 0 when unchecked.
    if (m_is_samplable)
    {
        m_default_remapper.m_checked = maximum;
        m_default_remapper.m_unchecked = minimum;
    }
    else
    {
        // Other points use the inner thirds instead. For 0 to 255, checked becomes 255 - 85 = 170
        // and unchecked becomes 0 + 85 = 85.
        m_default_remapper.m_checked = maximum - (maximum - minimum) / 3.0;
        m_default_remapper.m_unchecked = minimum + (maximum - minimum) / 3.0;
    }
    m_remapper = m_default_remapper;
}

// ---- Values ----

double GrayscaleConnectionPoint::get_real_value() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get real value for required connection point %ls.", describe().c_str()));
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Real value getter available for non-HDR grayscale connection points only.");
    // The number is in interface units up to the final remap, whether it is the stored constant or
    // the output of the control's remapper.
    double ui_value = m_value;
    if (is_connected())
    {
        const ControlComponent* control = is_controlled() ? &get_source_control_component() : nullptr;
        // A null control means that something other than a control is connected. Such a source,
        // like a control with a samplable source, varies over the map and has no single number.
        // The call must throw, since the next line dereferences control.
        if (control == nullptr || control->has_samplable_source())
            PointHelpers::raise_mapped_value(*this, L"double");
        ui_value = control->get_remapped_real(*this);
    }
    // Converts from interface units to the real range: with an interface range of 0 to 100 and a
    // real range of 0 to 1, a stored 25 is returned as 0.25.
    const double result = remap_value(ui_value, m_ui_min, m_ui_max, m_range_min, m_range_max);
    check_range(result);
    return result;
}

double GrayscaleConnectionPoint::get_big_value() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get big value for required connection point %ls.", describe().c_str()));
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Big value getter available for HDR grayscale connection points only.");
    // The HDR constant is returned as stored; unlike get_real_value, this getter has neither a
    // range conversion nor a range check.
    if (!is_connected())
        return m_value;
    const ControlComponent* control = is_controlled() ? &get_source_control_component() : nullptr;
    if (control == nullptr || control->has_samplable_source())
        PointHelpers::raise_mapped_value(*this, L"double");
    return control->get_remapped_value(*this);
}

Map* GrayscaleConnectionPoint::get_map() const
{
    PointHelpers::check_samplable_map(*this, m_is_samplable);
    return PointHelpers::get_fed_map(*this, m_is_required, m_warning_component);
}

void GrayscaleConnectionPoint::set_real_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set real value for required connection point %ls.", describe().c_str()));
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Real value setter available for non-HDR grayscale connection points only.");
    // The number is checked in the real range first and then converted, so an error message quotes
    // the number the caller passed. set_ui_value does the remaining checks and stores the result.
    check_range(value);
    set_ui_value(remap_value(value, m_range_min, m_range_max, m_ui_min, m_ui_max));
}

void GrayscaleConnectionPoint::set_ui_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Value range is available for non-required connection points only.");
    // The constant can be set only while nothing is connected. set_real_value comes through here
    // too and is bound by the same rule.
    PointHelpers::check_unconnected(*this, L"ui value");
    check_ui_range(value);
    keep_constant(value);
}

void GrayscaleConnectionPoint::set_big_value(double value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set big value for required connection point %ls.", describe().c_str()));
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Big value setter available for HDR grayscale connection points only.");
    keep_constant(value);
}

// The two sources use different units: a number found in the defaults is in interface units, while
// the fallback is in the real range. With an interface range of 0 to 100 and a real range of 0 to
// 1, a default of 50 and a fallback of 0.5 store the same constant.
void GrayscaleConnectionPoint::apply_default_real_value(const DataItem* defaults, double fallback)
{
    if (const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_REAL))
    {
        // set_ui_value repeats this check, but testing here reports an out-of-range default ahead
        // of any complaint about a connection.
        check_ui_range(parameter->get_real());
        set_ui_value(parameter->get_real());
        return;
    }
    set_real_value(fallback);
}

void GrayscaleConnectionPoint::apply_default_big_value(const DataItem* defaults, double fallback)
{
    // An HDR point has a single unit, so the default and the fallback are interchangeable here. On
    // other points set_big_value throws.
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_REAL);
    set_big_value(parameter != nullptr ? parameter->get_real() : fallback);
}

// Copies the control's own number without the remapper. On a non-HDR point it is taken as a number
// of the real range, so one outside that range is refused.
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
    // These points keep no constant in files. store_value uses the same condition, so the item is
    // expected exactly where it would have been written.
    if (m_is_required || m_is_externally_fed)
        return;
    const double value = item.get_parameter(L"value").get_real();
    if (m_is_hdr)
    {
        set_big_value(value);
        return;
    }
    // The file holds interface units, not the real range, so the number goes to set_ui_value
    // without conversion.
    check_ui_range(value);
    set_ui_value(value);
}

void GrayscaleConnectionPoint::store_value(DataItem& item) const
{
    if (!m_is_required && !m_is_externally_fed)
        store_constant(item);
}

void GrayscaleConnectionPoint::fetch_remapper(const DataItem& item)
{
    // store_remapper has the same condition; change the two together so that reading and writing
    // stay in step.
    if (m_is_required || m_is_externally_fed || !PointHelpers::has_remapper_settings(*this))
        return;
    PointHelpers::visit_remapper_items(
        *this, remapper_properties(), m_is_hdr, [&](const GrayscaleRemapperProperty& entry) {
            // A missing item leaves the setting at its present value, so files may hold only some
            // of the settings.
            if (const DataParameter* parameter = PointHelpers::find_value_item(item, entry.item))
            {
                if (entry.ranged)
                    check_ui_range(parameter->get_real());
                m_remapper.*entry.field = parameter->get_real();
            }
        });
    // One notification covers the whole set, after the last item, so listeners do not see a
    // half-loaded remapper.
    notify_changed();
}

void GrayscaleConnectionPoint::store_remapper(DataItem& item) const
{
    if (m_is_required || m_is_externally_fed || !PointHelpers::has_remapper_settings(*this))
        return;
    PointHelpers::visit_remapper_items(
        *this, remapper_properties(), m_is_hdr, [&](const GrayscaleRemapperProperty& entry) {
            // Uses the same table and visitor as fetch_remapper, so both address a setting by the
            // same item name.
            PointHelpers::add_value_item(item, entry.item, TYPE_REAL).set_real(m_remapper.*entry.field);
        });
}

// ---- Connection ----

int32_t GrayscaleConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    // A non-samplable point is fed by numbers only, hence its incompatible answer in the first
    // place. A required point asks for a samplable source where others simply allow the
    // connection.
    return PointHelpers::class_connection_result(info, m_is_samplable ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE,
                                                 CONNECTION_INCOMPATIBLE,
                                                 m_is_required ? CONNECTION_NEEDS_SAMPLABLE : CONNECTION_ALLOWED);
}

bool GrayscaleConnectionPoint::has_samplable_source() const
{
    // A point that is not samplable answers false whatever feeds it, because the flag is tested
    // before the inherited check.
    return m_is_samplable && PlaceholderFedPoint::has_samplable_source();
}

void GrayscaleConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // A required point has no number to convert, so only controls of the map class may report a
    // change to it.
    if (m_is_required && control.get_class_info().get_class_type() != CLASS_TYPE_MAP)
        throw Zelk::RuntimeError(
            L"Connected numeric control value change interface are available for non-required connection points only.");
    auto always = [](uint32_t) { return true; };
    // The branch picks the conversion family that matches the point. The checks at the start of
    // the other family's functions would throw.
    if (m_is_hdr)
        PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(big_value),
                                                  Remapper::reals_differ, always);
    else
        PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(real),
                                                  Remapper::reals_differ, always);
}

// ---- Remapping ----

void GrayscaleConnectionPoint::check_real_conversion() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to real are available for non-required connection points only.");
    if (m_is_hdr)
        throw Zelk::RuntimeError(L"Conversions to real available for non-HDR grayscale connection points only.");
    // Some conversions read the range of the source control, so a point without one has to stop
    // here.
    if (!is_controlled())
        raise_not_controlled();
}

void GrayscaleConnectionPoint::check_big_value_conversion() const
{
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to big value are available for non-required connection points only.");
    if (!m_is_hdr)
        throw Zelk::RuntimeError(L"Conversions to value available for HDR grayscale connection points only.");
    if (!is_controlled())
        raise_not_controlled();
}

// Maps a fraction onto the remapper's output bounds. With a minimum of 20 and a maximum of 80, t =
// 0.25 gives 20 + 60 * 0.25 = 35. A minimum above the maximum reverses the direction, and t is not
// clamped here, so a fraction outside 0 to 1 lands outside the bounds.
double GrayscaleConnectionPoint::scale(double t) const
{
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return remapper.m_minimum + (remapper.m_maximum - remapper.m_minimum) * t;
}

double GrayscaleConnectionPoint::convert_bool_to_real(bool value) const
{
    check_real_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

double GrayscaleConnectionPoint::convert_unsigned_to_real(uint32_t value) const
{
    check_real_conversion();
    // The bounds belong to the connected control, not to this point; the result is scaled to this
    // point's bounds afterwards.
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
    return scale(unsigned_fraction(value, minimum, maximum));
}

// For callers that know the bounds of the number themselves. The source control's range is not
// consulted, though a control must still be connected.
double GrayscaleConnectionPoint::convert_ranged_unsigned_to_real(uint32_t value, uint32_t minimum,
                                                                 uint32_t maximum) const
{
    check_real_conversion();
    return scale(unsigned_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_real_to_real(double value) const
{
    check_real_conversion();
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return scale(range_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_big_value_to_real(double value) const
{
    check_real_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    // An unbounded number may lie outside the source bounds, so the fraction is clamped before
    // scaling. With source 0 to 2 and target 0.2 to 0.8, an input of 0.5 gives 0.25 and then 0.35,
    // while an input of 3 gives 1.5, is held at 1 and yields 0.8.
    return scale(Remapper::clamp_unit(range_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum)));
}

double GrayscaleConnectionPoint::convert_angle_to_real(double value) const
{
    check_real_conversion();
    // A full turn in degrees spans the output bounds: 90 becomes 0.25, which is 0.25 again for
    // bounds 0 to 1. Angles beyond 360 go past the maximum.
    return scale(value / 360.0);
}

double GrayscaleConnectionPoint::convert_color_to_real(const RGBAColor& value) const
{
    check_real_conversion();
    // The colour is first reduced to one level, which then serves as the fraction between the
    // bounds.
    return scale(PointHelpers::color_level(value));
}

// The conversions to a big value repeat the arithmetic of those to real and differ in the guard.
// The exception is the conversion from a big value, which has settings of its own.
double GrayscaleConnectionPoint::convert_bool_to_big_value(bool value) const
{
    check_big_value_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

double GrayscaleConnectionPoint::convert_unsigned_to_big_value(uint32_t value) const
{
    check_big_value_conversion();
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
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
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return scale(range_fraction(value, minimum, maximum));
}

double GrayscaleConnectionPoint::convert_big_value_to_big_value(double value) const
{
    check_big_value_conversion();
    const GrayscaleRemapperSettings& remapper = get_remapper();
    // Uses neither bounds nor clamping. The multiplier applies before the offset: 4 with
    // multiplier 0.5 and offset 1 gives 3.
    return value * remapper.m_multiplier + remapper.m_offset;
}

double GrayscaleConnectionPoint::convert_angle_to_big_value(double value) const
{
    check_big_value_conversion();
    return scale(value / 360.0);
}

double GrayscaleConnectionPoint::convert_color_to_big_value(const RGBAColor& value) const
{
    check_big_value_conversion();
    return scale(PointHelpers::color_level(value));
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
    // Number controls are offered only where the point has a constant they could replace; a
    // required or externally fed point takes maps alone.
    if (!m_is_required && !m_is_externally_fed)
    {
        for (uint32_t type : {CONTROL_ANGLE, CONTROL_CHECKBOX, CONTROL_INT_SLIDER, CONTROL_SLIDER})
            connections[static_cast<int32_t>(type)] = false;
        // A value control is suggested for HDR points only, although the remapper can bring its
        // number into range on the others.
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
    // An HDR number has no bounds to show, so it becomes a plain value property. Otherwise the
    // property carries the interface range, and the number passed in has to be in interface units.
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
    PointHelpers::list_remapper_properties(*this, properties, interface_mask, remapper_properties(), m_is_hdr,
                                           !m_is_required && !m_is_externally_fed,
                                           m_is_samplable && is_group_interface_point());
}

Property GrayscaleConnectionPoint::get_remapper_property(const std::wstring& name, uint32_t interface_id) const
{
    // The name must be in the table, since the lookup result is dereferenced without a test.
    // get_property makes sure of that before calling.
    const GrayscaleRemapperProperty& entry = *find_remapper_property(name);
    check_shown(entry, name, m_is_hdr);
    check_remapper_property_get(name, entry.types, interface_id);
    // A setting that is not ranged is shown as an unbounded value even on a non-HDR point; source
    // bounds, for example, may lie far outside the interface range.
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
        PointHelpers::check_proxy_interface(*this, interface_id);
        // While something is connected, the point's own name shows a reference to it instead of
        // the number. The constant stays readable as StoredValue.
        if (is_connected())
        {
            // Only a control can deliver the number that a non-samplable point needs, so any other
            // connected component is an error.
            if (!m_is_samplable && !is_controlled())
                throw Zelk::RuntimeError(
                    format(L"Component %ls is connected to non-samplable connection point %ls (%ls) but the component "
                           L"is not a control",
                           Zelk::describe_object(ConnectionPoint::get_connected_component()).c_str(),
                           get_name().c_str(), Zelk::describe_object(this).c_str()));
            return PointHelpers::make_reference_property(*this, name, value_kind, interface_id,
                                                         ConnectionPoint::get_connected_component());
        }
        if (m_is_required || m_is_externally_fed)
            return make_placeholder_marker(name, interface_id);
        Property property = make_number_property(name, get_display_name(), value_kind, interface_id, false, m_value);
        property.set_editor_hint(get_editor_style());
        return property;
    }
    if (!m_is_required)
    {
        // Shows the number in effect, including the influence of a connected control, and is
        // read-only. get_real_value returns real-range units, so they are converted back to make
        // the number comparable with StoredValue. A connected map has no single number, and the
        // read then throws.
        if (name == L"CurrentValue")
            return make_number_property(
                name, name, value_kind, interface_id, true,
                m_is_hdr ? get_big_value()
                         : remap_value(get_real_value(), m_range_min, m_range_max, m_ui_min, m_ui_max));
        if (name == L"StoredValue")
            return make_number_property(name, name, value_kind, interface_id, false, m_value);
        if (find_remapper_property(name) != nullptr)
            return get_remapper_property(name, interface_id);
    }
    // These names are recognised on group interface points only; elsewhere they fall through to
    // the base class.
    if (is_group_interface_point() && (name == L"RequiredInput" || name == L"HDRInput"))
    {
        if (!m_is_samplable)
            throw Zelk::RuntimeError(
                format(L"Property '%ls' available for samplable connection points only.", name.c_str()));
        return PointHelpers::make_input_switch(*this, name, interface_id, m_is_required, m_is_hdr);
    }
    return ConnectionPoint::get_property(name, interface_id);
}

// The number in effect, in whichever units suit the point. It serves to compare the state before
// and after a remapper edit.
double GrayscaleConnectionPoint::current_number() const
{
    return m_is_hdr ? get_big_value() : get_real_value();
}

void GrayscaleConnectionPoint::set_remapper_real(double GrayscaleRemapperSettings::*field, double value)
{
    check_remapper_available();
    // The effective number is taken before the write, so that only an edit with a visible result
    // is announced. Changing the checked setting while the connected checkbox is unchecked stores
    // the new number but leaves the output, and so the listeners, alone.
    const double before = current_number();
    m_remapper.*field = value;
    if (Remapper::reals_differ(before, current_number()))
        notify_changed();
}

bool GrayscaleConnectionPoint::set_remapper_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    const GrayscaleRemapperProperty* entry = find_remapper_property(name);
    // False tells set_property that the name is not a remapper setting and has to be handled
    // further on. Errors in a known setting are thrown instead.
    if (entry == nullptr)
        return false;
    check_shown(*entry, name, m_is_hdr);
    check_remapper_property_set(name, entry->types, property.get_interface());
    double value = 0.0;
    // Matches the kind of property the getter builds: a bounded real for ranged settings of a
    // non-HDR point, a plain value in the other cases.
    if (entry->ranged && !m_is_hdr)
    {
        value = property.get_real();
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
        // This check applies to the point's own name only; StoredValue goes straight to the
        // setter.
        if (own_name)
            PointHelpers::check_own_value_settable(*this, property);
        if (own_name || name == L"StoredValue")
        {
            // The property carries interface units, as the getter shows them, so the number goes
            // to set_ui_value and not to set_real_value.
            if (m_is_hdr)
                set_big_value(property.get_value());
            else
                set_ui_value(property.get_real());
            return;
        }
        if (set_remapper_property(property))
            return;
    }
    // Placed outside the branch above because RequiredInput must stay reachable on a required
    // point; otherwise the switch could not be turned off again.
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
