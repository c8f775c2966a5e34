/*
 * Keeps a list of strings and a selected index into it, and turns whatever control drives the
 * point into such an index. The value comes from the stored constant while nothing is connected,
 * or from the control, limited to the list, while one drives the point. The convert_..._to_list
 * methods map each control kind to an index, using the control's range or the remapper settings,
 * which exist as a default set and an editable set. Files and properties read and write the same
 * constant and editable settings, and do so only where offers_strings() allows it. Strings have to
 * be added before a value or remapper settings are loaded, because indices are checked against the
 * list and each added string resets the settings.
 */
#include "PVNLib/Graph/ConnectionPoints/StringListConnectionPoint.h"

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ConnectionPoints/PointHelpers.h"

#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

// The value kind is only kept here; it later becomes the property kind of "CurrentValue" and
// "StoredValue".
StringListConnectionPoint::StringListConnectionPoint(ComponentManager* manager, const std::wstring& name,
                                                     const std::wstring& caption, uint32_t type, uint32_t flags,
                                                     uint32_t group_interface, RenderableComponent* owner,
                                                     uint32_t value_kind)
    : ConnectionPoint(manager, name, caption, type, flags, group_interface, owner), m_value_kind(value_kind)
{
}

// Splits the fraction range into count equal bands, one per string, and returns the band's
// zero-based index.
uint32_t StringListConnectionPoint::fraction_to_index(double t, uint32_t count)
{
    // Adding 0.5 before rounding yields a one-based band number. With 4 strings and a fraction of
    // 0.3 that is 1.2 + 0.5 = 1.7, rounded to 2, so index 1.
    const double k = Zelk::Math::round(count * Remapper::safe_fraction(t) + 0.5);
    // Testing k before the cast keeps a zero or negative k from wrapping in the unsigned
    // subtraction.
    const uint32_t index = k <= 0.0 ? 0u : static_cast<uint32_t>(k) - 1u;
    // At fraction 1.0 with 4 strings the sum is 4.5; should it round to 5, the index would be 4,
    // and this limit brings it back to 3.
    return index >= count ? count - 1u : index;
}

// ---- Strings ----

uint32_t StringListConnectionPoint::get_string_count() const
{
    check_list_use(ListUse::COUNT);
    return static_cast<uint32_t>(m_strings.size());
}

// Returns the index unchanged so that callers can check and use it in one expression. An empty
// list rejects every index.
uint32_t StringListConnectionPoint::check_string_index(uint32_t index) const
{
    check_list_use(ListUse::INDEX_CHECK);
    if (index >= m_strings.size())
        throw Zelk::ArgumentError(
            format(L"Strings index %u is out of range for connection point %ls.", index, describe().c_str()));
    return index;
}

// Unlike check_string_index, an index past the end is moved to the last string instead of raising
// an error: with 3 strings, 7 becomes 2. For an empty list the subtraction wraps and the result is
// 0xFFFFFFFF, the same number reset_remapper uses when there is no string to point to.
uint32_t StringListConnectionPoint::limit_index(uint32_t index) const
{
    const uint32_t count = get_string_count();
    return index >= count ? count - 1u : index;
}

const std::wstring& StringListConnectionPoint::get_string(uint32_t index) const
{
    check_list_use(ListUse::STRING);
    return m_strings[check_string_index(index)];
}

void StringListConnectionPoint::add_string(const std::wstring& text)
{
    m_strings.push_back(text);
    // The default indices depend on the number of strings, so they are recomputed after each
    // addition. This also discards edited remapper settings.
    reset_remapper();
}

// ---- Value ----

uint32_t StringListConnectionPoint::get_unsigned_value() const
{
    check_list_use(ListUse::VALUE_GET);
    // A control may deliver an index beyond the list, so its result is limited rather than
    // rejected.
    if (is_controlled())
        return limit_index(get_source_control_component().get_remapped_unsigned(*this));
    if (!is_connected())
        return m_value;
    // Reached when the source is connected but is not a control, so there is no single number to
    // return. The call does not return.
    PointHelpers::raise_mapped_value(*this, L"unsigned");
}

// Changes the stored constant, which is possible only while no source is connected.
void StringListConnectionPoint::set_unsigned_value(uint32_t value)
{
    check_list_use(ListUse::VALUE_SET);
    PointHelpers::check_unconnected(*this, L"value");
    // The index is checked before the comparison, so even setting the present value again fails if
    // the list does not contain it.
    check_string_index(value);
    if (value == m_value)
        return;
    m_value = value;
    notify_changed();
}

