/*
 * Implements a slider for whole numbers from 1 to a movable maximum of at least 2. The value
 * changes only through set_unsigned(), which rejects numbers outside the range, so code that
 * changes both must set the range first. The previous value and previous maximum are recorded
 * along the way, with the maximum kept large enough for that value. With a proxy point, changes
 * from the full listing go to the point, and on_proxy_changed() takes over the point's value.
 * After loading, a slider outside a group may have its maximum lowered to suit the points it
 * drives.
 */
#include "PVNLib/Graph/Controls/IntSliderControlComponent.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ConnectionPoints/CurveConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/UnsignedConnectionPoint.h"
#include "PVNLib/Graph/ConnectionPoints/ListConnectionPoint.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

IntSliderControlComponent::IntSliderControlComponent(ComponentManager* manager, const ComponentCreateParams& params)
    : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
{
}

IntSliderControlComponent::~IntSliderControlComponent()
{
    prepare_destruction();
}

const ClassInfo& IntSliderControlComponent::get_class_info_static()
{
    static const ClassInfo info(L"IntSliderControl", L"IntSlider Control", L"Controls", 10, true, CLASS_TYPE_VALUE,
                                CLASS_DOMAIN_NORMAL, 1, 1, 0, false);
    return info;
}

void IntSliderControlComponent::set_unsigned(uint32_t value)
{
    // Rejects and does not clamp: with a maximum of 5, both 0 and 6 throw and leave the value as
    // it was.
    if (value == 0 || value > m_range_max)
        throw Zelk::ArgumentError(format(L"Control value %u is out of control range [1, %u] in control '%ls'.", value,
                                         m_range_max, get_name().c_str()));
    if (value == m_value)
        return;
    // Has to run before the assignment, while m_value still holds the old number.
    set_previous_unsigned(m_value);
    m_value = value;
    notify_value_changed(false);
}

void IntSliderControlComponent::set_previous_unsigned(uint32_t value)
{
    // Stored before the range is checked, because set_previous_unsigned_range() compares against
    // it. With a previous maximum of 7, a value of 9 gives a previous maximum of 9.
    m_previous_value = value;
    if (m_previous_range_max < value)
        set_previous_unsigned_range(value);
}

void IntSliderControlComponent::get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    minimum = 1;
    maximum = m_range_max;
}

void IntSliderControlComponent::get_previous_unsigned_range(uint32_t& minimum, uint32_t& maximum) const
{
    minimum = 1;
    maximum = m_previous_range_max;
}

// Leaves m_value alone, so the value can lie above a lowered maximum until the caller corrects it.
// Use set_maximum_keeping_value_in_range() where no new value follows.
void IntSliderControlComponent::set_unsigned_range(uint32_t maximum)
{
    set_previous_unsigned_range(m_range_max);
    // A maximum of 0 or 1 becomes 2, so there are always at least two positions.
    m_range_max = maximum > 2 ? maximum : 2;
}

void IntSliderControlComponent::set_previous_unsigned_range(uint32_t maximum)
{
    // The previous value must stay inside its range: with a previous value of 6, asking for 5
    // gives 6.
    m_previous_range_max = m_previous_value > maximum ? m_previous_value : maximum;
}

void IntSliderControlComponent::set_maximum_keeping_value_in_range(uint32_t maximum)
{
    set_unsigned_range(maximum);
    // Compares with the maximum actually taken, not the argument, which may have been raised to 2.
    // Going from value 5 of 5 to a maximum of 3 leaves value 3, previous value 5 and previous
    // maximum 5.
    if (m_value > m_range_max)
        set_unsigned(m_range_max);
}

PVNLIB_DEFINE_REMAPPED_GETTERS(IntSliderControlComponent, unsigned, get_unsigned())

void IntSliderControlComponent::on_proxy_changed()
{
    ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
        return;
    // Only an unsigned point can supply both the range and the value read below; another kind
    // raises a type error before anything changes.
    if (dynamic_cast<UnsignedConnectionPoint*>(proxy) == nullptr)
        Zelk::raise_type_cast_error(proxy, "PVNLib::UnsignedConnectionPoint");
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    proxy->get_unsigned_range(minimum, maximum);
    // The range only grows here, so that the point's value passes the check in set_unsigned().
    // With a maximum of 5, a point going up to 8 raises it to 8, while one going up to 3 leaves it
    // at 5.
    if (m_range_max < maximum)
        set_unsigned_range(maximum);
    set_unsigned(proxy->get_unsigned_value());
}

