// The obsolete colour control, kept so that old filters load; drives the points connected to it with its colour.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/Controls/ValueControlHelpers.h"

namespace PVNLib
{

class ColorControlComponent : public ControlComponent
{
public:
    ColorControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~ColorControlComponent() override;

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
    bool is_hdr_mode() const override { return false; }
    bool is_alpha_enabled() const override { return false; }
    uint32_t get_control_type() const override { return CONTROL_COLOR; }
    RGBAColor get_color() const override { return m_color; }
    RGBAColor get_previous_color() const override { return m_previous_color; }
    PVNLIB_DECLARE_REMAPPED_GETTERS
    // Accepts any colour; one equal byte for byte to the current colour changes nothing.
    void set_color(const RGBAColor& value) override;
    void on_proxy_changed() override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    virtual void set_previous_color(const RGBAColor& value);

    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    Property make_value_property(const std::wstring& name, const std::wstring& display_name, uint32_t interface_id,
                                 const RGBAColor& value) const;

    RGBAColor m_color{1.0, 0.0, 0.75, 1.0};
    RGBAColor m_previous_color{0.0, 0.0, 0.0, 1.0};
};

} // namespace PVNLib
