/*
 * Resolves a colour input from one of three sources: its own constant, a connected control whose
 * value goes through the remapper, or a map, which has no single colour and is reached through
 * get_map. For a control, get_color_value hands the point itself over, and the convert functions
 * here turn a source value into a colour with the remapper settings. One table of remapper
 * properties drives listing, reading, writing and storing those settings. The required and HDR
 * flags are shared by nearly all paths: required shuts off the constant and the remapper, HDR
 * selects value limits and visible settings. Changes end in a notification.
 */
#include "PVNLib/Graph/ConnectionPoints/ColorConnectionPoint.h"

#include "PVNLib/Core/Utils.h"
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

// One remapper property of the colour point: the control types that use it, its display name and value type
// (0 for a colour that follows the point's HDR flag), the HDR flags that show it, the item that keeps it in
// files and the field it shows.
struct ColorRemapperProperty
{
    // Key for lookups by property name. It differs from the item name used in files, as with
    // RemapperHueOffset, which is stored as "Offset", so renaming one does not rename the other.
    const wchar_t* name;
    // Passed to the access checks for both reading and writing, so a setting is tied to the kinds
    // of control that use it.
    std::vector<uint32_t> types;
    const wchar_t* display_name;
    uint32_t property_type;
    RemapperRange range;
    const wchar_t* item;
    // In each entry exactly one of color and real is set and the other is null. Code tests color
    // first and then uses real without a further test, so a new entry must keep to this.
    RGBAColor ColorRemapperSettings::*color;
    double ColorRemapperSettings::*real;
};

const std::vector<ColorRemapperProperty>& remapper_properties()
{
    using S = ColorRemapperSettings;
    // Built once, on the first call, and not changed afterwards. That keeps the entry pointers
    // given out by find_remapper_property valid, and avoids depending on the order in which static
    // objects of other source files are initialised.
    static const std::vector<ColorRemapperProperty> properties{
        {L"RemapperMinimum",
         {CONTROL_INT_SLIDER, CONTROL_SLIDER},
         L"Minimum",
         0,
         RemapperRange::ANY,
         L"Minimum",
         &S::m_minimum,
         nullptr},
        {L"RemapperMaximum",
         {CONTROL_INT_SLIDER, CONTROL_SLIDER},
         L"Maximum",
         0,
         RemapperRange::ANY,
         L"Maximum",
         &S::m_maximum,
         nullptr},
        {L"RemapperBaseColor",
         {CONTROL_ANGLE},
         L"Base Color",
         0,
         RemapperRange::ANY,
         L"BaseColor",
         &S::m_base_color,
         nullptr},
        {L"RemapperHueOffset",
         {CONTROL_ANGLE},
         L"Hue Offset",
         PROPERTY_ANGLE,
         RemapperRange::ANY,
         L"Offset",
         nullptr,
         &S::m_offset},
        {L"RemapperChecked", {CONTROL_CHECKBOX}, L"Checked", 0, RemapperRange::ANY, L"Checked", &S::m_checked, nullptr},
        {L"RemapperUnchecked",
         {CONTROL_CHECKBOX},
         L"Unchecked",
         0,
         RemapperRange::ANY,
         L"Unchecked",
         &S::m_unchecked,
         nullptr},
        {L"RemapperColorAt0",
         {CONTROL_VALUE},
         L"Color at 0",
         PROPERTY_HDR_COLOR,
         RemapperRange::HDR_ONLY,
         L"ColorAt0",
         &S::m_color_at0,
         nullptr},
        {L"RemapperColorAt1",
         {CONTROL_VALUE},
         L"Color at 1",
         PROPERTY_HDR_COLOR,
         RemapperRange::HDR_ONLY,
         L"ColorAt1",
         &S::m_color_at1,
         nullptr},
        {L"RemapperSourceMinimum",
         {CONTROL_VALUE},
         L"Source Minimum",
         PROPERTY_VALUE,
         RemapperRange::LDR_ONLY,
         L"SourceMinimum",
         nullptr,
         &S::m_source_minimum},
        {L"RemapperSourceMaximum",
         {CONTROL_VALUE},
         L"Source Maximum",
         PROPERTY_VALUE,
         RemapperRange::LDR_ONLY,
         L"SourceMaximum",
         nullptr,
         &S::m_source_maximum},
        {L"RemapperTargetMinimum",
         {CONTROL_VALUE},
         L"Target Minimum",
         PROPERTY_COLOR,
         RemapperRange::LDR_ONLY,
         L"TargetMinimum",
         &S::m_target_minimum,
         nullptr},
        {L"RemapperTargetMaximum",
         {CONTROL_VALUE},
         L"Target Maximum",
         PROPERTY_COLOR,
         RemapperRange::LDR_ONLY,
         L"TargetMaximum",
         &S::m_target_maximum,
         nullptr},
    };
    return properties;
}

