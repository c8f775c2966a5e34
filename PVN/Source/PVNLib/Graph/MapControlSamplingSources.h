// Service maps of the map controls: the image source answers the control's constant (or its input image) and
// the sample source samples the map that feeds the group input the control stands behind. Components driven
// by a map control sample whichever of the two the control hands out.
#pragma once

#include "PVNLib/Core/ControlValues.h"
#include "PVNLib/Graph/ImagePlacementTransform.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Object.h"

namespace PVNLib
{

class ClassInfo;
class DataExchange;
class ImageBitmapCache;

class MapControlImageSource : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    ~MapControlImageSource() override;

    // Never stored: RuntimeError "Cannot create component schema for the non-serializable component.".
    static void create_component_schema(Serialization::Schema& item);

    void release() override;
    void dispose() override {}
    Perks get_own_perks() const override;
    bool is_size_independent() const override { return true; }
    // Binds the control's image when one is loaded: the exchange of the renderer's input image storage, its
    // working cache, the image-space transform of the placement and the bound.
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    bool clamps_output() const override { return get_image_settings().is_hdr_enabled(); }
    bool can_generate_bounds(const MapBound&) const override
    {
        return get_image_settings().is_external_images_enabled();
    }
    bool generate_bound() const override { return get_image_settings().is_image_loaded(); }

    // The image settings at the head of the control value the source holds.
    virtual const MapControlImageSettings& get_image_settings() const = 0;

    // Sample point (x, y, 1) times this matrix (row vectors) gives the image coordinates (u, v, 1).
    const PlacementMatrix& get_image_space_transform() const { return m_transform; }

protected:
    // ArgumentError "Only service instance of component %ls can be created." unless the creation parameters
    // ask for a service instance.
    MapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params);

    // Reads the bound image at the record's point into its colour: false (and transparent black) outside an
    // untiled image, false (and magenta) where the point is too far away to read, else true.
    bool sample_image(SampleRecord& record) const;
    bool is_hdr_image() const { return m_hdr_image; }
    double get_image_gamma() const { return m_gamma; }

private:
    void forget_image();
    void read_pixel(double color[4], int32_t column, int32_t row, bool mirror) const;

    double m_image_width = 1.0;
    double m_image_height = 1.0;
    double m_snap_tolerance = 0.0;
    Zelk::SharedObjectRef<ImageBitmapCache> m_image_cache;
    DataExchange* m_image_exchange = nullptr;
    int32_t m_image_revision = 0;
    bool m_hdr_image = false;
    double m_gamma = 1.0;
    bool m_derivative = false;
    PlacementMatrix m_transform;
};

class ColorMapControlImageSource : public MapControlImageSource, public virtual Zelk::Features::NonCopyable
{
public:
    ColorMapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params);
    ~ColorMapControlImageSource() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    const MapControlImageSettings& get_image_settings() const override { return m_value.get_settings(); }

    // Keeps a copy of the control's value; a different value marks the source changed.
    void set_value(const ColorMapControlValue& value);
    const ColorMapControlValue& get_value() const { return m_value; }

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();

private:
    // The held colour as sampled: alpha 1 unless enabled, clamped into [0, 1] unless HDR.
    RGBAColor prepare_color() const;

    ColorMapControlValue m_value;
    RGBAColor m_prepared_color;
};

class GrayscaleMapControlImageSource : public MapControlImageSource, public virtual Zelk::Features::NonCopyable
{
public:
    GrayscaleMapControlImageSource(ComponentManager* manager, const ComponentCreateParams& params);
    ~GrayscaleMapControlImageSource() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    const MapControlImageSettings& get_image_settings() const override { return m_value.get_settings(); }

    void set_value(const GrayscaleMapControlValue& value);
    const GrayscaleMapControlValue& get_value() const { return m_value; }

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();

private:
    // The held grey as sampled: clamped into [0, 1] unless HDR.
    double prepare_grey() const;

    GrayscaleMapControlValue m_value;
    double m_prepared_grey = 0.0;
};

class MapControlSampleSource : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    ~MapControlSampleSource() override;

    // Never stored: RuntimeError "Cannot create component schema for the non-serializable component.".
    static void create_component_schema(Serialization::Schema& item);

    void dispose() override {}
    Perks collect_perks(PerksMemo& memo) const override;
    void add_to_graph(GraphView& graph) override;
    void collect_samplable_components(std::vector<SamplableComponent*>& components) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    bool is_bitmap_based_upstream() const override;
    bool clamps_output() const override { return m_hdr; }
    // The bound queries answer for the map input while one is set.
    bool can_generate_bounds(const MapBound& bound) const override;
    bool generate_bound() const override;
    bool has_bound() const override;
    const MapBound& get_bound() const override;

    bool is_hdr() const { return m_hdr; }
    void set_hdr(bool hdr);
    // Points the source at a map (or none); true when the map or its change count differs from the last.
    bool set_input(Map* input);
    bool has_input() const { return m_input != nullptr; }
    // StateError "Map input component is not initialized for the component %ls (%ls)" without a map.
    Map& get_input() const;

protected:
    MapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params);

    // Samples the input at the record, clamped unless HDR.
    void sample_input(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                      uint64_t caller_key) const;

private:
    bool m_hdr = false;
    Map* m_input = nullptr;
    uint32_t m_input_revision = 0;
};

class ColorMapControlSampleSource : public MapControlSampleSource, public virtual Zelk::Features::NonCopyable
{
public:
    ColorMapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params);
    ~ColorMapControlSampleSource() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    bool is_alpha_enabled() const { return m_alpha_enabled; }
    void set_alpha_enabled(bool enabled);

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();

private:
    bool m_alpha_enabled = true;
};

class GrayscaleMapControlSampleSource : public MapControlSampleSource, public virtual Zelk::Features::NonCopyable
{
public:
    GrayscaleMapControlSampleSource(ComponentManager* manager, const ComponentCreateParams& params);
    ~GrayscaleMapControlSampleSource() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
};

} // namespace PVNLib
