// The filter's root: the single component of class "Result" that the renderer samples for every export
// channel. Its filter type decides which result inputs are in use: one colour for two-dimensional filters or
// the surface channels of the legacy and physically based lit surfaces, which it shades with its lighting.
#pragma once

#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Graph/CachedInputs.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/ExportRenderingMultidata.h"
#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/OcclusionImplementation.h"
#include "PVNLib/Graph/RootShading.h"

#include "Zelk_Graphics/UserInt.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{

class ColorBitmapCache;
class ColorConnectionPoint;
class RenderingBlock;
class GrayscaleConnectionPoint;
class ImageBitmapCache;
class MaskBitmapCache;

class RootComponent : public Map, public virtual Zelk::Features::NonCopyable
{
public:
    // Kernel channel bits the root computes.
    enum KernelChannelBit : uint64_t
    {
        KERNEL_FINAL = 1u << 0,
        KERNEL_DIFFUSE = 1u << 1,
        KERNEL_BUMP = 1u << 2,
        KERNEL_NORMAL = 1u << 3,
        KERNEL_SPECULAR_STRENGTH = 1u << 4,
        KERNEL_SPECULAR_EXPONENT = 1u << 5,
        KERNEL_METALLIC = 1u << 6,
        KERNEL_AMBIENT_OCCLUSION = 1u << 7,
        KERNEL_REFLECTIVE_OCCLUSION = 1u << 8,
        KERNEL_PBR_ALBEDO = 1u << 9,
        KERNEL_PBR_HEIGHT = 1u << 10,
        KERNEL_PBR_NORMAL = 1u << 11,
        KERNEL_PBR_ROUGHNESS = 1u << 12,
        KERNEL_PBR_METALLIC = 1u << 13,
        KERNEL_PBR_EMISSION = 1u << 14,
        KERNEL_PBR_OCCLUSION = 1u << 15,
    };
    static constexpr int32_t NO_KERNEL_CHANNEL = 16;

    RootComponent(ComponentManager* manager, const ComponentCreateParams& params);
    ~RootComponent() override;

    void release() override;
    void dispose() override;

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    void get_properties(PropertiesList& properties, uint32_t interface_id) const override;
    Property get_property(const std::wstring& name, uint32_t interface_id) const override;
    void set_property(const Property& property) override;
    void fetch(FetchItemHolder& holder) override;
    void store(StoreItemHolder& holder) const override;
    void on_input_changed(ConnectionPoint* point) override;
    Perks get_own_perks() const override;
    bool can_be_master_for(const RenderableComponent* slave) const override;
    void on_slaves_changed() override;

    void compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                        uint64_t caller_key) override;
    void prepare(Renderer& renderer) override;
    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override;
    void bind_sampling_context(SamplingContext& context) override;
    void unbind_sampling_context(SamplingContext& context) override;
    void sample_export(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                       uint64_t caller_key) override;
    void sample_export_multidata(ExportRenderingMultidata& data, SamplingContext& context, const MetadataStack* states,
                                 uint64_t caller_key) override;
    // Every kernel channel whose bit the data's mask holds, each input sampled once.
    void sample_multichannel(ExportRenderingMultidata& data, SamplingContext& context, const MetadataStack* states,
                             uint64_t caller_key) override;

    // ---- Filter type, advanced mode and lighting ----
    // StateError "Unexpected filter type %u in root component '%ls'." for a type other than 0, 1, 2; the root
    // is then left unchanged.
    void set_filter_type(int32_t type);
    int32_t get_filter_type() const { return m_filter_type; }
    bool is_simple_filter() const { return m_filter_type == 0; }
    bool is_legacy_surface() const { return m_filter_type == 1; }
    bool is_pbr_surface() const { return m_filter_type == 2; }
    void set_advanced(bool advanced);
    bool is_advanced() const { return m_advanced; }
    const LightingSettings& get_lighting_settings() const { return m_lighting; }
    // Validates and stores a record that differs from the held one; notifies a change for lit types.
    void set_lighting_settings(const LightingSettings& settings);

    // ---- Filter type in force and constant channels ----
    bool is_simple_filter_in_force() const { return m_type_in_force == 0; }
    bool is_legacy_surface_in_force() const { return m_type_in_force == 1; }
    bool is_pbr_surface_in_force() const { return m_type_in_force == 2; }
    bool is_constant_kernel_channel(int32_t channel) const;
    bool is_constant_export_channel(int32_t export_channel, const ExportRenderingInfo::ChannelsLayout& layout) const;
    bool is_constant_export_channel(int32_t export_channel) const;
    void get_constant_kernel_value(int32_t channel, double color[4]) const;
    void get_constant_export_color(int32_t export_channel, double color[4]) const;

    // ---- Per-pass helpers ----
    // Weight (0..1) with which the result replaces the source at a working-image pixel.
    double get_selection_weight(int32_t x, int32_t y, bool mirror) const;
    // Unit surface normal at the record's point from the height input in use.
    void get_normal(Map::Normal& normal, SampleRecord& record, SamplingContext& context, uint64_t caller_key);
    static bool is_image_size_component(const RenderableComponent* component);
    // Fill callback of the normal cache: the normals of one block of output pixels and their checksums.
    static bool fill_normal_cell(RenderingBlock& block, void* root);
    bool is_normal_cache_in_use() const { return m_normal_cache_in_use; }
    uint32_t get_image_size_slave_count(uint32_t index) const { return m_slave_counts[index]; }

    // ---- Persistence of the lighting ----
    static bool read_lighting_settings(const Serialization::DataItem& item, LightingSettings& settings);
    static void write_lighting_settings(Serialization::DataItem& item, const LightingSettings& settings);
    static void read_occlusion_settings(const Serialization::DataItem& item, OcclusionSettings& settings);
    static void read_area_light(const Serialization::DataItem& item, std::vector<AreaLight>& lights);

    static const ClassInfo& get_class_info_static();
    static ComponentInterfaceDescription get_class_interface_description();
    static void create_component_schema(Serialization::Schema& item);
    static void create_preset_schema(Serialization::Schema& item) {}
    static void create_defaults_schema(Serialization::Schema& item);
    // Declares the unique item "Lighting" (in filter files and in every "Preset" and "DefaultPreset").
    static void create_lighting_schema(Serialization::Schema& parent);