// A default that is absent or not of unsigned type gives way to the fallback. Either one goes
// through set_unsigned_value, so the strings must already be present and the point unconnected.
void StringListConnectionPoint::apply_default_unsigned_value(const DataItem* defaults, uint32_t fallback)
{
    const DataParameter* parameter = PointHelpers::find_default_value(defaults, get_name(), TYPE_UNSIGNED);
    set_unsigned_value(parameter != nullptr ? parameter->get_unsigned() : fallback);
}

// ---- Ranges ----

void StringListConnectionPoint::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    const uint32_t count = get_string_count();
    minimum = 0;
    maximum = count - 1u;
}

// Gives the span of list indices the driving IntSlider can reach. The lower end is reported as 0
// whatever the slider's own minimum is; the upper end is the slider's maximum made zero-based.
void StringListConnectionPoint::get_input_range(uint32_t& minimum, uint32_t& maximum) const
{
    const uint32_t high = PointHelpers::get_int_slider_range(*this).second;
    minimum = 0;
    maximum = convert_unsigned_to_list(high);
}

bool StringListConnectionPoint::needs_clamp_warning() const
{
    // get_input_range raises an error without an IntSlider, so this test has to come first.
    if (!PointHelpers::is_int_slider_controlled(*this))
        return false;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    get_input_range(minimum, maximum);
    // The maximum is a zero-based index, hence >= against the count. With 3 strings, a slider
    // reaching 5 gives 4 and warns, while one reaching 3 gives 2 and does not.
    return maximum >= get_string_count();
}

// ---- Files ----

void StringListConnectionPoint::fetch(const DataItem& item)
{
    // Loading goes through the checked setter, so the strings must be in place, no source may be
    // connected yet, and a changed value notifies.
    if (offers_strings())
        set_unsigned_value(item.get_parameter(L"value").get_unsigned());
}

void StringListConnectionPoint::store_value(DataItem& item) const
{
    // Writes the stored constant, not the value a connected control currently produces.
    if (offers_strings())
        item.add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_value);
}

// Reads the settings that belong to the driving control's type, so the control must be connected
// before this runs. Items absent from the file leave the present settings as they are.
void StringListConnectionPoint::fetch_remapper(const DataItem& item)
{
    if (!offers_strings() || !PointHelpers::has_remapper_settings(*this))
        return;
    const uint32_t type = get_source_control_component().get_control_type();
    if (type == CONTROL_VALUE)
    {
        // Each bound is read on its own: a file may hold either.
        if (const DataParameter* minimum = PointHelpers::find_value_item(item, L"SourceMinimum"))
            m_remapper.m_source_minimum = minimum->get_real();
        if (const DataParameter* maximum = PointHelpers::find_value_item(item, L"SourceMaximum"))
            m_remapper.m_source_maximum = maximum->get_real();
    }
    else if (type == CONTROL_CHECKBOX)
    {
        // Saved indices are checked against the current list, so an index from a longer list
        // raises an error instead of being stored.
        if (const DataParameter* checked = PointHelpers::find_value_item(item, L"Checked"))
            m_remapper.m_checked = check_string_index(checked->get_unsigned());
        if (const DataParameter* unchecked = PointHelpers::find_value_item(item, L"Unchecked"))
            m_remapper.m_unchecked = check_string_index(unchecked->get_unsigned());
    }
    else if (type < CONTROL_COLOR || type > CONTROL_INT_SLIDER)
    {
        PointHelpers::raise_unexpected_type(type, true);
    }
    // Sent even when no item was found, without comparing the value before and after.
    notify_changed();
}

