// Values of map and curve controls: image settings, colour and greyscale map values, curve definitions.
#pragma once

#include "PVNLib/Core/ControlPoint.h"
#include "PVNLib/Core/ImagePlacement.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{

namespace Serialization
{
class DataItem;
class Schema;
} // namespace Serialization

class MapControlImageSettings
{
public:
    MapControlImageSettings() = default;
    MapControlImageSettings(bool external_images_enabled, const std::wstring& input_image, bool hdr_enabled,
                            const ImagePlacement& placement);

    bool is_image_loaded() const { return m_external_images_enabled && !m_input_image.empty(); }
    bool is_external_images_enabled() const { return m_external_images_enabled; }
    // Disabling external images also forgets the input image.
    void set_external_images_enabled(bool enabled);
    const std::wstring& get_input_image() const { return m_input_image; }
    void set_input_image(const std::wstring& image) { m_input_image = image; }
    void clear_input_image() { m_input_image.clear(); }
    bool is_hdr_enabled() const { return m_hdr_enabled; }
    void set_hdr_enabled(bool enabled) { m_hdr_enabled = enabled; }
    const ImagePlacement& get_placement() const { return m_placement; }
    void set_placement(const ImagePlacement& placement) { m_placement = placement; }

    bool operator==(const MapControlImageSettings&) const = default;

private:
    bool m_external_images_enabled = false;
    std::wstring m_input_image;
    bool m_hdr_enabled = false;
    ImagePlacement m_placement;
};

struct RGBAColor
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

// Bit-for-bit comparison of the four channels.
bool colors_identical(const RGBAColor& a, const RGBAColor& b);

class ColorMapControlValue
{
public:
    const MapControlImageSettings& get_settings() const { return m_settings; }
    // Replaces the settings, then clamps the colour to [0, 1] without HDR and forces alpha 1 without alpha.
    void assign(const MapControlImageSettings& settings);
    const RGBAColor& get_color() const { return m_color; }
    void set_color(double r, double g, double b, double a);
    bool is_alpha_enabled() const { return m_alpha_enabled; }
    void set_alpha_enabled(bool enabled);

    bool operator==(const ColorMapControlValue& other) const;

private:
    void apply_invariants();

    MapControlImageSettings m_settings;
    RGBAColor m_color;
    bool m_alpha_enabled = false;
};

class GrayscaleMapControlValue
{
public:
    const MapControlImageSettings& get_settings() const { return m_settings; }
    void assign(const MapControlImageSettings& settings);
    double get_value() const { return m_value; }
    void set_value(double value);

    bool operator==(const GrayscaleMapControlValue& other) const;

private:
    MapControlImageSettings m_settings;
    double m_value = 0.0;
};

class CurveDefinition
{
public:
    // Corner points at (0, 0) and (1, 1), border-value continuations, not periodic.
    CurveDefinition();
    CurveDefinition(const std::vector<ControlPoint>& points, int32_t left_type, int32_t right_type, bool periodic);

    const std::vector<ControlPoint>& get_control_points() const { return m_points; }
    void set_control_points(const std::vector<ControlPoint>& points);
    int32_t get_left_continuation_type() const { return m_left_type; }
    int32_t get_right_continuation_type() const { return m_right_type; }
    void set_left_continuation_type(int32_t type);
    void set_right_continuation_type(int32_t type);
    static void check_continuation_type(int32_t type);
    bool is_periodic() const { return m_periodic; }
    void set_periodic(bool periodic) { m_periodic = periodic; }

    // Same points in order, same continuation types and periodic flag.
    bool operator==(const CurveDefinition& other) const;

    // File items inside the owner's item: "ControlPoints" with one "ControlPoint" per point, the two
    // continuation types and "Periodic". A periodic definition reads Repeat on both sides.
    void fetch(const Serialization::DataItem& item);
    void store(Serialization::DataItem& item) const;
    static void create_schema(Serialization::Schema& item);

private:
    std::vector<ControlPoint> m_points;
    int32_t m_left_type = 0;
    int32_t m_right_type = 0;
    bool m_periodic = false;
};

} // namespace PVNLib
