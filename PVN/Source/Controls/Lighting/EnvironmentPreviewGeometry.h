// The window-free part of the environment preview: the layout derived from the picture size, sphere diameter
// and marker diameter, the table of mirror-ball reflection directions, hit testing, the mapping of a point to
// a light direction, the rotation of a drag, the selection record with its check, and the occlusion levels.
// Lengths are in points; preview coordinates have their origin at the picture's top left, y down.
#pragma once

#include "PVNLib/Graph/LightingSettings.h"

#include <cstdint>
#include <vector>

namespace Controls
{

// Hit-test codes of the preview.
enum LightingHitCode : std::int32_t
{
    LIGHTING_HIT_NONE = 0,
    LIGHTING_HIT_ROTATE_HORIZONTALLY = 1,
    LIGHTING_HIT_ROTATE_VERTICALLY = 2,
    LIGHTING_HIT_ENVIRONMENT = 3,
    LIGHTING_HIT_LIGHT = 4,
    LIGHTING_HIT_BACKGROUND = 5,
};

// The selected item: a hit-test code and, for a light, its index (-1 otherwise).
struct LightingSelectionInfo
{
    std::int32_t HittestCode = LIGHTING_HIT_ENVIRONMENT;
    std::int32_t SelectedLightIndex = -1;
    friend bool operator==(const LightingSelectionInfo&, const LightingSelectionInfo&) = default;
};

// ArgumentError "Invalid selected light index = %d" (a light with an index below -1) or "Invalid combination of
// selected light index = %d and selected lighting item = %d".
void validate_selection(const LightingSelectionInfo& selection);
// Codes 1 and 2 (the rotation handles) read as 3 (the environment).
LightingSelectionInfo normalize_selection(const LightingSelectionInfo& selection);
// The selection for a list of that many lights: a light index at or beyond the count (or below 0 for a light)
// gives the environment.
LightingSelectionInfo fit_selection(const LightingSelectionInfo& selection, std::size_t light_count);

// Left and top included, right and bottom excluded.
struct PreviewRect
{
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    bool contains(double x, double y) const { return x >= left && y >= top && x < right && y < bottom; }
    friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

struct EnvironmentPreviewGeometry
{
    // S, D, M and the ring diameter S - M - 8.
    double size = 0.0;
    double sphere = 0.0;
    double marker = 0.0;
    double ring = 0.0;
    // The rounded centre (halves to even) of the ring and the outlines.
    double centre = 0.0;
    // The ball's first layer pixel on both axes, and its pixel count n = trunc(D).
    int ball_origin = 0;
    int ball_pixels = 0;
    PreviewRect left_handle;
    PreviewRect top_handle;
    PreviewRect right_handle;
    PreviewRect bottom_handle;

    static EnvironmentPreviewGeometry make(double size, double sphere, double marker);

    // The marker centre of a light direction (preview coordinates).
    void marker_centre(const double direction[3], double& x, double& y) const;
    // The offset o of the preview in a control of that height: (height - S) div 2, truncated both ways.
    double offset_in(double control_height) const;
};

// n × n entries of three doubles, row-major: the direction a mirror ball reflects toward a viewer looking
// along -z; an entry outside the ball has z = 0.
std::vector<double> make_direction_table(int n);

// The hit-test code of a point in control coordinates of a control whose preview sits at the offset; the light
// index is -1 unless a light marker is hit. Lights are tried from the last one: the one drawn on top wins.
std::int32_t hit_test(const EnvironmentPreviewGeometry& geometry, double offset,
                      const std::vector<PVNLib::AreaLight>& lights, double x, double y, std::int32_t& light_index);

// The unit direction of a point in preview coordinates: inside the ring a point of the front half of the
// sphere, outside it the silhouette (z = 0).
void point_to_direction(const EnvironmentPreviewGeometry& geometry, double x, double y, double direction[3]);

// The direction a dragged light takes from a mapped direction: a back light (old z below 0) stays behind the
// ball, also on the silhouette.
void dragged_light_direction(double old_z, const double mapped[3], double direction[3]);

// start ⊗ (0, sin(h/2), 0, cos(h/2)) ⊗ (sin(v/2), 0, 0, cos(v/2)), angles in degrees.
PVNLib::Quaternion apply_rotation_angles(const PVNLib::Quaternion& start, double horizontal, double vertical);
PVNLib::Quaternion hamilton_product(const PVNLib::Quaternion& a, const PVNLib::Quaternion& b);

// The occlusion shading's bounds and exponent from the adjustments' black point, white point and midtones.
struct OcclusionLevels
{
    double low = 0.0;
    double high = 0.0;
    double exponent = 0.0;
    static OcclusionLevels make(double low, double high, double balance);
    // The shading level of a weight w (0..1).
    double level(double w) const;
};

// A direction with x and y but z = 0 (the Backlight box on a light of the silhouette) moves 2^-52 behind or
// in front of the ball.
double backlight_z(double z, bool back);

} // namespace Controls
