#include "PVNLib/Graph/Controls/ValueControlComponent.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Utils.h"
#include "PVNLib/Graph/ClassInfo.h"

#include "Zelk_Core/Strings.h"

using Zelk::Strings::format;
using namespace PVNLib::Serialization;

namespace PVNLib
{

namespace
{

[[noreturn]] void raise_out_of_range(double value, double minimum, double maximum, const ControlComponent& control)
{
    throw Zelk::ArgumentError(format(L"Control value %g is out of control range [%g, %g] in control '%ls'.", value,
                                     minimum, maximum, control.get_name().c_str()));
}

double read_real_value(const DataItem& item, const wchar_t* name)
{
    return item.get_item(name).get_parameter(L"value").get_real();
}

void write_real_value(DataItem& item, const wchar_t* name, double value)
{
    item.add_unique_item(name).add_parameter(TYPE_REAL, L"value").set_real(value);
}

ClassInfo make_control_class_info(const wchar_t* class_name, const wchar_t* display_name, const wchar_t* category,
                                  uint32_t placement)
{
    return ClassInfo(class_name, display_name, category, placement, true, CLASS_TYPE_VALUE, CLASS_DOMAIN_NORMAL, 1, 1,
                     0, false);
}

} // namespace

struct SliderControlTraits
{
    using Value = double;
    static constexpr uint32_t CONTROL_TYPE = CONTROL_SLIDER;
    static constexpr const wchar_t* VALUE_NAME = L"Value";
    static double default_value() { return 0.3; }
    static double default_previous_value() { return 0.0; }
    static bool differs(double a, double b) { return Remapper::reals_differ(a, b); }
    static void check(const ControlComponent& control, double value)
    {
        double minimum = 0.0;
        double maximum = 0.0;
        control.get_real_range(minimum, maximum);
        if (minimum > value || value > maximum)
            raise_out_of_range(value, minimum, maximum, control);
    }
    static Property make_property(const ControlComponent& control, const std::wstring& name,
                                  const std::wstring& display_name, uint32_t id, double value)
    {
        Property property(const_cast<ControlComponent&>(control), name, display_name, PROPERTY_REAL, 1, id, false);
        property.set_real_range(0.0, 1.0);
        property.set_real(value);
        return property;
    }
    static double from_property(const Property& property) { return property.get_real(); }
    static double read(const DataItem& item) { return read_real_value(item, VALUE_NAME); }
    static void write(DataItem& item, double value) { write_real_value(item, VALUE_NAME, value); }
    static void create_schema(Schema& item)
    {
        Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    }
    static double from_proxy(const ConnectionPoint& point)
    {
        double minimum = 0.0;
        double maximum = 0.0;
        point.get_real_range(minimum, maximum);
        if (!(minimum == 0.0))
            throw Zelk::StateError(format(L"Invalid connection point min value = %g (must be 0.0)", minimum));
        if (!(maximum == 1.0))
            throw Zelk::StateError(format(L"Invalid connection point max value = %g (must be 1.0)", maximum));
        return point.get_real_value();
    }
    static bool to_proxy(ConnectionPoint& point, double value)
    {
        point.set_real_value(value);
        return true;
    }
};

struct AngleControlTraits
{
    using Value = double;
    static constexpr uint32_t CONTROL_TYPE = CONTROL_ANGLE;
    static constexpr const wchar_t* VALUE_NAME = L"Value";
    static double default_value() { return 30.0; }
    static double default_previous_value() { return 0.0; }
    static bool differs(double a, double b) { return Remapper::reals_differ(a, b); }
    static void check(const ControlComponent& control, double value)
    {
        if (value < 0.0 || value > 360.0)
            throw Zelk::ArgumentError(format(L"Control value %g is out of control range [0.0, 360.0] in control '%ls'.",
                                             value, control.get_name().c_str()));
    }
    static Property make_property(const ControlComponent& control, const std::wstring& name,
                                  const std::wstring& display_name, uint32_t id, double value)
    {
        Property property(const_cast<ControlComponent&>(control), name, display_name, PROPERTY_ANGLE, 1, id, false);
        property.set_real_range(0.0, 360.0);
        property.set_angle(value);
        return property;
    }
    static double from_property(const Property& property) { return property.get_angle(); }
    static double read(const DataItem& item) { return read_real_value(item, VALUE_NAME); }
    static void write(DataItem& item, double value) { write_real_value(item, VALUE_NAME, value); }
    static void create_schema(Schema& item)
    {
        Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    }
    static double from_proxy(const ConnectionPoint& point) { return point.get_real_value(); }
    static bool to_proxy(ConnectionPoint& point, double value)
    {
        point.set_real_value(value);
        return true;
    }
};

struct ValueControlTraits
{
    using Value = double;
    static constexpr uint32_t CONTROL_TYPE = CONTROL_VALUE;
    static constexpr const wchar_t* VALUE_NAME = L"Value";
    static double default_value() { return 0.3; }
    static double default_previous_value() { return 0.0; }
    static bool differs(double a, double b) { return Remapper::reals_differ(a, b); }
    static void check(const ControlComponent&, double) {}
    static Property make_property(const ControlComponent& control, const std::wstring& name,
                                  const std::wstring& display_name, uint32_t id, double value)
    {
        Property property(const_cast<ControlComponent&>(control), name, display_name, PROPERTY_VALUE, 1, id, false);
        property.set_value(value);
        return property;
    }
    static double from_property(const Property& property) { return property.get_value(); }
    static double read(const DataItem& item) { return read_real_value(item, VALUE_NAME); }
    static void write(DataItem& item, double value) { write_real_value(item, VALUE_NAME, value); }
    static void create_schema(Schema& item)
    {
        Utils::create_real_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    }
    static double from_proxy(const ConnectionPoint& point) { return point.get_big_value(); }
    static bool to_proxy(ConnectionPoint& point, double value)
    {
        point.set_big_value(value);
        return true;
    }
};

struct CheckboxControlTraits
{
    using Value = bool;
    static constexpr uint32_t CONTROL_TYPE = CONTROL_CHECKBOX;
    static constexpr const wchar_t* VALUE_NAME = L"Checked";
    static bool default_value() { return true; }
    static bool default_previous_value() { return false; }
    static bool differs(bool a, bool b) { return a != b; }
    static void check(const ControlComponent&, bool) {}
    static Property make_property(const ControlComponent& control, const std::wstring& name,
                                  const std::wstring& display_name, uint32_t id, bool value)
    {
        Property property(const_cast<ControlComponent&>(control), name, display_name, PROPERTY_BOOL, 1, id, false);
        property.set_bool(value);
        return property;
    }
    static bool from_property(const Property& property) { return property.get_bool(); }
    static bool read(const DataItem& item) { return item.get_item(VALUE_NAME).get_parameter(L"value").get_boolean(); }
    static void write(DataItem& item, bool value)
    {
        item.add_unique_item(VALUE_NAME).add_parameter(TYPE_BOOLEAN, L"value").set_boolean(value);
    }
    static void create_schema(Schema& item)
    {
        Utils::create_bool_value_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    }
    static bool from_proxy(const ConnectionPoint& point) { return point.get_bool_value(); }
    static bool to_proxy(ConnectionPoint& point, bool value)
    {
        point.set_bool_value(value);
        return true;
    }
};

struct ColorControlTraits
{
    using Value = RGBAColor;
    static constexpr uint32_t CONTROL_TYPE = CONTROL_COLOR;
    static constexpr const wchar_t* VALUE_NAME = L"Color";
    static RGBAColor default_value() { return {1.0, 0.0, 0.75, 1.0}; }
    static RGBAColor default_previous_value() { return {0.0, 0.0, 0.0, 1.0}; }
    static bool differs(const RGBAColor& a, const RGBAColor& b) { return !colors_identical(a, b); }
    static void check(const ControlComponent&, const RGBAColor&) {}
    static Property make_property(const ControlComponent& control, const std::wstring& name,
                                  const std::wstring& display_name, uint32_t id, const RGBAColor& value)
    {
        Property property(const_cast<ControlComponent&>(control), name, display_name, PROPERTY_COLOR, 1, id, false);
        property.set_color(value);
        return property;
    }
    static RGBAColor from_property(const Property& property) { return property.get_color(); }
    static RGBAColor read(const DataItem& item)
    {
        RGBAColor color;
        Utils::read_color(item.get_item(VALUE_NAME), color.r, color.g, color.b, color.a);
        return {Remapper::clamp_unit(color.r), Remapper::clamp_unit(color.g), Remapper::clamp_unit(color.b),
                Remapper::clamp_unit(color.a)};
    }
    static void write(DataItem& item, const RGBAColor& value)
    {
        Utils::write_color(item.add_unique_item(VALUE_NAME), value.r, value.g, value.b, value.a);
    }
    static void create_schema(Schema& item)
    {
        Utils::create_color_schema(item.add_item(VALUE_NAME, ITEM_REQUIRED_UNIQUE));
    }
    static RGBAColor from_proxy(const ConnectionPoint& point) { return point.get_color_value(); }
    // The colour control leaves proxied values to the base.
    static bool to_proxy(ConnectionPoint&, const RGBAColor&) { return false; }
};

// ---- Shared behaviour ----

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::set_typed_value(const Value& value)
{
    Traits::check(*this, value);
    if (!Traits::differs(value, m_value))
        return;
    this->store_previous(m_value);
    m_value = value;
    notify_value_changed(false);
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::get_properties(PropertiesList& properties, uint32_t interface_id) const
{
    ControlComponent::get_properties(properties, interface_id);
    if ((get_proxy_connection_point() == nullptr && (interface_id & PROPERTY_INTERFACE_ORDINARY) != 0) ||
        interface_id == PROPERTY_INTERFACE_ALL)
        properties.push_back(get_property(Traits::VALUE_NAME, get_property_interface_id(interface_id, 1)));
}

template <class Traits, class ValueType>
Property BasicValueControl<Traits, ValueType>::get_property(const std::wstring& name, uint32_t interface_id) const
{
    if (name == Traits::VALUE_NAME)
        return Traits::make_property(*this, name, name, interface_id, m_value);
    if (name == L"ControlValue")
        return Traits::make_property(*this, name, get_class_info().get_display_name(), interface_id, m_value);
    return ControlComponent::get_property(name, interface_id);
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::set_property(const Property& property)
{
    const bool value_name = property.get_name() == Traits::VALUE_NAME || property.get_name() == L"ControlValue";
    ConnectionPoint* proxy = get_proxy_connection_point();
    if (value_name && proxy == nullptr)
    {
        this->set_own_value(Traits::from_property(property));
        return;
    }
    if (value_name && (property.get_interface() & 0x80) != 0 &&
        Traits::to_proxy(*proxy, Traits::from_property(property)))
        return;
    ControlComponent::set_property(property);
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::on_proxy_changed()
{
    if (ConnectionPoint* proxy = get_proxy_connection_point())
        this->set_own_value(Traits::from_proxy(*proxy));
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::read_value(const DataItem& item)
{
    this->set_own_value(Traits::read(item));
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::write_value(DataItem& item) const
{
    Traits::write(item, m_value);
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::fetch(FetchItemHolder& holder)
{
    ControlComponent::fetch(holder);
    read_value(holder.get_item());
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::store(StoreItemHolder& holder) const
{
    ControlComponent::store(holder);
    write_value(holder.get_item());
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::fetch_preset(FetchItemHolder& holder)
{
    RenderableComponent::fetch_preset(holder);
    read_value(holder.get_item());
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::store_preset(StoreItemHolder& holder) const
{
    RenderableComponent::store_preset(holder);
    write_value(holder.get_item());
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::store_preset_value(StoreItemHolder& holder, const Property& value) const
{
    RenderableComponent::store_preset(holder);
    Traits::write(holder.get_item(), Traits::from_property(value));
}

template <class Traits, class ValueType>
Property BasicValueControl<Traits, ValueType>::read_preset_value(const DataItem& item) const
{
    return Traits::make_property(*this, L"ControlValue", get_class_info().get_display_name(),
                                 PROPERTY_INTERFACE_ORDINARY, Traits::read(item));
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::create_component_schema(Schema& item)
{
    ControlComponent::create_component_schema(item);
    Traits::create_schema(item);
    if constexpr (Traits::CONTROL_TYPE == CONTROL_COLOR)
        Utils::create_bool_value_schema(item.add_item(L"HDR", ITEM_UNIQUE));
}

template <class Traits, class ValueType>
void BasicValueControl<Traits, ValueType>::create_preset_schema(Schema& item)
{
    RenderableComponent::create_component_schema(item);
    Traits::create_schema(item);
}

// ---- The five classes ----

// Defines what PVNLIB_DECLARE_VALUE_CONTROL declares; the remapped getters convert the control's value as a
// value of kind `source`.
#define PVNLIB_DEFINE_VALUE_CONTROL(Class, class_name, display_name, category, placement, Type, Param, kind, source)  \
    Class::Class(ComponentManager* manager, const ComponentCreateParams& params) : BasicValueControl(manager, params) \
    {                                                                                                                 \
    }                                                                                                                 \
    Class::~Class()                                                                                                   \
    {                                                                                                                 \
        prepare_destruction();                                                                                        \
    }                                                                                                                 \
    const ClassInfo& Class::get_class_info_static()                                                                   \
    {                                                                                                                 \
        static const ClassInfo info = make_control_class_info(class_name, display_name, category, placement);         \
        return info;                                                                                                  \
    }                                                                                                                 \
    Type Class::get_##kind() const                                                                                    \
    {                                                                                                                 \
        return get_typed_value();                                                                                     \
    }                                                                                                                 \
    Type Class::get_previous_##kind() const                                                                           \
    {                                                                                                                 \
        return get_typed_previous_value();                                                                            \
    }                                                                                                                 \
    void Class::set_##kind(Param value)                                                                               \
    {                                                                                                                 \
        set_typed_value(value);                                                                                       \
    }                                                                                                                 \
    void Class::set_previous_##kind(Param value)                                                                      \
    {                                                                                                                 \
        set_typed_previous_value(value);                                                                              \
    }                                                                                                                 \
    PVNLIB_DEFINE_REMAPPED_GETTERS(Class, source, get_##kind())

PVNLIB_DEFINE_VALUE_CONTROL(SliderControlComponent, L"SliderControl", L"Slider Control", L"Controls", 10, double,
                            double, real, real)
PVNLIB_DEFINE_VALUE_CONTROL(AngleControlComponent, L"AngleControl", L"Angle Control", L"Controls", 10, double, double,
                            real, angle)
PVNLIB_DEFINE_VALUE_CONTROL(ValueControlComponent, L"ValueControl", L"Value Control", L"Controls", 10, double, double,
                            value, big_value)
PVNLIB_DEFINE_VALUE_CONTROL(CheckboxControlComponent, L"CheckboxControl", L"Checkbox Control", L"Controls", 10, bool,
                            bool, bool, bool)
PVNLIB_DEFINE_VALUE_CONTROL(ColorControlComponent, L"ColorControl", L"Color 2.009", L"Obsolete", 3, RGBAColor,
                            const RGBAColor&, color, color)

void SliderControlComponent::get_real_range(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 1.0;
}

void SliderControlComponent::get_previous_real_range(double& minimum, double& maximum) const
{
    minimum = 0.0;
    maximum = 1.0;
}

template class BasicValueControl<SliderControlTraits, double>;
template class BasicValueControl<AngleControlTraits, double>;
template class BasicValueControl<ValueControlTraits, double>;
template class BasicValueControl<CheckboxControlTraits, bool>;
template class BasicValueControl<ColorControlTraits, RGBAColor>;

} // namespace PVNLib
