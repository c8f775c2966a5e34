/*
 * Holds the stateless steps that value controls share, each working from its arguments alone:
 * class information, the range error, the tests that decide how a value property is listed and
 * routed, and value items. The read and write functions agree on one layout, a named child item
 * with a single parameter called "value".
 */
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"

#include "PVNLib/Graph/Controls/ControlComponent.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

ClassInfo make_value_control_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category,
                                        uint32_t class_kind)
{
    return ClassInfo(class_name, display_name, category, class_kind, true, CLASS_TYPE_VALUE, CLASS_DOMAIN_NORMAL, 1, 1,
                     0, false);
}

void raise_out_of_range(double value, double minimum, double maximum, const ControlComponent& control)
{
    // The %ls format needs a wide character pointer, hence c_str on the name.
    throw Zelk::ArgumentError(format(L"Control value %g is out of control range [%g, %g] in control '%ls'.", value,
                                     minimum, maximum, control.get_name().c_str()));
}

bool lists_value_property(const ControlComponent& control, uint32_t interface_id)
{
    // The ordinary interface is tested as a bit, all interfaces by equality. A control with a
    // proxy point is thus skipped for an ordinary request but still listed when all are asked for.
    return (control.get_proxy_connection_point() == nullptr && (interface_id & PROPERTY_INTERFACE_ORDINARY) != 0) ||
           interface_id == PROPERTY_INTERFACE_ALL;
}

bool is_value_property(const Property& property, const wchar_t* value_name)
{
    return property.get_name() == value_name || property.get_name() == L"ControlValue";
}

bool routes_to_proxy(const ControlComponent& control, const Property& property)
{
    // With a proxy point set, interface 0x81 is routed and 0x01 is not.
    return control.get_proxy_connection_point() != nullptr && (property.get_interface() & 0x80) != 0;
}

double read_real_value(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value").get_real();
}

void write_real_value(DataItem& item, const wchar_t* name, double value)
{
    item.add_unique_item(name).add_parameter(TYPE_REAL, L"value").set_real(value);
}

bool read_bool_value(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value").get_boolean();
}

void write_bool_value(DataItem& item, const wchar_t* name, bool value)
{
    item.add_unique_item(name).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
}

} // namespace PVNLib
