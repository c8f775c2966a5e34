// Presets: one stored setting of a filter (render settings, control values, lighting, preview image and
// notes) and the settings record that converts to and from the settings of a render job.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"
#include "PVNLib/Graph/PresetControls.h"
#include "PVNLib/Graph/RenderingSettings.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
}

// The render settings a preset is shown with. The channel fields hold -1 when the preset does not store
// them.
class PresetSettings
{
public:
    PresetSettings();
    // Reads a "Settings" item; a missing required parameter raises the item's not-found error.
    explicit PresetSettings(const Serialization::DataItem& item);

    // Adds the parameters to an empty "Settings" item.
    void store(Serialization::DataItem& item) const;
    // Into the settings of a render job: size from the size factor, the flags, antialiasing and jitter,
    // and the channels only when all three fields are set. The map type is not transferred.
    void apply_to(RenderingSettings& settings) const;
    // From the settings of a render job; the map type stays as it is.
    void from_rendering_settings(const RenderingSettings& settings);
    // Copies every field unless all of them are already equal.
    void assign(const PresetSettings& other);
    bool has_all_channels() const;

    bool operator==(const PresetSettings& other) const;
    bool operator!=(const PresetSettings& other) const { return !(*this == other); }

    double m_size_factor = 1.0;
    uint32_t m_variation = 0;
    bool m_seamless = false;
    uint32_t m_antialiasing = 1;
    uint32_t m_map_type = 0;
    bool m_edges_only = true;
    bool m_clip_hdr_for_result = false;
    double m_jittering = 0.0;
    RenderingSettings::ChannelsSettings m_channels;
};

// A preset is what the component manager brings in line with the filter's controls (PresetControls).
class Preset : public PresetControls
{
public:
    // Default settings, an empty "Controls" item, default lighting, the default preview image, no notes.
    Preset();
    // Reads a preset item ("DefaultPreset" or "Preset" of a filter file).
    explicit Preset(const Serialization::DataItem& item);
    Preset(const Preset& other);
    Preset& operator=(const Preset& other);
    ~Preset();

    const PresetSettings& get_settings() const { return m_settings; }
    PresetSettings& get_settings() { return m_settings; }
    void set_settings(const PresetSettings& settings) { m_settings.assign(settings); }

    const Serialization::DataItem& get_controls() const override { return *m_controls; }
    Serialization::DataItem& get_controls() { return *m_controls; }
    // Takes ownership and frees the previous item; the item already held changes nothing.
    void set_controls(std::unique_ptr<Serialization::DataItem> controls) override;

    const LightingSettings& get_lighting() const { return m_lighting; }
    void set_lighting(const LightingSettings& lighting);

    const std::wstring& get_preview_image() const { return m_preview_image; }
    // ArgumentError "Invalid preview image id = '%ls'" for an id that is no standard image.
    void set_preview_image(const std::wstring& id);

    // Lines separated by CR LF.
    const std::wstring& get_notes() const { return m_notes; }
    void set_notes(const std::wstring& notes) { m_notes = notes; }

    // Writes the preset into an empty preset item.
    void store(Serialization::DataItem& item) const;
    // Gives the "InputImage" of every control entry found among the keys its new name.
    void rename_input_images(const std::map<std::wstring, std::wstring>& renames);

    // Settings, controls, lighting and preview image; the notes are not compared.
    bool operator==(const Preset& other) const;
    bool operator!=(const Preset& other) const { return !(*this == other); }

private:
    PresetSettings m_settings;
    std::unique_ptr<Serialization::DataItem> m_controls;
    LightingSettings m_lighting;
    std::wstring m_preview_image;
    std::wstring m_notes;
};

} // namespace PVNLib