void IntSliderControlComponent::clamp_range()
{
    // A slider in a group must not be clamped; complete_setup() tests the group name beforehand so
    // that loading does not end in this exception.
    if (!get_group_name().empty())
        throw Zelk::RuntimeError(format(L"Cannot clamp range for group int slider '%ls'.", get_name().c_str()));
    // Starting from the present maximum means the loop can only lower it; with no suitable point
    // connected, nothing changes.
    uint32_t count = m_range_max;
    for (auto it = outgoing_connections_begin(); it != outgoing_connections_end(); ++it)
    {
        ConnectionPoint* point = *it;
        // Other kinds of points are passed over, so they have no influence on the maximum.
        if (dynamic_cast<UnsignedConnectionPoint*>(point) == nullptr &&
            dynamic_cast<CurveConnectionPoint*>(point) == nullptr &&
            dynamic_cast<ListConnectionPoint*>(point) == nullptr)
            continue;
        uint32_t minimum = 0;
        uint32_t maximum = 0;
        point->get_unsigned_range(minimum, maximum);
        // Counts both ends, so a range of 0 to 3 and one of 1 to 4 both give 4 choices. The
        // smallest count wins: points with 4 and 3 choices bring a maximum of 5 down to 3.
        const uint32_t choices = maximum - minimum + 1u;
        if (choices < count)
            count = choices;
    }
    // The value is lowered with the maximum, so that the filter saved afterwards loads again.
    if (count < m_range_max)
        set_maximum_keeping_value_in_range(count);
}

void IntSliderControlComponent::complete_setup()
{
    if (m_clamp_range && get_group_name().empty())
        clamp_range();
}

void IntSliderControlComponent::on_control_listed(DataItem& entry)
{
    if (!entry.has_item(L"Value"))
        throw Zelk::StateError(format(L"Value subitem not found in the preset entry for control component '%ls'(%ls).",
                                      get_name().c_str(), Zelk::describe_object(this).c_str()));
    // Changes the entry in place. With a maximum of 5, a stored 9 becomes 5, which fetch_preset()
    // can then pass to set_unsigned() without an exception.
    DataParameter& value = entry.get_item(L"Value").get_parameter(L"value");
    if (value.get_unsigned() > m_range_max)
        value.set_unsigned(m_range_max);
    ControlComponent::on_control_listed(entry);
}

// ---- Properties ----

void IntSliderControlComponent::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    // With a proxy linked, value and maximum are listed only when all interfaces are asked for,
    // since the point then holds the value.
    if ((get_proxy_connection_point() == nullptr && (interface_id & PROPERTY_INTERFACE_ORDINARY) != 0) ||
        interface_id == PROPERTY_INTERFACE_ALL)
    {
        const uint32_t id = get_property_interface_id(interface_id, 1);
        properties.push_back(get_property(L"Value", id));
        properties.push_back(get_property(L"MaxValue", id));
    }
}

Property IntSliderControlComponent::get_property(const std::wstring& name, uint32_t interface_id) const
{
    ControlComponent& self = const_cast<IntSliderControlComponent&>(*this);
    if (name == L"Value" || name == L"ControlValue")
    {
        // "ControlValue" carries the same number as "Value" but is shown under the display name of
        // the control class.
        Property property(self, name, name == L"Value" ? std::wstring(L"Value") : get_class_info().get_display_name(),
                          PROPERTY_UNSIGNED, 1, interface_id, false);
        property.set_unsigned_range(1, m_range_max);
        property.set_unsigned(m_value);
        return property;
    }
    if (name == L"MaxValue" || name == L"MaxValueRange")
    {
        Property property(self, name, L"Max Value", PROPERTY_UNSIGNED, 1, interface_id, false);
        // The lower bound of 2 matches the smallest maximum that set_unsigned_range() will take.
        property.set_unsigned_range(2, 65000);
        property.set_unsigned(m_range_max);
        property.set_attributes(name == L"MaxValue" ? 13 : 265);
        property.set_editor_hint(1);
        return property;
    }
    return ControlComponent::get_property(name, interface_id);
}