private:
    [[noreturn]] void raise_unexpected_type(int32_t type) const;
    // The steps of initialize, in order. take_source_image holds the data exchange's source image and mask;
    // false when they and the component are as the last run left them (initialize ends there).
    bool take_source_image(Renderer& renderer, const SampleFlowValues& flow_values, const RenderingSettings& settings,
                           bool compositing);
    // The filter type's inputs in force.
    void update_surface_inputs();
    // A shaded filter's height scale, environment, lights, normal cache and occlusion.
    void initialize_shading(Renderer& renderer, const RenderingSettings& settings);
    void update_height_scale();
    void prepare_environment(Renderer& renderer);
    void copy_lighting_to_shading();
    void prepare_light_maps(Renderer& renderer);
    void prepare_normal_cache(Renderer& renderer, const RenderingSettings& settings);
    void initialize_occlusion(Renderer& renderer, const RenderingSettings& settings);
    // The exported channels' layout, and the kernel channel and components that a single channel reads.
    void take_channels_layout(ExportRenderingInfo::ChannelsLayout layout);
    // The flag word of a property is its read-only flag.
    Property make_property(const std::wstring& name, const std::wstring& display_name, uint32_t type, uint32_t kind,
                           uint32_t interface_id, bool read_only) const;
    // A constant input gives its colour without a sample.
    void sample_color(const ColorInput& input, bool hdr, SampleRecord& record, SamplingContext& context,
                      const MetadataStack* states, uint64_t key, double color[4], uint32_t& checksum) const
    {
        if (input.map == nullptr)
        {
            for (int c = 0; c < 4; ++c)
                color[c] = input.color[c];
            return;
        }
        sample_mapped_color(input, hdr, record, context, states, key, color, checksum);
    }
    void sample_mapped_color(const ColorInput& input, bool hdr, SampleRecord& record, SamplingContext& context,
                             const MetadataStack* states, uint64_t key, double color[4], uint32_t& checksum) const;
    double sample_value(const ValueInput& input, SampleRecord& record, SamplingContext& context,
                        const MetadataStack* states, uint64_t key, uint32_t& checksum) const;
    void compute_normal(double normal[3], SampleRecord& record, SamplingContext& context, uint64_t key,
                        uint32_t& checksum) const;
    double adjust_occlusion(double occlusion) const;
    // The shaded channel reads the environment that initialize read only when the layout has that channel.
    void require_environment() const;
    // Raw occlusion factors at the record's point for the normal; each stays 1 when not asked for. Returns the
    // occlusion's checksum (0 when nothing was computed or sampled).
    uint32_t compute_occlusion(SampleRecord& record, SamplingContext& context, const double normal[3], bool ambient,
                               bool reflective, double& ambient_value, double& reflective_value) const;
    void compute_legacy_channel(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                uint64_t key);
    void compute_pbr_channel(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key);
    // The shaded final colour of a PBR filter (the surface's every term).
    // Kept apart from sample_export so that the single-channel path needs no multi-channel record.
    void sample_export_several(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                               uint64_t caller_key);
    void compute_pbr_final(SampleRecord& record, SamplingContext& context, const MetadataStack* states, uint64_t key);
    // A constant input's colour written straight to the record; false for an input fed by a map.
    static bool copy_constant_color(const ColorInput& input, SampleRecord& record)
    {
        if (input.map != nullptr)
            return false;
        record.red = input.color[0];
        record.green = input.color[1];
        record.blue = input.color[2];
        record.alpha = input.color[3];
        return true;
    }
    void sample_legacy_multichannel(ExportRenderingMultidata& data, SamplingContext& context,
                                    const MetadataStack* states, uint64_t key);
    void sample_pbr_multichannel(ExportRenderingMultidata& data, SamplingContext& context, const MetadataStack* states,
                                 uint64_t key);
    void composite(double color[4], uint32_t& checksum, double x, double y) const;
    void composite_with(double color[4], const double source[4], double weight) const;
    void clip(double color[4], uint32_t& checksum) const;
    void clip_channel(double& value, uint32_t channel, uint32_t salt, uint32_t& checksum) const;
    void finish_multichannel(ExportRenderingMultidata& data, int last_channel) const;
    void fill_export(const ExportRenderingInfo::ChannelComposition& layout, const ExportRenderingMultidata& data,
                     ExportRenderingMultidata::Slot& slot) const;
    void release_handles();

    // Persistent data.
    int32_t m_filter_type = -1;
    bool m_advanced = false;
    std::vector<std::wstring> m_filter_type_names;
    LightingSettings m_lighting;
    uint32_t m_slave_counts[4] = {0, 0, 0, 0};

    ColorInput m_source;
    ColorInput m_surface_color;
    ValueInput m_height;
    ValueInput m_reflectivity;
    ValueInput m_reflection_blur;
    ValueInput m_metallic;
    ColorInput m_pbr_albedo;
    ValueInput m_pbr_height;
    ValueInput m_pbr_roughness;
    ValueInput m_pbr_metallic;
    ColorInput m_pbr_emission;
    GrayscaleConnectionPoint* m_pbr_surface_height_point = nullptr;
    double m_surface_height = 0.2;

    // Per-pass state, prepared by initialize and only read while sampling.
    int32_t m_type_in_force = -1;
    ColorInput* m_color_in_use = nullptr;
    ValueInput* m_height_in_use = nullptr;
    double m_height_scale = 1.0;
    std::unique_ptr<EnvironmentStorage::BitmapHandle> m_environment_handle;
    std::wstring m_environment_name;
    bool m_environment_prepared = false;
    std::unique_ptr<EnvironmentStorage::BitmapHandle> m_light_handles[5];
    std::vector<AreaLight> m_lights;
    ShadingEnvironment m_shading;
    OcclusionSettings m_applied_occlusion;
    RenderingSettings m_applied_settings;
    double m_black = 0.0;
    double m_white = 1.0;
    double m_adjustment_exponent = 1.0;
    bool m_settings_changed = true;
    bool m_bounce_changed = true;
    bool m_occlusion_rebuild = true;
    Zelk::SharedObjectRef<ImageBitmapCache> m_image_cache;
    Zelk::SharedObjectRef<MaskBitmapCache> m_mask_cache;
    int32_t m_image_revision = 0;
    int32_t m_image_width = 0;
    int32_t m_image_height = 0;
    double m_pixel_factor_x = 1.0;
    double m_pixel_factor_y = 1.0;
    Zelk::Graphics::IntRect m_image_rect;
    bool m_uses_image_input = false;
    bool m_selection_connected = false;
    bool m_clip_colors = true;
    bool m_blend_with_source = false;
    ResultBlendingMode m_mask_mode = ResultBlendingMode::own_rule;
    bool m_seamless = false;
    std::unique_ptr<ExportRenderingInfo::ChannelsLayout> m_layout;
    bool m_several_kernel_channels = false;
    // Per-render constants of the per-sample path, set with the layout: the one kernel channel of a single-channel
    // export (NO_KERNEL_CHANNEL for none) with the components it fills and inverts.
    int32_t m_export_channel = NO_KERNEL_CHANNEL;
    bool m_export_used[4] = {false, false, false, false};
    bool m_export_invert[4] = {false, false, false, false};
    uint64_t m_export_channels = 0;
    std::unique_ptr<OcclusionImplementation> m_occlusion;
    Zelk::SharedObjectRef<ColorBitmapCache> m_normal_cache;
    bool m_normal_cache_in_use = false;
};

} // namespace PVNLib