// Gives null when no entry has this name. Callers use that to tell remapper properties from the
// point's other properties.
const ColorRemapperProperty* find_remapper_property(const std::wstring& name)
{
    return PointHelpers::find_named(remapper_properties(), name);
}

// Refuses a property that the point's HDR flag does not show.
void check_shown(const ColorRemapperProperty& entry, const std::wstring& name, bool hdr)
{
    // For example, RemapperColorAt0 raises this error on an LDR point, and RemapperSourceMinimum
    // raises the one below on an HDR point. Entries marked ANY pass both tests.
    if (entry.range == RemapperRange::HDR_ONLY && !hdr)
        throw Zelk::StateError(format(L"Property '%ls' is available for HDR connection points only.", name.c_str()));
    if (entry.range == RemapperRange::LDR_ONLY && hdr)
        throw Zelk::StateError(format(L"Property '%ls' is available for LDR connection points only.", name.c_str()));
}

// Mixes all four channels, alpha included, and does not limit t, so a t outside [0, 1]
// extrapolates. With a.r = 0.2, b.r = 0.8 and t = 0.25 the red result is 0.2 + 0.6 * 0.25 = 0.35.
RGBAColor lerp(const RGBAColor& a, const RGBAColor& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const wchar_t* COLOR_CHANNELS[] = {L"red", L"green", L"blue", L"alpha"};

// All four channels must be present and stored as reals. An item without alpha, or with an integer
// red, counts as no colour at all, which spares the caller a half-read value.
bool has_color_parameters(const DataItem& item)
{
    for (const wchar_t* channel : COLOR_CHANNELS)
        if (!item.has_parameter(channel) || item.get_parameter(channel).get_type() != TYPE_REAL)
            return false;
    return true;
}

void write_color(DataItem& item, const RGBAColor& color)
{
    Utils::write_color(item, color.r, color.g, color.b, color.a);
}

} // namespace

ColorConnectionPoint::ColorConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                           const std::wstring& caption, uint32_t type, uint32_t flags,
                                           uint32_t group_interface, RenderableComponent* owner)
    : TypedConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    // Opaque magenta is the constant until a default, a file or a setter replaces it.
    m_value = {1.0, 0.0, 1.0, 1.0};
    construct_connection_point(*this, [&] {
        // Both checks come before any state is derived from the flags, so a wrong type or flag
        // raises an error before a placeholder exists.
        check_construction_type(type, CONNECTION_POINT_COLOR);
        // The mask covers the four low bits. Flags 0x9, for instance, mean a required point (0x8)
        // whose placeholder is "TransparentWarning" (0x1).
        check_optional_flags(flags, 0xF);
        m_is_hdr = (flags & CONNECTION_POINT_HDR) != 0;
        m_is_required = (flags & CONNECTION_POINT_REQUIRED) != 0;
        // Done in this constructor's body and not in a base constructor, because a virtual call
        // made from a base constructor would not reach the get_placeholder_class override of this
        // class.
        if (m_is_required)
            create_placeholder();
    });
}

ColorConnectionPoint::~ColorConnectionPoint()
{
    // Must run here, while the object is still a ColorConnectionPoint. Once the base destructors
    // start, virtual calls no longer reach the overrides of this class.
    prepare_destruction();
}

const wchar_t* ColorConnectionPoint::get_placeholder_class() const
{
    // Reads the construction flags and no member set later, so the answer does not depend on how
    // far the constructor body has come.
    return (get_flags() & CONNECTION_POINT_TRANSPARENT_WARNING) != 0 ? L"TransparentWarning" : L"Warning";
}

void ColorConnectionPoint::set_required(bool required)
{
    switch_required(required);
}

void ColorConnectionPoint::set_hdr(bool hdr)
{
    // When switch_hdr returns false, neither the colours are clamped nor a notification is sent.
    if (!switch_hdr(hdr))
        return;
    if (!hdr)
    {
        // Leaving HDR loses information: a red of 2.5 becomes 1.0, and a later return to HDR does
        // not bring 2.5 back. Alpha is limited in the same way.
        m_value = {Remapper::clamp_unit(m_value.r), Remapper::clamp_unit(m_value.g), Remapper::clamp_unit(m_value.b),
                   Remapper::clamp_unit(m_value.a)};
        m_remapper.clamp_colors();
    }
    // Comes after the clamping, so whoever reads the colour in response gets the limited value.
    notify_changed();
}

