/*
 * Implements a point that resolves to the index of one entry in a list of names. add_string fills
 * the list and rebuilds the remapper defaults, so entries have to exist before an index is set or
 * remapper settings are loaded. Reading goes through get_unsigned_value, which asks a controlling
 * component for a remapped index or else returns the stored one, while every write to the stored
 * index passes the checks in set_unsigned_value. The convert functions turn control values into
 * indices, using the remapper or the control's own range. The property and file functions expose
 * both the stored index and the remapper, and changes are announced through notify_changed.
 */
#include "PVNLib/ConnectionPoints/ListConnectionPoint.h"

#include "PVNLib/ClassInfo.h"
#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/ConnectionPoints/PointHelpers.h"
#include "PVNLib/Controls/IntSliderControlComponent.h"
#include "PVNLib/Map.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

// The fraction of a value in a range; a zero-width range gives 0.
double range_fraction(double value, double minimum, double maximum)
{
    // The exact comparison guards the division, which would otherwise give NaN or infinity. A
    // reversed range still works: 2.5 in a range from 10 to 0 gives -7.5 / -10 = 0.75.
    return maximum == minimum ? 0.0 : (value - minimum) / (maximum - minimum);
}

} // namespace

ListConnectionPoint::ListConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                         const std::wstring& caption, uint32_t type, uint32_t flags,
                                         uint32_t group_interface, RenderableComponent* owner)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner)
{
    // The point starts with no entries and with 0xFFFFFFFF as its stored index, so
    // set_unsigned_value throws for any index until add_string has been called.
    construct_connection_point(*this, [&] {
        check_construction_type(type, CONNECTION_POINT_LIST);
        check_optional_flags(flags, CONNECTION_POINT_SAMPLABLE);
        m_is_map = (flags & CONNECTION_POINT_SAMPLABLE) != 0;
    });
}

ListConnectionPoint::~ListConnectionPoint()
{
    // Called from this destructor's body because the strings and remappers still exist here and
    // virtual calls still reach this class; neither holds once the base destructor runs.
    prepare_destruction();
}

// Adding 0.5 before rounding gives the entries about equal shares of the range. With 4 entries, t
// = 0.3 gives 1.2 + 0.5 = 1.7, which rounds to 2 and becomes index 1.
uint32_t ListConnectionPoint::fraction_to_index(double t, uint32_t count)
{
    const double k = Zelk::Math::round(count * Remapper::safe_fraction(t) + 0.5);
    // At t = 0 the sum is 0.5, which rounds to 0; without this test the unsigned subtraction would
    // wrap instead of giving the first entry.
    const uint32_t index = k <= 0.0 ? 0u : static_cast<uint32_t>(k) - 1u;
    // Rounding can overshoot at the top: 3 entries and t = 1 give 3.5, rounded to 4, so index 3 is
    // brought back to 2. A count of 0 yields 0xFFFFFFFF, which callers must not use to look up a
    // string.
    return index >= count ? count - 1u : index;
}

// Quiet counterpart of check_string_index for indices computed from a control: one that is too
// large becomes the last entry instead of raising an error. With an empty list the result wraps to
// 0xFFFFFFFF.
uint32_t ListConnectionPoint::limit_index(uint32_t index) const
{
    const uint32_t count = get_string_count();
    return index >= count ? count - 1u : index;
}

// Used for indices that come from a caller, a property or a file. It returns the index unchanged
// so that it can be used inside an expression, and it rejects every index while the list is empty.
uint32_t ListConnectionPoint::check_string_index(uint32_t index) const
{
    if (index >= get_string_count())
        throw Zelk::ArgumentError(
            format(L"Strings index %u is out of range for connection point %ls.", index, describe().c_str()));
    return index;
}

// Switching remapping off leaves m_remapper untouched, so the customised settings take effect
// again when it is switched back on.
const ListRemapperSettings& ListConnectionPoint::get_remapper() const
{
    return is_remapping_used() ? m_remapper : m_default_remapper;
}

