// Base of the colour and greyscale map controls: a constant or an input image, or inside a group the map that
// feeds the group input the control stands behind. The control samples nothing itself; it hands out its image
// source or its sample source, service maps it owns.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"

namespace PVNLib
{

class MapControlImageSource;
class MapControlSampleSource;

class MapControlComponent : public ControlComponent, public virtual Zelk::Features::NonCopyable
{
public:
    ~MapControlComponent() override;

    // Delete the image and sample sources, then release or dispose the control.
    void release() override;
    void dispose() override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    bool has_samplable_source() const override { return true; }
    void on_group_changed() override;
    void fetch_preset(FetchItemHolder& holder) override;
    void store_preset(StoreItemHolder& holder) const override;
    RenderableComponent* get_samplable_source() override;
    const RenderableComponent* get_samplable_source() const override;
    void propagate_change(ConnectionPoint* point) override;
    Perks collect_perks(PerksMemo& memo) const override;
    bool is_hdr_mode() const override { return get_image_settings().is_hdr_enabled(); }
    // The sample source while the proxy connection point has a samplable source, else the image source.
    Map* get_map() const override;
    void on_proxy_changed() override;
    // A point driven by a map control samples the control's map: each of these raises "not implemented".
    bool get_remapped_bool(const ConnectionPoint& point) const override;
    uint32_t get_remapped_unsigned(const ConnectionPoint& point) const override;
    double get_remapped_real(const ConnectionPoint& point) const override;
    double get_remapped_value(const ConnectionPoint& point) const override;
    RGBAColor get_remapped_color(const ConnectionPoint& point) const override;

    bool has_image_source() const { return m_image_source != nullptr; }
    // StateError "Image source is not initialized" before the subclass created it.
    MapControlImageSource& get_image_source() const;
    bool has_sample_source() const { return m_sample_source != nullptr; }
    // StateError "Sample source is not initialized" before the subclass created it.
    MapControlSampleSource& get_sample_source() const;
    virtual const MapControlImageSettings& get_image_settings() const = 0;
    // Adopts different settings and hands the value to the service components.
    virtual void set_image_settings(const MapControlImageSettings& settings) = 0;

    // Points the sample source at the map connected to the proxy connection point (or at none).
    void update_sample_source();

    static void create_component_schema(Serialization::Schema& item);
    static void create_placement_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item);

protected:
    MapControlComponent(ComponentManager* manager, const ComponentInterfaceDescription& description,
                        const ComponentCreateParams& params);

    // Deletes a service component through the component manager; clears the pointer.
    void delete_service_component(RenderableComponent*& component);
    static RenderableComponent* create_service_map(ComponentManager* manager, const wchar_t* class_name);

    // The subclass constructor's work: creates the image and the sample source (service maps of the named
    // classes, each checked to be an ImageSource or SampleSource; the cast error names `image_type` or
    // `sample_type`), then runs `push`. On a failure the half-built control is released (a failure of that is
    // passed over) and the error goes on.
    template <class ImageSource, class SampleSource, class Push>
    void create_sources(ComponentManager* manager, const wchar_t* image_class, const char* image_type,
                        const wchar_t* sample_class, const char* sample_type, Push push)
    {
        try
        {
            m_image_source = create_service_map(manager, image_class);
            if (dynamic_cast<ImageSource*>(m_image_source) == nullptr)
                Zelk::raise_type_cast_error(m_image_source, image_type);
            m_sample_source = create_service_map(manager, sample_class);
            if (dynamic_cast<SampleSource*>(m_sample_source) == nullptr)
                Zelk::raise_type_cast_error(m_sample_source, sample_type);
            push();
        }
        catch (...)
        {
            try
            {
                release();
            }
            catch (...)
            {
            }
            throw;
        }
    }

    // The service maps the subclass creates in its constructor, of its own image and sample source classes.
    RenderableComponent* m_image_source = nullptr;
    RenderableComponent* m_sample_source = nullptr;

private:
    bool uses_sample_source() const;
};

} // namespace PVNLib
