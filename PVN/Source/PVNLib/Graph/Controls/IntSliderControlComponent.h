// The control holding a whole number from 1 up to an adjustable maximum; drives integer, curve and list points.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"

namespace PVNLib
{

class IntSliderControlComponent : public ControlComponent
{
public:
    IntSliderControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~IntSliderControlComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    // Lowers the "Value" of the control's entry in a preset being checked to the maximum.
    void on_control_listed(Serialization::DataItem& entry) override;
    // Clamps the range once the manager has loaded the filter.
    void complete_setup() override;

    uint32_t get_control_type() const override { return CONTROL_INT_SLIDER; }
    uint32_t get_unsigned() const override { return m_value; }
    uint32_t get_previous_unsigned() const override { return m_previous_value; }
    PVNLIB_DECLARE_REMAPPED_GETTERS
    void set_unsigned(uint32_t value) override;
    void get_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;
    void get_previous_unsigned_range(uint32_t& minimum, uint32_t& maximum) const override;
    void set_unsigned_range(uint32_t maximum) override;
    void set_previous_unsigned_range(uint32_t maximum) override;
    void on_proxy_changed() override;
    virtual void set_previous_unsigned(uint32_t value);

    bool is_clamp_range() const { return m_clamp_range; }
    // Lowers the maximum to the number of choices of the driven points.
    void clamp_range();

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    // Sets the maximum and lowers a value above it to the new maximum.
    void set_maximum_keeping_value_in_range(uint32_t maximum);

    uint32_t m_value = 3;
    uint32_t m_previous_value = 1;
    uint32_t m_range_max = 5;
    uint32_t m_previous_range_max = 7;
    bool m_clamp_range = true;
};

} // namespace PVNLib