// Replaces the customised settings too, including the source range, because m_remapper is
// overwritten as a whole.
void ListConnectionPoint::reset_remapper()
{
    const uint32_t count = get_string_count();
    // Checked maps to the first entry and unchecked to the second. One entry serves both states,
    // and an empty list gets 0xFFFFFFFF for both, which check_string_index would refuse.
    m_default_remapper.m_checked = count >= 1 ? 0u : 0xFFFFFFFFu;
    m_default_remapper.m_unchecked = count >= 2 ? 1u : (count == 1 ? 0u : 0xFFFFFFFFu);
    m_remapper = m_default_remapper;
}

// ---- Value ----

uint32_t ListConnectionPoint::get_unsigned_value() const
{
    // A remapped index may lie beyond the list, so it is limited here rather than rejected: 8 with
    // 5 entries becomes 4.
    if (is_controlled())
        return limit_index(get_source_control_component().get_remapped_unsigned(*this));
    if (!is_connected())
        return m_value;
    // Reached when the point is connected to something other than a control. There is no single
    // index in that case, so callers have to use get_map instead.
    throw Zelk::RuntimeError(
        format(L"Cannot get unsigned value for mapped connection point %ls.", describe().c_str()));
}

// Throws instead of returning null, both for a plain list and for a map list without a connection,
// so callers should test the state first. get_samplable_component inherits this behaviour.
Map* ListConnectionPoint::get_map() const
{
    if (!m_is_map)
        throw Zelk::RuntimeError(
            format(L"Cannot get map value for non-samplable connection point %ls.", describe().c_str()));
    if (is_connected())
        return get_map_source();
    throw Zelk::RuntimeError(format(L"Cannot get map value for unconnected connection point %ls.", describe().c_str()));
}

SamplableComponent* ListConnectionPoint::get_samplable_component() const
{
    return get_map();
}

void ListConnectionPoint::set_unsigned_value(uint32_t value)
{
    // Any connection blocks writing, not just a control. As loading and defaults also end here,
    // they must run while the point is unconnected.
    if (is_connected())
        throw Zelk::StateError(format(L"Unable to set value for connected connection point %ls.", describe().c_str()));
    // The range check comes before the comparison, so an invalid index throws even when it equals
    // the stored one, as 0xFFFFFFFF does at the start.
    check_string_index(value);
    // Setting the same index again is not announced, which spares listeners needless updates.
    if (value == m_value)
        return;
    m_value = value;
    notify_changed();
}

// The fallback applies when the defaults are null, have no entry for this point or hold a value of
// another type. Either index is still checked against the list, so one that is out of range
// throws.
void ListConnectionPoint::apply_default_unsigned_value(const DataItem* defaults, uint32_t fallback)
{
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_UNSIGNED);
    set_unsigned_value(parameter != nullptr ? parameter->get_unsigned() : fallback);
}

void ListConnectionPoint::set_value_from_control(const ControlComponent& control)
{
    set_unsigned_value(control.get_unsigned());
}

const std::wstring& ListConnectionPoint::get_string(uint32_t index) const
{
    return m_strings[check_string_index(index)];
}

void ListConnectionPoint::add_string(const std::wstring& text)
{
    m_strings.push_back(text);
    // The defaults depend on the number of entries: the unchecked index moves from 0 to 1 when the
    // second string arrives. Since this discards customised settings as well, strings must be
    // added before fetch_remapper runs.
    reset_remapper();
}

// ---- Ranges ----

void ListConnectionPoint::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    // Both ends are inclusive and count from zero, so 5 entries give 0 to 4. On an empty list the
    // maximum wraps to 0xFFFFFFFF.
    minimum = 0;
    maximum = get_string_count() - 1u;
}