void IntSliderControlComponent::set_property(const Property& property)
{
    const std::wstring& name = property.get_name();
    ConnectionPoint* proxy = get_proxy_connection_point();
    if (proxy == nullptr)
    {
        if (name == L"Value" || name == L"ControlValue")
        {
            set_unsigned(property.get_unsigned());
            return;
        }
        if (name == L"MaxValue")
        {
            set_maximum_keeping_value_in_range(property.get_unsigned());
            return;
        }
        ControlComponent::set_property(property);
        return;
    }
    const bool listed_for_all = (property.get_interface() & 0x80) != 0;
    if (listed_for_all && (name == L"Value" || name == L"ControlValue"))
    {
        // m_value is not written here; on_proxy_changed() is where the control takes over the
        // point's number.
        proxy->set_unsigned_value(property.get_unsigned());
        return;
    }
    // "MaxValueRange" is accepted from any interface, while "MaxValue" needs the bit that marks
    // the full listing.
    if ((listed_for_all && name == L"MaxValue") || name == L"MaxValueRange")
    {
        // The value follows the lowered maximum here too, and the proxy point receives the maximum the control
        // actually took (never below 2), so its range is never singular.
        set_maximum_keeping_value_in_range(property.get_unsigned());
        proxy->set_unsigned_range(1, m_range_max);
        return;
    }
    ControlComponent::set_property(property);
}

// ---- Files ----

void IntSliderControlComponent::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    const DataItem& item = holder.get_item();
    // The maximum has to be loaded before the value: a stored 8 would be rejected while the
    // default maximum of 5 still applied.
    set_unsigned_range(item.get_item(L"RangeMax").get_parameter(L"value").get_unsigned());
    set_unsigned(item.get_item(L"Value").get_parameter(L"value").get_unsigned());
    // A missing item or parameter leaves the flag as it is, which is true for a new slider, so
    // complete_setup() will clamp it.
    if (item.has_item(L"ClampRange") && item.get_item(L"ClampRange").has_parameter(L"value"))
        m_clamp_range = item.get_item(L"ClampRange").get_parameter(L"value").get_boolean();
}

void IntSliderControlComponent::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    DataItem& item = holder.get_item();
    item.add_unique_item(L"RangeMax").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_range_max);
    item.add_unique_item(L"Value").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_value);
    // Writes false whatever m_clamp_range holds, so a slider loaded from this file keeps its
    // stored maximum. A grouped slider needs no entry, as complete_setup() skips it anyway.
    if (get_group_name().empty())
        item.add_unique_item(L"ClampRange").add_parameter(TYPE_BOOLEAN, L"value").set_boolean(false);
}

void IntSliderControlComponent::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    // Presets carry no maximum, so the number must fit the present range or set_unsigned() throws.
    set_unsigned(holder.get_item().get_item(L"Value").get_parameter(L"value").get_unsigned());
}

void IntSliderControlComponent::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    holder.get_item().add_unique_item(L"Value").add_parameter(TYPE_UNSIGNED, L"value").set_unsigned(m_value);
}

void IntSliderControlComponent::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    // Writes the given property's number and not m_value, so a preset can be built for a value the
    // slider does not currently have.
    RenderableComponent::store_preset(holder);
    holder.get_item()
        .add_unique_item(L"Value")
        .add_parameter(TYPE_UNSIGNED, L"value")
        .set_unsigned(value.get_unsigned());
}

Property IntSliderControlComponent::read_preset_value(const DataItem& item) const
{
    // The property takes its range from the slider's present maximum; only the number comes from
    // the preset item, and the slider is not changed.
    Property property = get_property(L"ControlValue", PROPERTY_INTERFACE_ORDINARY);
    property.set_unsigned(item.get_item(L"Value").get_parameter(L"value").get_unsigned());
    return property;
}

void IntSliderControlComponent::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    Utils::create_unsigned_value_schema(item.add_item(L"Value", ITEM_REQUIRED_UNIQUE));
    // Required because fetch() reads it without asking whether it is there, unlike "ClampRange".
    Utils::create_unsigned_value_schema(item.add_item(L"RangeMax", ITEM_REQUIRED_UNIQUE));
    // The flag may be written without its value; the slider then keeps clamping.
    item.add_item(L"ClampRange", ITEM_UNIQUE).add_parameter(L"value", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
}

void IntSliderControlComponent::create_preset_schema(Schema& item)
{
    // Built on the RenderableComponent schema, in line with the preset methods, which also go past
    // ControlComponent to that class.
    RenderableComponent::create_component_schema(item);
    Utils::create_unsigned_value_schema(item.add_item(L"Value", ITEM_REQUIRED_UNIQUE));
}

} // namespace PVNLib
