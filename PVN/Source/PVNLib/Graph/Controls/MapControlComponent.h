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

    // Those of the control base; each subclass first deletes its service components.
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

    // The service components each subclass owns. get_image_source and get_sample_source raise StateError
    // "Image source is not initialized" or "Sample source is not initialized" before the subclass created them.
    virtual bool has_image_source() const = 0;
    virtual MapControlImageSource& get_image_source() const = 0;
    virtual bool has_sample_source() const = 0;
    virtual MapControlSampleSource& get_sample_source() const = 0;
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

    // The source a subclass holds, or StateError `missing` when it has none yet.
    template <class Source>
    static Source& checked_source(Source* source, const wchar_t* missing)
    {
        if (source == nullptr)
            throw Zelk::StateError(missing);
        return *source;
    }

    // Creates the service component of class `class_name` into `source`; one of another class is deleted again
    // and raises TypeCastError naming `type_name`.
    template <class Source>
    void create_service_component(const wchar_t* class_name, const char* type_name, Source*& source)
    {
        RenderableComponent* created = create_service_map(class_name);
        source = dynamic_cast<Source*>(created);
        if (source != nullptr)
            return;
        try
        {
            Zelk::raise_type_cast_error(created, type_name);
        }
        catch (...)
        {
            remove_service_component(created);
            throw;
        }
    }

    // Deletes a service component through the component manager, when present, and clears the pointer.
    template <class Source>
    void delete_service_component(Source*& source)
    {
        RenderableComponent* deleted = source;
        source = nullptr;
        remove_service_component(deleted);
    }

    // The subclass constructor's work after its value is set: `build` creates the service components and hands
    // them the value. On a failure the half-built control is released (a failure of that is passed over) and
    // the error goes on.
    template <class Build>
    void build_or_release(Build build)
    {
        try
        {
            build();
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

private:
    RenderableComponent* create_service_map(const wchar_t* class_name);
    void remove_service_component(RenderableComponent* component);
    bool uses_sample_source() const;
};

} // namespace PVNLib
