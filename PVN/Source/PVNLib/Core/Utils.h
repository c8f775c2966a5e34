// Engine helpers: colour, point and rectangle values in data items, colour-space
// conversions, colour randomisation, B-spline weights and small checks.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Core/Version.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Graphics/HueColors.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <vector>

namespace PVNLib::Utils
{

// Declarations of value parameters (all required) in a schema item ------------

void create_id_value_schema(Serialization::Schema& item);
void create_id_name_schema(Serialization::Schema& item);
void create_bool_value_schema(Serialization::Schema& item);
void create_integer_value_schema(Serialization::Schema& item);
void create_unsigned_value_schema(Serialization::Schema& item);
void create_long_unsigned_value_schema(Serialization::Schema& item);
void create_real_value_schema(Serialization::Schema& item);
void create_string_value_schema(Serialization::Schema& item);
void create_color_schema(Serialization::Schema& item);
void create_rgb_schema(Serialization::Schema& item);
void create_point_schema(Serialization::Schema& item);
void create_point3_schema(Serialization::Schema& item);
void create_int_point_schema(Serialization::Schema& item);
void create_rect_schema(Serialization::Schema& item);

// Values in data items -----------------------------------------------------------

void read_color(const Serialization::DataItem& item, double& red, double& green, double& blue, double& alpha);
// As read_color; a channel outside [0, 1] raises ArgumentError (NaN passes).
void read_color_checked(const Serialization::DataItem& item, double& red, double& green, double& blue, double& alpha);
void write_color(Serialization::DataItem& item, double red, double green, double blue, double alpha);
void read_rgb(const Serialization::DataItem& item, double& red, double& green, double& blue);
void write_rgb(Serialization::DataItem& item, double red, double green, double blue);
void read_point(const Serialization::DataItem& item, double& x, double& y);
void write_point(Serialization::DataItem& item, double x, double y);
void read_point3(const Serialization::DataItem& item, double& x, double& y, double& z);
void write_point3(Serialization::DataItem& item, double x, double y, double z);
// Integer "x", "y" held as doubles; writing drops the fractions.
void read_int_point(const Serialization::DataItem& item, double& x, double& y);
void write_int_point(Serialization::DataItem& item, double x, double y);
// "left", "top" integer and "width", "height" unsigned.
void read_rect(const Serialization::DataItem& item, Zelk::Graphics::Rect& rect);
void write_rect(Serialization::DataItem& item, const Zelk::Graphics::Rect& rect);

// Colour spaces --------------------------------------------------------------------
// Hues are in degrees. HSB: hue, saturation, brightness. HLS: hue, lightness,
// saturation. HSY: hue, chroma (maximum minus minimum channel), luma.

using Zelk::Graphics::hsb_to_rgb;
void hsba_to_rgba(double hue, double saturation, double brightness, double alpha_in, double& red, double& green,
                  double& blue, double& alpha);
void rgb_to_hsb(double red, double green, double blue, double& hue, double& saturation, double& brightness);
void rgba_to_hsba(double red, double green, double blue, double alpha_in, double& hue, double& saturation,
                  double& brightness, double& alpha);
// Colours whose channels are all >= 0 or all <= 0; false (outputs untouched) otherwise.
bool rgb_to_hsb_same_sign(double red, double green, double blue, double& hue, double& saturation, double& brightness);
bool rgba_to_hsba_same_sign(double red, double green, double blue, double alpha_in, double& hue, double& saturation,
                            double& brightness, double& alpha);

void rgb_to_hls(double red, double green, double blue, double& hue, double& lightness, double& saturation);
void rgba_to_hlsa(double red, double green, double blue, double alpha_in, double& hue, double& lightness,
                  double& saturation, double& alpha);
void hls_to_rgb(double hue, double lightness, double saturation, double& red, double& green, double& blue,
                double& alpha);
void hlsa_to_rgba(double hue, double lightness, double saturation, double alpha_in, double& red, double& green,
                  double& blue, double& alpha);
double get_lightness(double red, double green, double blue);

// Luma weights 0.298839, 0.586811, 0.11435; hsy_to_rgb clamps its channels to [0, 1].
void rgb_to_hsy(double red, double green, double blue, double& hue, double& chroma, double& luma);
void rgba_to_hsya(double red, double green, double blue, double alpha_in, double& hue, double& chroma, double& luma,
                  double& alpha);
void hsy_to_rgb(double hue, double chroma, double luma, double& red, double& green, double& blue, double& alpha);
void hsya_to_rgba(double hue, double chroma, double luma, double alpha_in, double& red, double& green, double& blue,
                  double& alpha);
// Luma weights 0.3, 0.59, 0.11; no clamping.
void rgb_to_hsy_simple(double red, double green, double blue, double& hue, double& chroma, double& luma);
void rgba_to_hsya_simple(double red, double green, double blue, double alpha_in, double& hue, double& chroma,
                         double& luma, double& alpha);
void hsy_to_rgb_simple(double hue, double chroma, double luma, double& red, double& green, double& blue, double& alpha);
void hsya_to_rgba_simple(double hue, double chroma, double luma, double alpha_in, double& red, double& green,
                         double& blue, double& alpha);

// Multiply the chroma by a factor keeping the luma (no clamping).
void scale_chroma(double& red, double& green, double& blue, double factor);
void scale_chroma_simple(double& red, double& green, double& blue, double factor);
// Replace the luma keeping the chroma: clamped with the 0.298839 set,
// unclamped with the 0.3 set.
void set_luminance_clamped(double& red, double& green, double& blue, double luma);
void set_luminance(double& red, double& green, double& blue, double luma);

// normalize_angle, except that exactly 360 stays 360.
using Zelk::Graphics::normalize_hue;
bool is_color_out_of_range(double red, double green, double blue);
void make_random_color(double minimum_hue, double maximum_hue, double& red, double& green, double& blue, double& alpha);
void make_random_color(double& red, double& green, double& blue, double& alpha);

// sRGB (D65) and CIE XYZ.
void srgb_to_xyz(double red, double green, double blue, double base_gamma, double& x, double& y, double& z);
void xyz_to_srgb(double x, double y, double z, double base_gamma, double& red, double& green, double& blue);
void bradford_d50_to_d65(double x, double y, double z, double& x_out, double& y_out, double& z_out);
void bradford_d65_to_d50(double x, double y, double z, double& x_out, double& y_out, double& z_out);
void xyz_to_lab(double x, double y, double z, double white_x, double white_y, double white_z, double& l, double& a,
                double& b);
void lab_to_xyz(double l, double a, double b, double white_x, double white_y, double white_z, double& x, double& y,
                double& z);

// Other helpers ----------------------------------------------------------------------

// Cubic B-spline weights: four for x, then four for y.
void compute_bspline_weights(double x, double y, double weights[8]);
// Index of the nearest value of an ascending list (a tie goes to the upper one).
using Zelk::Math::snap_to_list_value;
// Whether a gamma adjustment of the rectangle is needed; checks its arguments.
bool check_gamma_adjustment(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                            std::int32_t right, std::int32_t bottom, double gamma);

}