void ListConnectionPoint::get_input_range(uint32_t& minimum, uint32_t& maximum) const
{
    // is_controlled is tested first so that the source control is requested only when there is
    // one.
    if (!is_controlled() || dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) == nullptr)
        throw Zelk::RuntimeError(L"Cannot get input range for a connection point which is not controlled by IntSlider.");
    uint32_t low = 0;
    uint32_t high = 0;
    get_source_control_component().get_unsigned_range(low, high);
    minimum = 0;
    // Slider values count from 1, so a slider maximum of 8 gives index 7. The result is
    // deliberately left unlimited, because needs_clamp_warning compares it with the number of
    // entries.
    maximum = convert_unsigned_to_list(high);
}

bool ListConnectionPoint::needs_clamp_warning() const
{
    // Repeats the condition of get_input_range, which throws when it is not met. The two tests
    // must stay in step, or asking for a warning could raise an error.
    if (!is_controlled() || dynamic_cast<IntSliderControlComponent*>(&get_source_control_component()) == nullptr)
        return false;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_input_range(minimum, maximum);
    // With 5 entries, a slider reaching 8 gives 7 and a warning, while one reaching 5 gives 4 and
    // none.
    return maximum >= get_string_count();
}

// ---- Files ----

void ListConnectionPoint::fetch(const DataItem& item)
{
    // The loaded index goes through the usual checks, so the entries must already be in place and
    // a value beyond them throws.
    set_unsigned_value(item.get_parameter(L"value").get_unsigned());
}

void ListConnectionPoint::store(DataItem& item) const
{
    store_value(item);
    store_source(item);
}

void ListConnectionPoint::store_value(DataItem& item) const
{
    // Writes the point's own index, not the one supplied by a control, so saving a controlled
    // point keeps its stored choice.
    item.add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_value);
}

void ListConnectionPoint::fetch_remapper(const DataItem& item)
{
    // The connected control decides which settings are read, so the connection must be restored
    // before this call; otherwise the method returns without reading anything.
    if (!is_controlled() || !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type == CONTROL_VALUE)
    {
        // The maximum is looked up only if the minimum was found. Fields whose items are absent
        // keep their present values.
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
            // The index is checked before the assignment, so an invalid one throws without
            // reaching the field.
            m_remapper.m_checked = check_string_index(checked->get_unsigned());
            if (const DataParameter* unchecked = PointHelpers::find_value_item(item, L"Unchecked"))
                m_remapper.m_unchecked = check_string_index(unchecked->get_unsigned());
        }
    }
    else if (type < CONTROL_COLOR || type > CONTROL_INT_SLIDER)
    {
        PointHelpers::raise_unexpected_type(type, true);
    }
    notify_changed();
}