// ---- Value and map ----

RGBAColor ColorConnectionPoint::get_color_value() const
{
    // The order of the cases matters. A required point has no constant, so it fails first; then a
    // control gets its chance, then a map connection raises an error, and the constant is left for
    // a point with nothing connected.
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot get color value for required connection point %ls.", describe().c_str()));
    if (is_controlled())
    {
        const ControlComponent& control = get_source_control_component();
        // A control with a samplable source has no single value to remap. It skips this return and
        // goes on to the connection test below.
        if (!control.has_samplable_source())
            return control.get_remapped_color(*this);
    }
    // A mapped colour varies over the map, so returning m_value here would hand out a constant
    // that is not in use.
    if (is_connected())
        PointHelpers::raise_mapped_value(*this, L"color");
    return m_value;
}

Map* ColorConnectionPoint::get_map() const
{
    return PointHelpers::get_fed_map(*this, m_is_required, m_warning_component);
}

// Common path for constants coming from files, defaults, controls and properties. It refuses a
// required point and a connected one before anything is stored, so callers that may meet a
// required point, such as fetch, have to test for it themselves.
void ColorConnectionPoint::set_color_value(const RGBAColor& value)
{
    if (m_is_required)
        throw Zelk::RuntimeError(
            format(L"Cannot set color value for required connection point %ls.", describe().c_str()));
    PointHelpers::check_unconnected(*this, L"value");
    keep_constant(value, colors_identical);
}

// The point passes checked as true where values must keep to the LDR limits, and false where HDR
// values are allowed.
void ColorConnectionPoint::read_color_item(const DataItem& item, RGBAColor& color, bool checked) const
{
    if (checked)
        Utils::read_color_checked(item, color.r, color.g, color.b, color.a);
    else
        Utils::read_color(item, color.r, color.g, color.b, color.a);
}

void ColorConnectionPoint::apply_default_color_value(const DataItem* defaults, const RGBAColor& fallback)
{
    // The order of the tests is needed: the null test guards the lookup, and has_item guards
    // get_item. If one channel is missing or has the wrong type, the whole fallback colour is
    // used, with no mix of stored and fallback channels.
    if (defaults != nullptr && defaults->has_item(get_name()) && has_color_parameters(defaults->get_item(get_name())))
    {
        RGBAColor color;
        read_color_item(defaults->get_item(get_name()), color, !m_is_hdr);
        set_color_value(color);
        return;
    }
    // The fallback takes the same route as a stored default, so on a required point this function
    // raises an error whichever colour is chosen.
    set_color_value(fallback);
}

void ColorConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    // Copies the control's colour into the constant and needs the same conditions as any other
    // set, which is why can_take_control_value answers false for a required point.
    set_color_value(control.get_color());
}

// ---- Files ----

void ColorConnectionPoint::fetch(const DataItem& item)
{
    // Returns quietly, since set_color_value would raise an error on a required point and stop the
    // loading of a file.
    if (m_is_required)
        return;
    RGBAColor color;
    read_color_item(item, color, !m_is_hdr);
    set_color_value(color);
}

void ColorConnectionPoint::store_value(DataItem& item) const
{
    // Writes the stored constant and not the current colour. A point driven by a slider therefore
    // keeps its own constant in the file and not the remapped result.
    if (!m_is_required)
        write_color(item, m_value);
}

void ColorConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (m_is_required || !PointHelpers::has_remapper_settings(*this))
        return;
    // An item that is absent leaves its setting as it was, so an incomplete file changes just the
    // settings it holds.
    PointHelpers::visit_remapper_items(*this, remapper_properties(), m_is_hdr, [&](const ColorRemapperProperty& entry) {
        if (entry.color != nullptr)
        {
            // A colour that follows the HDR flag keeps to [0, 1] on an LDR point.
            if (item.has_item(entry.item))
                read_color_item(item.get_item(entry.item), m_remapper.*entry.color,
                                entry.property_type == 0 && !m_is_hdr);
        }
        else if (const DataParameter* parameter = PointHelpers::find_value_item(item, entry.item))
        {
            m_remapper.*entry.real = parameter->get_real();
        }
    });
    // Sent once after all settings are read, so a receiver does not see a half-loaded remapper.
    // Unlike the property setters, this does not compare colours first.
    notify_changed();
}