// Mirrors fetch_remapper: the item names, parameter types and choice by control type must stay the
// same in both, or saved settings will not be read back.
void StringListConnectionPoint::store_remapper(DataItem& item) const
{
    if (!offers_strings() || !PointHelpers::has_remapper_settings(*this))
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

// ---- List remapping ----

void StringListConnectionPoint::reset_remapper()
{
    // The two defaults are the first and second string where they exist: two or more strings give
    // checked 0 and unchecked 1, one string gives 0 for both, and an empty list gives 0xFFFFFFFF
    // for both.
    check_list_use(ListUse::REMAPPER);
    const uint32_t count = get_string_count();
    m_default_remapper.m_checked = count >= 1 ? 0u : 0xFFFFFFFFu;
    m_default_remapper.m_unchecked = count >= 2 ? 1u : (count == 1 ? 0u : 0xFFFFFFFFu);
    // Copies the whole default set, so the source minimum and maximum return to their defaults as
    // well.
    m_remapper = m_default_remapper;
}

// The edited settings take effect only while remapping is used; otherwise they stay stored and the
// defaults apply.
const ListRemapperSettings& StringListConnectionPoint::get_remapper() const
{
    check_list_use(ListUse::REMAPPER);
    return is_remapping_used() ? m_remapper : m_default_remapper;
}

uint32_t StringListConnectionPoint::convert_bool_to_list(bool value) const
{
    check_list_use(ListUse::CONVERSION);
    const ListRemapperSettings& remapper = get_remapper();
    return value ? remapper.m_checked : remapper.m_unchecked;
}

// Incoming numbers count strings from 1, while list indices start at 0, so 1 selects the first
// string. An input of 0 wraps to 0xFFFFFFFF, which limit_index turns into the last index of a list
// that has strings.
uint32_t StringListConnectionPoint::convert_unsigned_to_list(uint32_t value) const
{
    check_list_use(ListUse::CONVERSION);
    return value - 1u;
}

// The control's range is ignored: the number picks a string directly and is not scaled, so 2 gives
// index 1 whatever the minimum and maximum are.
uint32_t StringListConnectionPoint::convert_ranged_unsigned_to_list(uint32_t value, uint32_t, uint32_t) const
{
    check_list_use(ListUse::CONVERSION);
    return value - 1u;
}

// Scales the value by the driving control's own range. In a range of 0 to 10 with 4 strings, 3
// gives the fraction 0.3 and index 1.
uint32_t StringListConnectionPoint::convert_real_to_list(double value) const
{
    check_list_use(ListUse::CONVERSION);
    // source_real_range requires a controlled point, so this check must precede it.
    if (!is_controlled())
        raise_not_controlled();
    const auto [minimum, maximum] = PointHelpers::source_real_range(*this);
    return fraction_to_index(PointHelpers::range_fraction(value, minimum, maximum), get_string_count());
}

// Here the range comes from the remapper settings rather than the control, so the result depends
// on whether remapping is used. Equal source bounds give the fraction 0.
uint32_t StringListConnectionPoint::convert_big_value_to_list(double value) const
{
    check_list_use(ListUse::CONVERSION);
    if (!is_controlled())
        raise_not_controlled();
    const ListRemapperSettings& remapper = get_remapper();
    return fraction_to_index(PointHelpers::range_fraction(value, remapper.m_source_minimum, remapper.m_source_maximum),
                             get_string_count());
}

uint32_t StringListConnectionPoint::convert_angle_to_list(double value) const
{
    check_list_use(ListUse::CONVERSION);
    if (!is_controlled())
        raise_not_controlled();
    // Treats a full turn of 360 degrees as the whole list: with 3 strings, 180 gives 0.5, then 1.5
    // + 0.5 = 2, so index 1.
    return fraction_to_index(value / 360.0, get_string_count());
}

uint32_t StringListConnectionPoint::convert_color_to_list(const RGBAColor& value) const
{
    check_list_use(ListUse::CONVERSION);
    if (!is_controlled())
        raise_not_controlled();
    // The level is the channel mean times alpha. White (1, 1, 1) at alpha 0.5 gives 0.5, which
    // selects index 1 of 3 strings.
    return fraction_to_index(PointHelpers::color_level(value), get_string_count());
}

// ---- Properties ----

std::vector<ListItem> StringListConnectionPoint::make_list_items() const
{
    std::vector<ListItem> items;
    for (const std::wstring& text : m_strings)
        items.emplace_back(text, text);
    return items;
}

Property StringListConnectionPoint::make_list_property(const std::wstring& name, const std::wstring& display_name,
                                                       uint32_t kind, uint32_t interface_id, bool read_only,
                                                       uint32_t index) const
{
    Property property = make_property(name, display_name, PROPERTY_STRING_LIST, kind, interface_id, read_only);
    property.set_list_items(make_list_items());
    // An index outside the list, such as the 0xFFFFFFFF default of an empty list, is not set on
    // the property.
    if (index < m_strings.size())
        property.set_list_index(index);
    return property;
}

// The point's own property shows the stored constant, even while a control supplies the effective
// value.
Property StringListConnectionPoint::make_own_list_property(const std::wstring& name, uint32_t kind,
                                                           uint32_t interface_id) const
{
    Property property = make_list_property(name, get_display_name(), kind, interface_id, false, m_value);
    property.set_editor_hint(get_editor_style());
    return property;
}

void StringListConnectionPoint::get_properties(PropertiesList& properties, uint32_t interface_mask) const
{
    ConnectionPoint::get_properties(properties, interface_mask);
    if (!offers_strings())
        return;
    // The full listing names all four remapper properties whatever drives the point; the ordinary
    // interface below shows only those that fit the driving control.
    if (interface_mask == PROPERTY_INTERFACE_ALL)
    {
        for (const wchar_t* name :
             {L"RemapperChecked", L"RemapperUnchecked", L"RemapperSourceMinimum", L"RemapperSourceMaximum"})
            properties.push_back(get_property(name, get_property_interface_id(255, 2)));
    }
    else if (interface_mask == PROPERTY_INTERFACE_ORDINARY && is_controlled())
    {
        const uint32_t id = get_property_interface_id(1, 1);
        // Comes before the remapping test, so the warning is listed whether or not remapping is
        // used.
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

Property StringListConnectionPoint::get_property(const std::wstring& name, uint32_t interface_id) const
{
    // Handled before the offers_strings() test, so the point's own name is answered even where no
    // strings are offered.
    if (name == get_name())
        return get_own_property(name, interface_id);
    if (!offers_strings())
        return ConnectionPoint::get_property(name, interface_id);
    // The effective value, shown read-only. Reading it raises an error when the connected source
    // is not a control.
    if (name == L"CurrentValue")
        return make_list_property(name, name, m_value_kind, interface_id, true, get_unsigned_value());
    if (name == L"StoredValue")
        return make_list_property(name, name, m_value_kind, interface_id, false, m_value);
    if (name == L"ClampWarning")
    {
        // The message counts from 1, so the slider's maximum and the string count are used as they
        // are, without conversion to indices.
        const uint32_t high = PointHelpers::source_unsigned_range(*this).second;
        return PointHelpers::make_clamp_warning(
            *this, name, interface_id,
            format(L"The incoming value range (1...%u) exceeds the maximum range of this input (1...%u). To fix "
                   L"this, lower the Max Value of the IntSlider connected to this input, and if it uses remapping, "
                   L"check the remapper settings as well. To see the incoming values, turn Use Remapping on.",
                   high, get_string_count()));
    }
    if (name == L"RemapperChecked" || name == L"RemapperUnchecked")
    {
        check_remapper_property_get(name, CONTROL_CHECKBOX, interface_id);
        const bool checked = name == L"RemapperChecked";
        // Shows the edited settings directly, not through get_remapper, which would return the
        // defaults while remapping is not used.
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

// Stores one index, chosen by member pointer, and notifies only if the point's effective value
// changed. The index is not checked here; set_property does that beforehand.
void StringListConnectionPoint::set_remapper_index(uint32_t ListRemapperSettings::*field, uint32_t index)
{
    check_list_use(ListUse::REMAPPER);
    // The value has to be read before the assignment, since it may depend on the field being
    // changed.
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = index;
    if (get_unsigned_value() != before)
        notify_changed();
}

// The counterpart of set_remapper_index for the source bounds. A new bound that still leads to the
// same string is stored without a notification.
void StringListConnectionPoint::set_remapper_real(double ListRemapperSettings::*field, double value)
{
    check_list_use(ListUse::REMAPPER);
    const uint32_t before = get_unsigned_value();
    m_remapper.*field = value;
    if (get_unsigned_value() != before)
        notify_changed();
}

void StringListConnectionPoint::set_property(const Property& property)
{
    if (!offers_strings())
    {
        ConnectionPoint::set_property(property);
        return;
    }
    const std::wstring& name = property.get_name();
    if (name == get_name())
    {
        // Checks the property's interface and that no control drives the point before the value
        // itself is examined.
        PointHelpers::check_own_value_settable(*this, property);
        set_unsigned_value(property.get_list_index());
        return;
    }
    if (name == L"StoredValue")
    {
        // Skips the own-value check, but set_unsigned_value still refuses a change while a source
        // is connected.
        set_unsigned_value(property.get_list_index());
        return;
    }
    if (name == L"RemapperChecked" || name == L"RemapperUnchecked")
    {
        check_remapper_property_set(name, CONTROL_CHECKBOX, property.get_interface());
        // Checked before storing, so an index outside the list leaves the settings untouched.
        const uint32_t index = check_string_index(property.get_list_index());
        set_remapper_index(
            name == L"RemapperChecked" ? &ListRemapperSettings::m_checked : &ListRemapperSettings::m_unchecked, index);
        return;
    }
    if (name == L"RemapperSourceMinimum" || name == L"RemapperSourceMaximum")
    {
        check_remapper_property_set(name, CONTROL_VALUE, property.get_interface());
        set_remapper_real(name == L"RemapperSourceMinimum" ? &ListRemapperSettings::m_source_minimum
                                                           : &ListRemapperSettings::m_source_maximum,
                          property.get_value());
        return;
    }
    // Names not handled above, "CurrentValue" and "ClampWarning" among them, are left to the base
    // class.
    ConnectionPoint::set_property(property);
}

} // namespace PVNLib
