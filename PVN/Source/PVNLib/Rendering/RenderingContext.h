// One render job: the loaded filter (its component manager and the registry of its custom classes), the
// renderer that samples it, the settings the caller asked for and the corrected settings the renderer
// receives, the output type, the images the current preset's map controls need and the export channels.
#pragma once

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class CacheStorage;
class ComponentManager;
class DataExchange;
class DataExchangeMap;
class DataExchangeStorageBase;
class EnvironmentStorage;
class FilterComponent;
class FilterInfo;
class LightingSettings;
class Preset;
class TheComponentDispatcher;

class RenderingContext : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    struct SizeRange
    {
        double minimum = 1.0;
        int32_t maximum = 1;
    };

    // A fixed source image.
    RenderingContext(CacheStorage* cache_storage, EnvironmentStorage* environment_storage, DataExchange* data_exchange,
                     DataExchangeStorageBase* input_data_storage, const Serialization::DataItem* curve_presets,
                     bool reloadable);
    // Standard images by id: applying a preset switches the source to the preset's preview image.
    RenderingContext(CacheStorage* cache_storage, EnvironmentStorage* environment_storage,
                     DataExchangeMap* data_exchange_map, DataExchangeStorageBase* input_data_storage,
                     const Serialization::DataItem* curve_presets, bool reloadable);
    ~RenderingContext() override;

    // Frees the component manager, releases the class registry and forgets the loaded filter.
    void release() override;
    void dispose() override;

    virtual void create_blank_filter();
    virtual bool reload_filter(FilterInfo* info);
    virtual void unload_filter();
    virtual void apply_preset(Preset* preset);

    bool has_filter() const { return m_component_manager != nullptr; }
    // StateError "Missing component manager in rendering context %p." without a filter.
    ComponentManager& get_component_manager() const;
    // StateError "Missing component manager in rendering context %p." unless a filter is loaded.
    void require_loaded_filter() const;
    Renderer& get_renderer() { return m_renderer; }
    const Renderer& get_renderer() const { return m_renderer; }
    void set_input_data_storage(DataExchangeStorageBase* storage) { m_renderer.set_input_data_storage(storage); }

    // The settings last requested (applied false) or the record the renderer last received (applied true).
    RenderingSettings get_settings(bool applied) const;
    // Corrects the settings for the filter and hands them to the renderer; true when the renderer's changed.
    // Settings that fail the renderer's check leave everything as it was.
    bool set_settings(const RenderingSettings& settings);
    bool reapply_settings();
    bool set_curve_settings(const CurveRenderingSettings& settings) { return m_renderer.set_curve_settings(settings); }
    // ArgumentError "Invalid or unexpected output type %i." above 2.
    void set_output_type(uint32_t output_type);
    uint32_t get_output_type() const { return m_output_type; }
    int32_t get_generation() const { return m_generation; }

    bool has_size() const;
    bool has_variation() const;
    bool can_be_seamless() const;
    std::vector<double> get_discrete_sizes() const;
    SizeRange get_size_range() const;

    const std::set<std::wstring>& get_images_to_load() const { return m_images_to_load; }
    const std::set<std::wstring>& get_root_images() const { return m_root_images; }
    bool has_images_to_load() const { return !m_images_to_load.empty(); }
    bool has_root_images() const { return !m_root_images.empty(); }
    // The current preset's images are at hand (another copy of the filter loaded them): none is left to load.
    // The used images stay, for the check of missing images before a render.
    void reset_images_to_load() { m_images_to_load.clear(); }
    // Empties the input image of every map control that loads the image; ArgumentError when the image is
    // not in the to-load list.
    void drop_preset_image(const std::wstring& image_id);
    void set_preview_image(const std::wstring& image_id);
    const std::wstring& get_preview_image() const { return m_preview_image; }

    // The current control values, lighting, settings and preview image into a preset (map type Final), or
    // with a one-channel mask whose MapType the preset takes.
    void store_to_preset(Preset& preset) const;
    void store_to_preset(Preset& preset, ExportChannelsMask mask) const;
    // Brings the "Controls" item of every factory preset in line with the filter's current controls.
    void refresh_presets_controls(FilterInfo& info);
    // Gives every factory preset the channels type of the settings and a map type its channels allow.
    void validate_presets_export_channels_settings(FilterInfo& info,
                                                   const RenderingSettings::ChannelsSettings& channels);

    ExportChannelsMask get_export_channels(ExportRenderingInfo::ChannelList& list) const;
    ExportChannelsMask get_export_channels(const RenderingSettings::ChannelsSettings& settings,
                                           ExportRenderingInfo::ChannelList& list) const;
    ExportChannelsMask get_export_channels(ExportRenderingInfo::ChannelList& list,
                                           const FilterComponent* component) const;
    std::wstring get_channel_label(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask,
                                   const FilterComponent* component) const;
    bool are_channels_allowed(ExportChannelsMask mask, const RenderingSettings::ChannelsSettings& settings) const;
    // Whether the channel of the mask is one colour everywhere (the root answers for its layout; other
    // components render only their own channel, which is never taken as constant).
    bool is_constant_channel(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask,
                             const FilterComponent* component) const;
    // "Solid-color channel:\nR = %.3f G = %.3f B = %.3f A = %.3f" for a constant channel, else empty.
    std::wstring get_solid_color_text(const RenderingSettings::ChannelsSettings& settings, ExportChannelsMask mask,
                                      const FilterComponent* component) const;

protected:
    // Whether reload_filter with the information replaces the loaded filter (rather than refusing it or
    // keeping the filter it has).
    bool would_replace_filter(const FilterInfo* info) const
    {
        return info != nullptr && info != m_filter_info && (m_reloadable || !has_filter());
    }

private:
    // The load of a filter's item tree: a fresh class registry takes the item's custom classes and groups,
    // and a component manager is built over it; only when both succeed do they replace the current ones.
    void load_filter_item(const Serialization::DataItem& filter_item);
    void collect_preset_images();
    bool is_root(const FilterComponent* component) const;

    std::unique_ptr<TheComponentDispatcher> m_dispatcher;
    Renderer m_renderer;
    uint32_t m_output_type = 0;
    std::unique_ptr<ComponentManager> m_component_manager;
    const Serialization::DataItem* m_curve_presets;
    FilterInfo* m_filter_info = nullptr;
    bool m_reloadable;
    RenderingSettings m_settings;
    std::set<std::wstring> m_images_to_load;
    std::set<std::wstring> m_root_images;
    int32_t m_generation = 0;
    DataExchangeMap* m_data_exchange_map = nullptr;
    std::wstring m_preview_image = L"LIFESAVER_OPAQUE";
};

} // namespace PVNLib