void ColorConnectionPoint::store_remapper(DataItem& item) const
{
    if (m_is_required || !PointHelpers::has_remapper_settings(*this))
        return;
    // Walks the same table with the same HDR flag as fetch_remapper, so the item names and the
    // choice of colour or real agree on both sides.
    PointHelpers::visit_remapper_items(*this, remapper_properties(), m_is_hdr, [&](const ColorRemapperProperty& entry) {
        if (entry.color != nullptr)
            write_color(item.add_unique_item(entry.item), m_remapper.*entry.color);
        else
            PointHelpers::add_value_item(item, entry.item, TYPE_REAL).set_real(m_remapper.*entry.real);
    });
}

// ---- Connection ----

int32_t ColorConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    // Just the last result depends on the point: a required one asks for a samplable source,
    // because it has no constant or remapper to use a plain value with.
    return PointHelpers::class_connection_result(info, CONNECTION_ALLOWED, CONNECTION_INCOMPATIBLE,
                                                 m_is_required ? CONNECTION_NEEDS_SAMPLABLE : CONNECTION_ALLOWED);
}

void ColorConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    // A map may still report a change to a required point. Other controls may not, as their value
    // would need a conversion that check_conversion refuses.
    if (m_is_required && control.get_class_info().get_class_type() != CLASS_TYPE_MAP)
        throw Zelk::RuntimeError(
            L"Connected control value change interface are available for non-required connection points only.");
    PointHelpers::notify_control_value_change(*this, control, force, PVNLIB_POINT_CONVERSIONS(color),
                                              PointHelpers::colors_differ, [](uint32_t) { return true; });
}

// ---- Remapping ----

void ColorConnectionPoint::check_conversion() const
{
    // Called first by each convert function below, so a required point fails before any remapper
    // setting is read.
    if (m_is_required)
        throw Zelk::RuntimeError(L"Conversions to color are available for non-required connection points only.");
}

RGBAColor ColorConnectionPoint::convert_bool_to_color(bool value) const
{
    check_conversion();
    // Needs no source range, so unlike the numeric conversions this one does not ask for a
    // connected control.
    const ColorRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

RGBAColor ColorConnectionPoint::convert_unsigned_to_color(uint32_t value) const
{
    check_conversion();
    // Has to precede the range lookup below, which takes its limits from the connected control.
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_unsigned_range(*this);
    const ColorRemapperSettings& remapper = get_remapper();
    // The value's place in the source range becomes the mixing weight. With a black minimum, a
    // white maximum and a fraction of 0.25, red, green and blue all come out as 0.25.
    return lerp(remapper.m_minimum, remapper.m_maximum, unsigned_fraction(value, minimum, maximum));
}

// Same mix as convert_unsigned_to_color, but the limits come from the caller and not from the
// connected control.
RGBAColor ColorConnectionPoint::convert_ranged_unsigned_to_color(uint32_t value, uint32_t minimum,
                                                                 uint32_t maximum) const
{
    check_conversion();
    if (!is_controlled())
        raise_not_controlled();
    const ColorRemapperSettings& remapper = get_remapper();
    return lerp(remapper.m_minimum, remapper.m_maximum, unsigned_fraction(value, minimum, maximum));
}

RGBAColor ColorConnectionPoint::convert_real_to_color(double value) const
{
    check_conversion();
    if (!is_controlled())
        raise_not_controlled();
    // Limits of the connected control, so the same value can give another colour when a control
    // with a different range is connected.
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    const ColorRemapperSettings& remapper = get_remapper();
    return lerp(remapper.m_minimum, remapper.m_maximum, range_fraction(value, minimum, maximum));
}

RGBAColor ColorConnectionPoint::convert_big_value_to_color(double value) const
{
    check_conversion();
    if (!is_controlled())
        raise_not_controlled();
    const ColorRemapperSettings& remapper = get_remapper();
    if (m_is_hdr)
    {
        const RGBAColor& at0 = remapper.m_color_at0;
        const RGBAColor& at1 = remapper.m_color_at1;
        // Alpha uses this limited weight while red, green and blue use the raw value, so colours
        // can leave the range between the two settings but opacity cannot. With red 1 at 0 and 3
        // at 1, a value of 2 gives 1 * (1 - 2) + 3 * 2 = 5, and alpha stays at that of the colour
        // at 1.
        const double c = Remapper::clamp_unit(value);
        return {at0.r * (1.0 - value) + at1.r * value, at0.g * (1.0 - value) + at1.g * value,
                at0.b * (1.0 - value) + at1.b * value, at0.a * (1.0 - c) + at1.a * c};
    }
    // The LDR path first places the value in the source range and then limits the weight, so the
    // result stays between the target colours. A value whose fraction is 1.5 gives the target
    // maximum.
    const double t = Remapper::clamp_unit(range_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum));
    return lerp(remapper.m_target_minimum, remapper.m_target_maximum, t);
}

