// The colour map control: a colour with optional alpha, an input image, or inside a group the map connected to
// the group's input.
#pragma once

#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/Controls/MapControlComponent.h"

namespace PVNLib
{

class ColorMapControlImageSource;
class ColorMapControlSampleSource;

class ColorMapControlComponent : public MapControlComponent, public virtual Zelk::Features::NonCopyable
{
public:
    ColorMapControlComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~ColorMapControlComponent() override;

    // Delete the image source, then the sample source, then release or dispose the control.
    void release() override;
    void dispose() override;
    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void on_group_changed() override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    void store_preset_value(StoreItemHolder& holder, const Property& value) const override;
    Property read_preset_value(const Serialization::DataItem& item) const override;
    bool is_alpha_enabled() const override { return m_value.is_alpha_enabled(); }
    uint32_t get_control_type() const override { return CONTROL_COLOR_MAP; }
    RGBAColor get_color() const override { return m_value.get_color(); }
    void on_proxy_changed() override;
    bool has_image_source() const override { return m_image_source != nullptr; }
    MapControlImageSource& get_image_source() const override;
    bool has_sample_source() const override { return m_sample_source != nullptr; }
    MapControlSampleSource& get_sample_source() const override;
    const MapControlImageSettings& get_image_settings() const override { return m_value.get_settings(); }
    void set_image_settings(const MapControlImageSettings& settings) override;

    const ColorMapControlValue& get_map_value() const { return m_value; }

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);
    static void create_defaults_schema(Serialization::Schema& item) {}

private:
    // Hands the value to the service components, then tells the driven points.
    void push_value();

    ColorMapControlValue m_value;
    // Service components held by the component manager under generated names; deleted through it.
    ColorMapControlImageSource* m_image_source = nullptr;
    ColorMapControlSampleSource* m_sample_source = nullptr;
};

} // namespace PVNLib
