// The value controls: slider, angle, value, check box and the obsolete colour control. Each holds one value and
// the value before its latest change, stores them in filters and presets and drives its connection points.
#pragma once

#include "PVNLib/ComponentInterfaceDescription.h"
#include "PVNLib/Controls/ControlComponent.h"
#include "PVNLib/Controls/ValueControlHelpers.h"

namespace PVNLib
{

// Shared behaviour of one value control class; Traits give the value type, its names and its checks.
template <class Traits, class ValueType>
class BasicValueControl : public ControlComponent
{
public:
    using Value = ValueType;

    // Hands on an empty interface description, as get_class_interface_description does. The hooks
    // store_previous and set_own_value are still pure virtual while this constructor runs, so they
    // must not be called from it.
    BasicValueControl(ComponentManager* manager, const ComponentCreateParams& params)
        : ControlComponent(manager, ComponentInterfaceDescription(), params, true)
    {
    }

    // The type is a constant of Traits, so it is fixed for each class. Code holding only a
    // ControlComponent switches on it to pick the matching getters, as control_values_differ does.
    uint32_t get_control_type() const override { return Traits::CONTROL_TYPE; }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    void on_proxy_changed() override;

    // Returns a reference to the member, so a holder sees later changes and must not outlive the
    // control. Copy the value first if it has to be compared across a set.
    const Value& get_typed_value() const { return m_value; }
    const Value& get_typed_previous_value() const { return m_previous_value; }
    // Checks the range, then stores the previous value and the new one and notifies the driven points.
    void set_typed_value(const Value& value);
    // A plain assignment: it neither checks the range nor notifies, and it leaves the current
    // value alone.
    void set_typed_previous_value(const Value& value) { m_previous_value = value; }

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    // Leaves the schema untouched, so these controls contribute no fields to it.
    static void create_defaults_schema(Serialization::Schema& item) {}

protected:
    // The class's own virtual setters of the previous and the current value.
    virtual void store_previous(const Value& value) = 0;
    // Together with store_previous this lets the shared code reach a setter whose name and type
    // differ per class. The derived classes forward to their public virtual setters, so an
    // override of those further down takes effect here too.
    virtual void set_own_value(const Value& value) = 0;
    void read_value(const Serialization::DataItem& item);
    void write_value(Serialization::DataItem& item) const;

private:
    // The two starting values come from separate functions of Traits, so the previous value of a
    // fresh control need not equal its current one.
    Value m_value = Traits::default_value();
    Value m_previous_value = Traits::default_previous_value();
};

// The traits are incomplete types here. That is why the value type is a template argument of its
// own: naming a member type of Traits in the class body would not compile when the classes below
// derive from it. Member bodies that use Traits are instantiated later, where the full definition
// must be visible.
struct SliderControlTraits;
struct AngleControlTraits;
struct ValueControlTraits;
struct CheckboxControlTraits;
struct ColorControlTraits;

// Slider, angle and value controls all hold a double, but their different Traits give them
// unrelated base classes, so a pointer to one base cannot be used for another.
class SliderControlComponent : public BasicValueControl<SliderControlTraits, double>
{
public:
    SliderControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~SliderControlComponent() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    double get_real() const override;
    double get_previous_real() const override;
    void set_real(double value) override;
    // Virtual, so that a derived class can replace it; store_previous below calls it and then
    // reaches the replacement.
    virtual void set_previous_real(double value);
    void get_real_range(double& minimum, double& maximum) const override;
    void get_previous_real_range(double& minimum, double& maximum) const override;
    PVNLIB_DECLARE_REMAPPED_GETTERS

protected:
    void store_previous(const Value& value) override { set_previous_real(value); }
    void set_own_value(const Value& value) override { set_real(value); }
};

// Uses the same get_real and set_real accessors as the slider. A caller must therefore look at the
// control type to know whether the number is an angle, as control_values_differ does when it picks
// a conversion.
class AngleControlComponent : public BasicValueControl<AngleControlTraits, double>
{
public:
    AngleControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~AngleControlComponent() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    double get_real() const override;
    double get_previous_real() const override;
    void set_real(double value) override;
    virtual void set_previous_real(double value);
    PVNLIB_DECLARE_REMAPPED_GETTERS

protected:
    void store_previous(const Value& value) override { set_previous_real(value); }
    void set_own_value(const Value& value) override { set_real(value); }
};

// Also a double, but reached through get_value and set_value, not through the real accessors that
// the slider and the angle control override.
class ValueControlComponent : public BasicValueControl<ValueControlTraits, double>
{
public:
    ValueControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~ValueControlComponent() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    double get_value() const override;
    double get_previous_value() const override;
    void set_value(double value) override;
    virtual void set_previous_value(double value);
    PVNLIB_DECLARE_REMAPPED_GETTERS

protected:
    void store_previous(const Value& value) override { set_previous_value(value); }
    void set_own_value(const Value& value) override { set_value(value); }
};

// Only the value type and the accessor names differ from the numeric controls; storing, loading
// and properties come from the shared base.
class CheckboxControlComponent : public BasicValueControl<CheckboxControlTraits, bool>
{
public:
    CheckboxControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~CheckboxControlComponent() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    bool get_bool() const override;
    bool get_previous_bool() const override;
    void set_bool(bool value) override;
    virtual void set_previous_bool(bool value);
    PVNLIB_DECLARE_REMAPPED_GETTERS

protected:
    void store_previous(const Value& value) override { set_previous_bool(value); }
    void set_own_value(const Value& value) override { set_bool(value); }
};

// Obsolete generation kept so that old filters load.
class ColorControlComponent : public BasicValueControl<ColorControlTraits, RGBAColor>
{
public:
    ColorControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~ColorControlComponent() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    RGBAColor get_color() const override;
    RGBAColor get_previous_color() const override;
    // Takes the colour by reference, whereas the getters return a copy, so a colour obtained from
    // them stays unchanged when the control is set again.
    void set_color(const RGBAColor& value) override;
    virtual void set_previous_color(const RGBAColor& value);
    PVNLIB_DECLARE_REMAPPED_GETTERS

protected:
    void store_previous(const Value& value) override { set_previous_color(value); }
    void set_own_value(const Value& value) override { set_color(value); }
};

} // namespace PVNLib