// Turns the base colour's hue. The base supplies saturation, brightness and alpha; its own hue is
// computed but not used, because the source angle plus the offset replaces it.
RGBAColor ColorConnectionPoint::convert_angle_to_color(double value) const
{
    check_conversion();
    const ColorRemapperSettings& remapper = get_remapper();
    const RGBAColor& base = remapper.m_base_color;
    double hue = 0.0;
    double saturation = 0.0;
    double brightness = 0.0;
    Utils::rgb_to_hsb(base.r, base.g, base.b, hue, saturation, brightness);
    RGBAColor color;
    // The sum can pass a full turn, for example 350 + 20 = 370, so it is normalised before the
    // conversion.
    Utils::hsb_to_rgb(Utils::normalize_hue(value + remapper.m_offset), saturation, brightness, color.r, color.g,
                      color.b, color.a);
    // The conversion above also receives alpha as an argument, so the base colour's alpha has to
    // be put in after it.
    color.a = base.a;
    return color;
}

RGBAColor ColorConnectionPoint::convert_color_to_color(const RGBAColor& value) const
{
    check_conversion();
    // A colour source needs no remapper settings, so the value passes through as it is.
    return value;
}

std::wstring ColorConnectionPoint::get_remapper_target_name() const
{
    if (m_is_required)
        throw Zelk::StateError(L"Remappers are not supported by required connection points.");
    return m_is_hdr ? L"HDR Color" : L"Color";
}

ConnectionPoint::SensibleConnections ColorConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_COLOR_MAP, true}, {CONTROL_GRAYSCALE_MAP, false}};
    // Required points list just the two map kinds, in line with their need for a samplable source.
    if (!m_is_required)
    {
        for (uint32_t type : {CONTROL_ANGLE, CONTROL_CHECKBOX, CONTROL_COLOR, CONTROL_INT_SLIDER, CONTROL_SLIDER})
            connections[static_cast<int32_t>(type)] = false;
        // Narrower than the remapper table, which has CONTROL_VALUE settings for LDR points too.
        if (m_is_hdr)
            connections[CONTROL_VALUE] = false;
    }
    return connections;
}

// ---- Properties ----

Property ColorConnectionPoint::make_color_property(const std::wstring& name, const std::wstring& display_name,
                                                   uint32_t kind, uint32_t interface_id, bool read_only,
                                                   const RGBAColor& color) const
{
    // The property type follows the HDR flag at the time of the call, so a property fetched before
    // set_hdr can carry the earlier type.
    Property property = make_property(name, display_name, m_is_hdr ? PROPERTY_HDR_COLOR : PROPERTY_COLOR, kind,
                                      interface_id, read_only);
    property.set_color(color);
    return property;
}

void ColorConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    // The base class adds its properties first, and those of the remapper and the switches follow.
    ConnectionPoint::get_properties(properties, interface_mask);
    // The switches exist on group interface points only; ordinary points do not list them.
    PointHelpers::list_remapper_properties(*this, properties, interface_mask, remapper_properties(), m_is_hdr,
                                           !m_is_required, is_group_interface_point());
}

Property ColorConnectionPoint::get_remapper_property(const std::wstring& name, uint32_t interface_id) const
{
    // Dereferenced without a null test: callers must first make sure that the table holds the
    // name, as get_property does.
    const ColorRemapperProperty& entry = *find_remapper_property(name);
    check_remapper_property_get(name, entry.types, interface_id);
    check_shown(entry, name, m_is_hdr);
    if (entry.color != nullptr)
    {
        // Type 0 in the table resolves here. RemapperMinimum becomes an HDR colour on an HDR point
        // and a plain colour otherwise, while RemapperTargetMinimum keeps its fixed type.
        const uint32_t type =
            entry.property_type != 0 ? entry.property_type : (m_is_hdr ? PROPERTY_HDR_COLOR : PROPERTY_COLOR);
        Property property = make_property(name, entry.display_name, type, 1, interface_id, false);
        property.set_color(m_remapper.*entry.color);
        return property;
    }
    Property property = make_property(name, entry.display_name, entry.property_type, 1, interface_id, false);
    // Angles and plain values use different accessors of Property, and set_remapper_property makes
    // the same split when writing.
    if (entry.property_type == PROPERTY_ANGLE)
    {
        property.set_real_range(0.0, 360.0);
        property.set_angle(m_remapper.*entry.real);
    }
    else
    {
        property.set_value(m_remapper.*entry.real);
    }
    return property;
}

