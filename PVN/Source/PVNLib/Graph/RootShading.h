// The two lighting models of lit filters: the legacy surface (environment, ambient and area lights with a
// Fresnel-weighted specular part) and the physically based surface. Pure per-sample computations over
// values prepared before a pass.
#pragma once

#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PVNLib
{

// What the shading reads of a prepared root: maps, lights and the copies of the lighting settings.
struct ShadingEnvironment
{
    const EnvironmentStorage::BitmapHandle* environment = nullptr;
    // Area-light maps by angular width index.
    const EnvironmentStorage::BitmapHandle* light_maps[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    const std::vector<AreaLight>* lights = nullptr;
    uint32_t min_exponent = 1;
    double gamma = 1.0;
    double brightness = 1.0;
    double saturation = 1.0;
    bool saturation_not_1 = false;
    double rotation[4] = {0.0, 0.0, 0.0, 1.0};
    LightingColor ambient;
    bool ambient_occlusion = false;
    bool reflective_occlusion = false;
};

struct LegacySurface
{
    double color[4] = {0.0, 0.0, 0.0, 1.0};
    double normal[3] = {0.0, 0.0, 1.0};
    double reflectivity = 0.0;
    double reflection_blur = 0.0;
    double metallic = 0.0;
    // Adjusted occlusion factors, used when their switch is on.
    double ambient_occlusion = 1.0;
    double reflective_occlusion = 1.0;
};

struct PbrSurface
{
    double albedo[4] = {0.0, 0.0, 0.0, 1.0};
    double normal[3] = {0.0, 0.0, 1.0};
    double roughness = 0.0;
    double metallic = 0.0;
    double emission[4] = {0.0, 0.0, 0.0, 1.0};
    double ambient_occlusion = 1.0;
};

// sign(c)·|c|^gamma.
double linearize(double c, double gamma);
// Specular exponent of a reflection blur (10^((1 - b)·4)) and of a roughness (10^((1 - r^0.75)·4), a negative r
// counting as 0).
double get_blur_exponent(double reflection_blur);
double get_roughness_exponent(double roughness);
// Saturation scale of an RGB triple keeping its luma.
void scale_saturation(double rgb[3], double saturation);

// Final colour of a legacy surface into result (red, green, blue, alpha); answers the specular exponent.
double shade_legacy(const ShadingEnvironment& environment, const LegacySurface& surface, double result[4]);
// Final colour of a physically based surface; answers the specular exponent. specular_used tells whether
// the specular terms were computed (F0 above 0 in some channel).
double shade_pbr(const ShadingEnvironment& environment, const PbrSurface& surface, double result[4],
                 bool& specular_used);

} // namespace PVNLib
