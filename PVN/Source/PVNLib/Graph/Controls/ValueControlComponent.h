// The value controls: slider, angle, value, check box and the obsolete colour control. Each holds one value and
// the value before its latest change, stores them in filters and presets and drives its connection points.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"

namespace PVNLib
{

// Shared behaviour of one value control class; Traits give the value type, its names and its checks.
template <class Traits, class ValueType>
class BasicValueControl : public ControlComponent
{
public:
    using Value = ValueType;

    BasicValueControl(ComponentManager* manager, const ComponentCreateParams& params)
        : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
    {
    }

    uint32_t get_control_type() const override { return Traits::CONTROL_TYPE; }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    void on_proxy_changed() override;

    const Value& get_typed_value() const { return m_value; }
    const Value& get_typed_previous_value() const { return m_previous_value; }
    // Checks the range, then stores the previous value and the new one and notifies the driven points.
    void set_typed_value(const Value& value);
    void set_typed_previous_value(const Value& value) { m_previous_value = value; }

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

protected:
    // The class's own virtual setters of the previous and the current value.
    virtual void store_previous(const Value& value) = 0;
    virtual void set_own_value(const Value& value) = 0;
    void read_value(const Serialization::DataItem& item);
    void write_value(Serialization::DataItem& item) const;

private:
    Value m_value = Traits::default_value();
    Value m_previous_value = Traits::default_previous_value();
};

struct SliderControlTraits;
struct AngleControlTraits;
struct ValueControlTraits;
struct CheckboxControlTraits;
struct ColorControlTraits;

// The members every value control class declares: constructor, destructor and class information; its own
// accessors get_<kind>, get_previous_<kind>, set_<kind> and set_previous_<kind> of values of type Type (taken
// as Param); the remapped getters; and the routing of the shared setters to its own. Ends in a public section.
#define PVNLIB_DECLARE_VALUE_CONTROL(Class, Type, Param, kind)             \
public:                                                                    \
    Class(ComponentManager* manager, const ComponentCreateParams& params); \
    ~Class() override;                                                     \
    const ClassInfo& get_class_info() const override                       \
    {                                                                      \
        return get_class_info_static();                                    \
    }                                                                      \
    static const ClassInfo& get_class_info_static();                       \
                                                                           \
    Type get_##kind() const override;                                      \
    Type get_previous_##kind() const override;                             \
    void set_##kind(Param value) override;                                 \
    virtual void set_previous_##kind(Param value);                         \
    PVNLIB_DECLARE_REMAPPED_GETTERS                                        \
                                                                           \
protected:                                                                 \
    void store_previous(const Value& value) override                       \
    {                                                                      \
        set_previous_##kind(value);                                        \
    }                                                                      \
    void set_own_value(const Value& value) override                        \
    {                                                                      \
        set_##kind(value);                                                 \
    }                                                                      \
                                                                           \
public:

class SliderControlComponent : public BasicValueControl<SliderControlTraits, double>
{
    PVNLIB_DECLARE_VALUE_CONTROL(SliderControlComponent, double, double, real)
    void get_real_range(double& minimum, double& maximum) const override;
    void get_previous_real_range(double& minimum, double& maximum) const override;
};

class AngleControlComponent : public BasicValueControl<AngleControlTraits, double>
{
    PVNLIB_DECLARE_VALUE_CONTROL(AngleControlComponent, double, double, real)
};

class ValueControlComponent : public BasicValueControl<ValueControlTraits, double>
{
    PVNLIB_DECLARE_VALUE_CONTROL(ValueControlComponent, double, double, value)
};

class CheckboxControlComponent : public BasicValueControl<CheckboxControlTraits, bool>
{
    PVNLIB_DECLARE_VALUE_CONTROL(CheckboxControlComponent, bool, bool, bool)
};

// Obsolete generation kept so that old filters load.
class ColorControlComponent : public BasicValueControl<ColorControlTraits, RGBAColor>
{
    PVNLIB_DECLARE_VALUE_CONTROL(ColorControlComponent, RGBAColor, const RGBAColor&, color)
};

} // namespace PVNLib