Property ColorConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == get_name())
    {
        PointHelpers::check_proxy_interface(*this, interface_id);
        // The point's own name shows what feeds it: a reference when connected, a marker when
        // required and unconnected, and the editable constant otherwise. Connection is tested
        // first, so a connected required point also gives a reference.
        if (is_connected())
            return PointHelpers::make_reference_property(*this, name, 2, interface_id,
                                                         ConnectionPoint::get_connected_component());
        if (m_is_required)
            return make_placeholder_marker(name, interface_id);
        Property property = make_color_property(name, get_display_name(), 2, interface_id, false, m_value);
        property.set_editor_hint(get_editor_style());
        return property;
    }
    if (!m_is_required)
    {
        // CurrentValue is read-only and goes through get_color_value, so it raises an error for a
        // map. StoredValue below shows the constant even while a control supplies the current
        // colour.
        if (name == L"CurrentValue")
            return make_color_property(name, name, 2, interface_id, true, get_color_value());
        if (name == L"StoredValue")
            return make_color_property(name, name, 2, interface_id, false, m_value);
        // This lookup is what allows get_remapper_property to skip its null test.
        if (find_remapper_property(name) != nullptr)
            return get_remapper_property(name, interface_id);
    }
    if (is_group_interface_point() && (name == L"RequiredInput" || name == L"HDRInput"))
        return PointHelpers::make_input_switch(*this, name, interface_id, m_is_required, m_is_hdr);
    return ConnectionPoint::get_property(name, interface_id);
}

// Notifies when the resulting colour moves, not whenever the setting does. With a checked checkbox
// connected, a new "Unchecked" colour is kept but leaves the current colour alone, so no
// notification follows.
void ColorConnectionPoint::set_remapper_color(RGBAColor ColorRemapperSettings::*field, const RGBAColor& color)
{
    check_remapper_available();
    // Read before the field is written, both for the comparison and because get_color_value can
    // raise an error. In that case the setting keeps its old value.
    const RGBAColor before = get_color_value();
    m_remapper.*field = color;
    if (PointHelpers::colors_differ(before, get_color_value()))
        notify_changed();
}

// Counterpart of set_remapper_color for the angle offset and the source limits, with the same
// order of steps.
void ColorConnectionPoint::set_remapper_real(double ColorRemapperSettings::*field, double value)
{
    check_remapper_available();
    const RGBAColor before = get_color_value();
    m_remapper.*field = value;
    if (PointHelpers::colors_differ(before, get_color_value()))
        notify_changed();
}

bool ColorConnectionPoint::set_remapper_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    const ColorRemapperProperty* entry = find_remapper_property(name);
    // False means just that the name is not a remapper property, and set_property then goes on
    // with its other names. A known name that is not allowed now raises an error in the checks
    // below.
    if (entry == nullptr)
        return false;
    check_remapper_property_set(name, entry->types, property.get_interface());
    check_shown(*entry, name, m_is_hdr);
    if (entry->color != nullptr)
        set_remapper_color(entry->color, property.get_color());
    else if (entry->property_type == PROPERTY_ANGLE)
        set_remapper_real(entry->real, property.get_angle());
    else
        set_remapper_real(entry->real, property.get_value());
    return true;
}

void ColorConnectionPoint::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    // A required point skips this whole block, so its own name, StoredValue and the remapper names
    // go on to the base class.
    if (!m_is_required)
    {
        if (name == get_name())
        {
            PointHelpers::check_own_value_settable(*this, property);
            set_color_value(property.get_color());
            return;
        }
        if (name == L"StoredValue")
        {
            set_color_value(property.get_color());
            return;
        }
        if (set_remapper_property(property))
            return;
    }
    // Stands outside the block above, because a required point must still accept the switch that
    // makes it optional again.
    if (is_group_interface_point() && name == L"RequiredInput")
    {
        set_required(property.get_bool());
        return;
    }
    if (is_group_interface_point() && name == L"HDRInput")
    {
        set_hdr(property.get_bool());
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
