// The control holding an angle in degrees, from 0 to 360; drives the points connected to it with that angle.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"

namespace PVNLib
{

class AngleControlComponent : public ControlComponent
{
public:
    AngleControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~AngleControlComponent() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static();

    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    // A preset entry of this control needs no adjusting when the manager checks a preset.
    void on_control_listed(Serialization::DataItem& entry) override {}
    uint32_t get_control_type() const override { return CONTROL_ANGLE; }
    double get_real() const override { return m_value; }
    double get_previous_real() const override { return m_previous_value; }
    PVNLIB_DECLARE_REMAPPED_GETTERS
    // Refuses an angle outside [0, 360]; an equal value changes nothing.
    void set_real(double value) override;
    void on_proxy_changed() override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    virtual void set_previous_real(double value);

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    Property make_value_property(const std::wstring& name, const std::wstring& display_name, uint32_t interface_id,
                                 double value) const;

    double m_value = 30.0;
    double m_previous_value = 0.0;
};

} // namespace PVNLib