void ListConnectionPoint::store_remapper(DataItem& item) const
{
    if (!is_controlled() || !get_source_control_component().supports_remapping())
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type == CONTROL_VALUE)
    {
        // Saves m_remapper directly rather than through get_remapper, so customised settings are
        // kept even while remapping is off. The item names must match those in fetch_remapper.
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

int32_t ListConnectionPoint::check_class_connection(const ClassInfo& info) const
{
    // Maps depend on the kind of list, whereas a value class is accepted by both kinds. Curves are
    // refused even by a map list.
    switch (info.get_class_type())
    {
    case CLASS_TYPE_MAP:
        return m_is_map ? CONNECTION_ALLOWED : CONNECTION_INCOMPATIBLE;
    case CLASS_TYPE_CURVE:
        return CONNECTION_INCOMPATIBLE;
    case CLASS_TYPE_VALUE:
        return CONNECTION_ALLOWED;
    case CLASS_TYPE_NON_RENDERABLE:
        return CONNECTION_UNCONNECTABLE;
    default:
        throw Zelk::StateError(format(L"Unexpected class type %i.", static_cast<int>(info.get_class_type())));
    }
}

bool ListConnectionPoint::has_samplable_source() const
{
    return m_is_map && ConnectionPoint::has_samplable_source();
}

// A plain list answers false even while a control drives it, and a hidden map list does so
// whatever is connected.
bool ListConnectionPoint::has_connected_component() const
{
    return m_is_map && is_visible() && is_connected();
}

void ListConnectionPoint::connected_control_value_changed(const ControlComponent& control, bool force)
{
    ConnectionPoint::connected_control_value_changed(control, force);
    // A forced change is left entirely to the base class; no comparison or further notification
    // happens here.
    if (force)
        return;
    const std::optional<bool> differ = PointHelpers::control_values_differ(
        *this, control, PVNLIB_POINT_CONVERSIONS(list), [](uint32_t a, uint32_t b) { return a != b; });
    const uint32_t type = control.get_control_type();
    // An empty result means that the values could not be compared. A color or grayscale map then
    // counts as changed, while any other type stays silent.
    if (differ.has_value() ? *differ : (type == CONTROL_COLOR_MAP || type == CONTROL_GRAYSCALE_MAP))
        notify_changed();
}

// ---- Conversions to an index ----

uint32_t ListConnectionPoint::convert_bool_to_list(bool value) const
{
    // With the default settings and at least two entries, true gives index 0 and false gives index
    // 1.
    const ListRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

// Turns a value counted from 1 into an index counted from 0, so 3 becomes 2. The result is not
// checked against the list; get_unsigned_value applies the limit.
uint32_t ListConnectionPoint::convert_unsigned_to_list(uint32_t value) const
{
    return value - 1u;
}

// The range is ignored, because the value itself names the entry instead of being scaled across
// the list.
uint32_t ListConnectionPoint::convert_ranged_unsigned_to_list(uint32_t value, uint32_t, uint32_t) const
{
    return value - 1u;
}

uint32_t ListConnectionPoint::convert_real_to_list(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    double minimum = 0.0;
    double maximum = 0.0;
    // Scales by the control's own range, which is why a control is required. A value of 3 in 0 to
    // 10 with 4 entries gives the fraction 0.3 and index 1.
    get_source_control_component().get_real_range(minimum, maximum);
    return fraction_to_index(range_fraction(value, minimum, maximum), get_string_count());
}

uint32_t ListConnectionPoint::convert_big_value_to_list(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    const ListRemapperSettings& remapper = get_remapper();
    // Here the range comes from the remapper settings, not from the control. For a source range of
    // 100 to 200 and 4 entries, 160 gives 0.6, then 2.4 + 0.5 = 2.9, rounded to 3, so index 2.
    return fraction_to_index(range_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum),
                             get_string_count());
}

uint32_t ListConnectionPoint::convert_angle_to_list(double value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // Angles are in degrees and are limited, not wrapped: with 6 entries 90 gives index 1, while
    // 450 gives the last index, 5.
    return fraction_to_index(value / 360.0, get_string_count());
}

uint32_t ListConnectionPoint::convert_color_to_list(const RGBAColor& value) const
{
    if (!is_controlled())
        raise_not_controlled();
    // The mean of the channels scaled by alpha, so a fully transparent color selects the first
    // entry. Channels 1, 0.5 and 0 with alpha 0.8 give 0.4, which is index 1 of 4.
    return fraction_to_index((value.r + value.g + value.b) * value.a / 3.0, get_string_count());
}

ConnectionPoint::SensibleConnections ListConnectionPoint::get_sensible_connections() const
{
    SensibleConnections connections{{CONTROL_INT_SLIDER, true}, {CONTROL_CHECKBOX, false}};
    if (m_is_map)
    {
        connections[CONTROL_COLOR_MAP] = false;
        connections[CONTROL_GRAYSCALE_MAP] = false;
    }
    return connections;
}

// ---- Properties ----

std::vector<ListItem> ListConnectionPoint::make_list_items() const
{
    // The items keep the order of m_strings, so a list index in a property can be used directly as
    // an entry index.
    std::vector<ListItem> items;
    for (const std::wstring& text : m_strings)
        items.emplace_back(text, text);
    return items;
}

Property ListConnectionPoint::make_list_property(const std::wstring& name, const std::wstring& display_name,
                                                 uint32_t kind, uint32_t interface_id, bool read_only,
                                                 uint32_t index) const
{
    Property property = make_property(name, display_name, PROPERTY_STRING_LIST, kind, interface_id, read_only);
    property.set_list_items(make_list_items());
    // An index that matches no entry, such as the initial 0xFFFFFFFF, leaves the property without
    // a selection.
    if (index < get_string_count())
        property.set_list_index(index);
    return property;
}

void ListConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        for (const wchar_t* name :
             {L"RemapperChecked", L"RemapperUnchecked", L"RemapperSourceMinimum", L"RemapperSourceMaximum"})
            properties.push_back(get_property(name, get_property_interface_id(255, 2)));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled())
    {
        const uint32_t id = get_property_interface_id(1, 1);
        // Tested before the remapping check below, so the warning also appears while remapping is
        // off.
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

Property ListConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    const uint32_t value_kind = m_is_map ? 2 : 3;
    if (name == get_name())
    {
        if ((interface_id & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
            raise_proxy_not_supported();
        // A map list can be fed by a map or a control, so any connection counts; for a plain list
        // only a control does. The property then shows the source as a read-only reference instead
        // of an editable choice.
        const bool holds_component = m_is_map ? is_connected() : is_controlled();
        if (holds_component)
        {
            Property property =
                make_property(name, get_display_name(), PROPERTY_ITEM_REFERENCE, value_kind, interface_id, true);
            property.set_item_reference(get_connected_component());
            return property;
        }
        Property property = make_list_property(name, get_display_name(), value_kind, interface_id, false, m_value);
        property.set_editor_hint(get_editor_style());
        return property;
    }
    // Evaluates the point, so this property throws while a map is connected. StoredValue reads
    // m_value and has no such limit.
    if (name == L"CurrentValue")
        return make_list_property(name, name, 3, interface_id, true, get_unsigned_value());
    if (name == L"StoredValue")
        return make_list_property(name, name, 3, interface_id, false, m_value);
    if (name == L"ClampWarning")
    {
        uint32_t low = 0;
        uint32_t high = 0;
        // Needs a connected control, which get_properties makes sure of through
        // needs_clamp_warning before it asks for this property. The text shows the slider's
        // maximum as it is, since both ranges in the message start at 1.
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
        // Shows the customised settings, not those returned by get_remapper, so they can be seen
        // as set even when the defaults are in effect.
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

// Compares the resulting index before and after the change and notifies only if it differs.
// Changing the unchecked entry while the box is checked, for example, is stored silently. The
// caller must have checked the index, and the point must not be fed by a map, since
// get_unsigned_value would throw.
void ListConnectionPoint::set_remapper_field(uint32_t ListRemapperSettings::*field, uint32_t index)
{
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = index;
    if (get_unsigned_value() != before)
        notify_changed();
}

// A new range often selects the same entry: for value 3, source minimum 0 and 4 entries, lowering
// the maximum from 10 to 9 keeps index 1, so nothing is announced.
void ListConnectionPoint::set_remapper_field(double ListRemapperSettings::*field, double value)
{
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = value;
    if (get_unsigned_value() != before)
        notify_changed();
}

void ListConnectionPoint::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    if (name == get_name())
    {
        if ((property.get_interface() & PROPERTY_INTERFACE_PROXY) != 0 && !is_group_interface_point())
            raise_proxy_not_supported();
        // Gives a message naming the property when a control is in charge. Other connections are
        // refused later by set_unsigned_value.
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
        // Checked first because set_remapper_field stores whatever index it receives.
        const uint32_t index = check_string_index(property.get_list_index());
        set_remapper_field(name == L"RemapperChecked" ? &ListRemapperSettings::m_checked
                                                      : &ListRemapperSettings::m_unchecked,
                           index);
        return;
    }
    if (name == L"RemapperSourceMinimum" || name == L"RemapperSourceMaximum")
    {
        check_remapper_property_set(name, CONTROL_VALUE, property.get_interface());
        // The two limits are set one at a time and their order is not enforced; range_fraction
        // copes with equal and reversed limits.
        set_remapper_field(name == L"RemapperSourceMinimum" ? &ListRemapperSettings::m_source_minimum
                                                            : &ListRemapperSettings::m_source_maximum,
                           property.get_value());
        return;
    }
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
