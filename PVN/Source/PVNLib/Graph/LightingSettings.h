// The lighting of a lit filter as one value record: relief height, environment map, occlusion and its
// adjustments, and the area lights; with the table of area-light angular widths.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

// Suffix of the names under which the environment storage holds the factory area-light maps.
extern const wchar_t* const FACTORY_AREA_LIGHT_SUFFIX;

struct LightingColor
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
};

struct Quaternion
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 1.0;
};

class EnvironmentSettings
{
public:
    // ArgumentError when the brightness or the saturation is out of range.
    void validate() const;

    std::wstring m_name;
    double m_brightness = 1.0;
    double m_saturation = 1.0;
    Quaternion m_rotation;
};

class OcclusionSettings
{
public:
    // The state of nothing applied yet: every number 0, every switch off but avoid streaks. Not valid.
    OcclusionSettings() = default;
    // Stores the values, then validates them.
    OcclusionSettings(double trace_distance, uint32_t ray_directions, bool ray_jittering, bool ray_bounce,
                      uint32_t heightmap_miplevel, uint32_t direct_samples, uint32_t ro_quality, bool avoid_streaks);

    void validate() const;
    bool operator==(const OcclusionSettings& other) const;
    bool operator!=(const OcclusionSettings& other) const { return !(*this == other); }

    double m_trace_distance = 0.0;
    uint32_t m_ray_directions = 0;
    bool m_ray_jittering = false;
    bool m_ray_bounce = false;
    uint32_t m_heightmap_miplevel = 0;
    uint32_t m_direct_samples = 0;
    uint32_t m_ro_quality = 0;
    bool m_avoid_streaks = true;
};

class OcclusionAdjustments
{
public:
    void validate() const;

    double m_black_point = 0.0;
    double m_midtones = 0.5;
    double m_white_point = 1.0;
};

class AreaLight
{
public:
    // Radians of the light's angular width; 0 for an index outside the table.
    double get_angular_width() const;

    double m_direction[3] = {0.0, 0.0, 1.0};
    LightingColor m_color;
    uint32_t m_angular_width_index = 0;
    bool m_affects_diffuse = true;
    bool m_affects_specular = true;
};

// The factory light-map name of an angular width index ("Light10" ... "Light180"); empty above 4.
std::wstring get_area_light_name(uint32_t angular_width_index);

class LightingSettings
{
public:
    LightingSettings();

    // ArgumentError with the message of the first field out of range; the record is not changed.
    void validate() const;
    // Member by member; rotations and light directions within 2^-52 in squared distance, colours by bits.
    bool operator==(const LightingSettings& other) const;
    bool operator!=(const LightingSettings& other) const { return !(*this == other); }

    double m_height_scale = 0.2;
    LightingColor m_ambient_light;
    uint32_t m_pbr_elevation = 0;
    double m_custom_height_scale = 0.2;
    EnvironmentSettings m_environment;
    bool m_ambient_occlusion = false;
    bool m_reflective_occlusion = false;
    OcclusionSettings m_current_occlusion;
    OcclusionSettings m_custom_occlusion;
    OcclusionAdjustments m_adjustments;
    std::vector<AreaLight> m_lights;
};

} // namespace PVNLib
