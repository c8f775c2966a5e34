// Engine helpers: values in data items, colour spaces and small checks.
#include "PVNLib/Core/Utils.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/HsyColors.h"
#include "Zelk_Graphics/HueColors.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace PVNLib
{

// The lock covers both the test and the creation, so threads that arrive together on the first
// call still make one object. The returned reference stays valid after the lock is released
// because nothing here resets the static holder.
const Version& get_application_version()
{
    static Zelk::Threading::Mutex mutex;
    static std::unique_ptr<Version> version;
    Zelk::Threading::Mutex::Guard guard(mutex);
    if (!version)
        version = std::make_unique<Version>(10, 8);
    return *version;
}

}

namespace PVNLib::Utils
{

using namespace PVNLib::Serialization;
using Zelk::Strings::format;

namespace
{

// Clamp to [0, 1]; NaN gives 0.
double clamp01(double value)
{
    // NaN fails the first comparison and so takes the 0 branch; a test written the other way
    // round, as value < 0, would let it through. xyz_to_srgb relies on this.
    return value > 0 ? (value < 1 ? value : 1) : 0;
}

// The value schemas below declare their parameters through this function or through one another,
// so all of these parameters are required.
void declare(Schema& item, const wchar_t* name, std::uint32_t type)
{
    item.add_parameter(name, type, PARAMETER_REQUIRED);
}

// Creates a parameter instead of looking one up to change it, so the write functions below are for
// items that do not hold these names yet.
void put_real(DataItem& item, const wchar_t* name, double value)
{
    item.add_parameter(TYPE_REAL, name).set_real(value);
}

void put_integer(DataItem& item, const wchar_t* name, double value)
{
    // The fraction is dropped; values beyond the 32-bit range saturate and NaN gives 0.
    item.add_parameter(TYPE_INTEGER, name).set_integer(Zelk::Math::to_int32_saturated(value));
}

double get_real(const DataItem& item, const wchar_t* name)
{
    return item.get_parameter(name).get_real();
}

// Hue in degrees of a colour with a non-zero spread d = max - min.
double hue_of(double red, double green, double blue, double maximum, double d)
{
    double hue;
    // Each branch measures the hue in sixths of the circle from its own primary: red at 0, green
    // at 2, blue at 4. For (0, 1, 0.5) this is 0.5 / 1 + 2 = 2.5, or 150 degrees. The exact
    // comparison works because the maximum is a copy of one of the channels, and for a tie such as
    // yellow (1, 1, 0) the red and green formulas agree on 60.
    if (red == maximum)
        hue = (green - blue) / d;
    else if (green == maximum)
        hue = (blue - red) / d + 2;
    else
        hue = (red - green) / d + 4;
    // The red branch goes below zero when blue exceeds green: (1, 0, 0.5) gives -0.5, or -30
    // degrees, so the angle still has to be normalised.
    return Zelk::Math::normalize_angle(false, hue * 60);
}

using Zelk::Graphics::hsy_compose;
using Zelk::Graphics::hsy_to_rgb_with;
using Zelk::Graphics::HsyInverse;
using Zelk::Graphics::LumaWeights;
using Zelk::Graphics::rgb_to_hsy_with;

// A weight set and its inverse belong together: a colour taken apart with one pair and rebuilt
// with the other would not come back the same.
constexpr const LumaWeights& PRECISE = Zelk::Graphics::HSY_PRECISE;
constexpr const LumaWeights& SIMPLE = Zelk::Graphics::HSY_SIMPLE;
constexpr const HsyInverse& PRECISE_INVERSE = Zelk::Graphics::HSY_PRECISE_INVERSE;
constexpr const HsyInverse& SIMPLE_INVERSE = Zelk::Graphics::HSY_SIMPLE_INVERSE;

// Splits the colour into luma and two differences, a and q, which are both 0 for a grey, scales
// only the differences and puts the colour together again. A factor of 1 keeps the colour and 0
// leaves a grey of the same luma. For (0.2, 0.4, 0.8) and factor 1, a is 0.2 - 0.6 = -0.4 and q is
// 0.4 / 2 = 0.2.
void scale_chroma_with(const LumaWeights& w, const HsyInverse& inverse, double& red, double& green, double& blue,
                       double factor)
{
    const double a = factor * (red - (green + blue) / 2);
    const double q = factor * (blue - green) / 2;
    // Luma has to be taken from the incoming channels before hsy_compose overwrites them through
    // the same references.
    const double luma = w.r * red + w.g * green + w.b * blue;
    hsy_compose(inverse, luma, a, q, red, green, blue);
}

} // namespace

// Value schemas -----------------------------------------------------------------

void create_id_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_ID);
}
void create_id_name_schema(Schema& item)
{
    declare(item, L"name", TYPE_ID);
}
void create_bool_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_BOOLEAN);
}
void create_integer_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_INTEGER);
}
void create_unsigned_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_UNSIGNED);
}
void create_long_unsigned_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_LONG_UNSIGNED);
}
void create_real_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_REAL);
}
void create_string_value_schema(Schema& item)
{
    declare(item, L"value", TYPE_STRING);
}

// Matches what read_color and write_color expect; an item that follows create_rgb_schema alone has
// no alpha and goes with read_rgb.
void create_color_schema(Schema& item)
{
    create_rgb_schema(item);
    declare(item, L"alpha", TYPE_REAL);
}

void create_rgb_schema(Schema& item)
{
    declare(item, L"red", TYPE_REAL);
    declare(item, L"green", TYPE_REAL);
    declare(item, L"blue", TYPE_REAL);
}

void create_point_schema(Schema& item)
{
    declare(item, L"x", TYPE_REAL);
    declare(item, L"y", TYPE_REAL);
}

void create_point3_schema(Schema& item)
{
    create_point_schema(item);
    declare(item, L"z", TYPE_REAL);
}

// Uses the same names as create_point_schema but another type, so such an item must be read with
// read_int_point and not with read_point.
void create_int_point_schema(Schema& item)
{
    declare(item, L"x", TYPE_INTEGER);
    declare(item, L"y", TYPE_INTEGER);
}

// The position is signed and the size unsigned. The right and bottom edges are not stored;
// read_rect works them out from these four values.
void create_rect_schema(Schema& item)
{
    declare(item, L"left", TYPE_INTEGER);
    declare(item, L"top", TYPE_INTEGER);
    declare(item, L"width", TYPE_UNSIGNED);
    declare(item, L"height", TYPE_UNSIGNED);
}

// Values in data items ---------------------------------------------------------------

void read_color(const DataItem& item, double& red, double& green, double& blue, double& alpha)
{
    red = get_real(item, L"red");
    green = get_real(item, L"green");
    blue = get_real(item, L"blue");
    alpha = get_real(item, L"alpha");
}

void read_color_checked(const DataItem& item, double& red, double& green, double& blue, double& alpha)
{
    // The channels go into a local array first, so the caller's variables keep their old values
    // when the range check throws.
    double channels[4];
    read_color(item, channels[0], channels[1], channels[2], channels[3]);
    for (unsigned i = 0; i < 4; ++i)
    {
        // The bounds 0 and 1 are accepted. The index in the message follows the order red, green,
        // blue, alpha, so an alpha of 1.5 is reported as channel 3.
        if (channels[i] < 0 || channels[i] > 1)
            throw Zelk::ArgumentError(
                format(L"Color channel %u value %g is out of channel range [0.0, 1.0].", i, channels[i]));
    }
    red = channels[0];
    green = channels[1];
    blue = channels[2];
    alpha = channels[3];
}

void write_color(DataItem& item, double red, double green, double blue, double alpha)
{
    write_rgb(item, red, green, blue);
    put_real(item, L"alpha", alpha);
}

void read_rgb(const DataItem& item, double& red, double& green, double& blue)
{
    red = get_real(item, L"red");
    green = get_real(item, L"green");
    blue = get_real(item, L"blue");
}

// Stores the channels without clamping, so values outside 0 to 1 reach the item and
// read_color_checked would then refuse them.
void write_rgb(DataItem& item, double red, double green, double blue)
{
    put_real(item, L"red", red);
    put_real(item, L"green", green);
    put_real(item, L"blue", blue);
}

void read_point(const DataItem& item, double& x, double& y)
{
    x = get_real(item, L"x");
    y = get_real(item, L"y");
}

void write_point(DataItem& item, double x, double y)
{
    put_real(item, L"x", x);
    put_real(item, L"y", y);
}

void read_point3(const DataItem& item, double& x, double& y, double& z)
{
    read_point(item, x, y);
    z = get_real(item, L"z");
}

void write_point3(DataItem& item, double x, double y, double z)
{
    write_point(item, x, y);
    put_real(item, L"z", z);
}

// Every 32-bit integer fits a double exactly, so nothing is lost on the way out.
void read_int_point(const DataItem& item, double& x, double& y)
{
    x = item.get_parameter(L"x").get_integer();
    y = item.get_parameter(L"y").get_integer();
}

// The fraction does not survive a round trip: 3.9 is stored as 3 and read_int_point returns 3.0.
void write_int_point(DataItem& item, double x, double y)
{
    put_integer(item, L"x", x);
    put_integer(item, L"y", y);
}

void read_rect(const DataItem& item, Zelk::Graphics::Rect& rect)
{
    // The values are widened to double before they are added, so a far edge beyond the 32-bit
    // range does not wrap: left 2147483647 and width 10 give right 2147483657.
    const double left = item.get_parameter(L"left").get_integer();
    const double top = item.get_parameter(L"top").get_integer();
    const double width = item.get_parameter(L"width").get_unsigned();
    const double height = item.get_parameter(L"height").get_unsigned();
    rect.left = left;
    rect.top = top;
    rect.right = left + width;
    rect.bottom = top + height;
}

void write_rect(DataItem& item, const Zelk::Graphics::Rect& rect)
{
    // The sizes below are taken from these unrounded edges and not from the stored integers. With
    // left 1.5 and right 4, the stored left is 1 while the width is converted from 2.5.
    const double left = rect.left.get_value();
    const double top = rect.top.get_value();
    put_integer(item, L"left", left);
    put_integer(item, L"top", top);
    item.add_parameter(TYPE_UNSIGNED, L"width")
        .set_unsigned(Zelk::Math::truncate_to_low_word(rect.right.get_value() - left));
    item.add_parameter(TYPE_UNSIGNED, L"height")
        .set_unsigned(Zelk::Math::truncate_to_low_word(rect.bottom.get_value() - top));
}

// HSB and HLS ----------------------------------------------------------------------------

void hsba_to_rgba(double hue, double saturation, double brightness, double alpha_in, double& red, double& green,
                  double& blue, double& alpha)
{
    // hsb_to_rgb writes an alpha of its own, so the caller's alpha must be assigned after this
    // call.
    hsb_to_rgb(hue, saturation, brightness, red, green, blue, alpha);
    alpha = clamp01(alpha_in);
}

// Brightness is the largest channel and saturation is the spread relative to it. (0.8, 0.4, 0.2)
// gives brightness 0.8, saturation 0.6 / 0.8 = 0.75 and hue (0.4 - 0.2) / 0.6 * 60 = 20.
void rgb_to_hsb(double red, double green, double blue, double& hue, double& saturation, double& brightness)
{
    const double maximum = std::max(red, std::max(green, blue));
    const double minimum = std::min(red, std::min(green, blue));
    const double d = maximum - minimum;
    brightness = maximum;
    // A grey has no hue, and leaving here keeps the zero spread out of the divisions below; black
    // ends here too.
    if (d == 0)
    {
        hue = 0;
        saturation = 0;
        return;
    }
    // The clamp matters for negative channels: (1, -0.5, 0) has a spread of 1.5 and would give a
    // saturation of 1.5, and (0, -1, -1) divides 1 by 0 and gives infinity. Both become 1.
    saturation = std::clamp(d / maximum, 0.0, 1.0);
    hue = hue_of(red, green, blue, maximum, d);
}

void rgba_to_hsba(double red, double green, double blue, double alpha_in, double& hue, double& saturation,
                  double& brightness, double& alpha)
{
    rgb_to_hsb(red, green, blue, hue, saturation, brightness);
    alpha = alpha_in;
}

// Extends rgb_to_hsb to colours whose channels are all zero or negative. Channels of mixed sign
// return false and leave the outputs untouched.
bool rgb_to_hsb_same_sign(double red, double green, double blue, double& hue, double& saturation, double& brightness)
{
    if (red >= 0 && green >= 0 && blue >= 0)
    {
        rgb_to_hsb(red, green, blue, hue, saturation, brightness);
        return true;
    }
    if (red <= 0 && green <= 0 && blue <= 0)
    {
        // The colour is mirrored to positive values and the sign is kept in the brightness: (-0.8,
        // -0.4, -0.2) gives hue 20, saturation 0.75 and brightness -0.8.
        rgb_to_hsb(-red, -green, -blue, hue, saturation, brightness);
        brightness = -brightness;
        return true;
    }
    return false;
}

bool rgba_to_hsba_same_sign(double red, double green, double blue, double alpha_in, double& hue, double& saturation,
                            double& brightness, double& alpha)
{
    // On failure alpha is not written either, so the caller sees all four outputs unchanged.
    if (!rgb_to_hsb_same_sign(red, green, blue, hue, saturation, brightness))
        return false;
    alpha = alpha_in;
    return true;
}

void rgb_to_hls(double red, double green, double blue, double& hue, double& lightness, double& saturation)
{
    const double maximum = std::max(red, std::max(green, blue));
    const double minimum = std::min(red, std::min(green, blue));
    const double d = maximum - minimum;
    lightness = (maximum + minimum) * 0.5;
    if (d == 0)
    {
        hue = 0;
        saturation = 0;
        return;
    }
    // The divisor is the widest spread possible at this lightness with channels from 0 to 1. (0.8,
    // 0.4, 0.2) has lightness 0.5 and saturation 0.6 / 1 = 0.6; (1, 0.5, 0.5) has lightness 0.75
    // and saturation 0.5 / (2 - 1.5) = 1.
    const double s = lightness <= 0.5 ? d / (maximum + minimum) : d / (2 - maximum - minimum);
    // Held to [0, 1]; a negative or NaN quotient gives 0.
    saturation = s >= 1.0 ? 1.0 : (s > 0.0 ? s : 0.0);
    hue = hue_of(red, green, blue, maximum, d);
}

void rgba_to_hlsa(double red, double green, double blue, double alpha_in, double& hue, double& lightness,
                  double& saturation, double& alpha)
{
    rgb_to_hls(red, green, blue, hue, lightness, saturation);
    alpha = alpha_in;
}

void hls_to_rgb(double hue, double lightness, double saturation, double& red, double& green, double& blue,
                double& alpha)
{
    // Filled in by hue_sector with the position inside the sector, which then drives rise and
    // fall.
    double f = 0;
    const int sector = Zelk::Graphics::hue_sector(hue, f);
    // Half the spread between the largest and smallest channel, so high and low lie evenly around
    // the lightness. Lightness 0.5 and saturation 0.6 give c = 0.3, high 0.8 and low 0.2; with f =
    // 1/3, rise is 0.4, and sector 0 returns (0.8, 0.4, 0.2).
    const double c = lightness < 0.5 ? saturation * lightness : saturation * (1 - lightness);
    const double high = clamp01(lightness + c);
    const double low = clamp01(lightness - c);
    const double rise = clamp01(low + (high - low) * f);
    const double fall = clamp01(high - (high - low) * f);
    // In every sector one channel is high, one is low and the third moves between them: up in the
    // even sectors and down in the odd ones, so that neighbouring sectors meet without a jump.
    switch (sector)
    {
    case 0:
        red = high;
        green = rise;
        blue = low;
        break;
    case 1:
        red = fall;
        green = high;
        blue = low;
        break;
    case 2:
        red = low;
        green = high;
        blue = rise;
        break;
    case 3:
        red = low;
        green = fall;
        blue = high;
        break;
    case 4:
        red = rise;
        green = low;
        blue = high;
        break;
    case 5:
        red = high;
        green = low;
        blue = fall;
        break;
    // A sector outside 0 to 5 gives black, still with alpha 1.
    default:
        red = 0;
        green = 0;
        blue = 0;
        break;
    }
    alpha = 1;
}

void hlsa_to_rgba(double hue, double lightness, double saturation, double alpha_in, double& red, double& green,
                  double& blue, double& alpha)
{
    hls_to_rgb(hue, lightness, saturation, red, green, blue, alpha);
    alpha = clamp01(alpha_in);
}

// The same formula as the lightness in rgb_to_hls, for callers that need neither hue nor
// saturation; the two must stay in step.
double get_lightness(double red, double green, double blue)
{
    return (std::max(red, std::max(green, blue)) + std::min(red, std::min(green, blue))) * 0.5;
}

// HSY ------------------------------------------------------------------------------------

void rgb_to_hsy(double red, double green, double blue, double& hue, double& chroma, double& luma)
{
    rgb_to_hsy_with(PRECISE, red, green, blue, hue, chroma, luma);
}

void rgba_to_hsya(double red, double green, double blue, double alpha_in, double& hue, double& chroma, double& luma,
                  double& alpha)
{
    rgb_to_hsy(red, green, blue, hue, chroma, luma);
    alpha = alpha_in;
}

// A hue, chroma and luma can describe a colour outside the RGB cube. Clamping each channel brings
// it back inside, but the result may then have another luma than the one asked for.
void hsy_to_rgb(double hue, double chroma, double luma, double& red, double& green, double& blue, double& alpha)
{
    hsy_to_rgb_with(PRECISE_INVERSE, hue, chroma, luma, red, green, blue);
    red = clamp01(red);
    green = clamp01(green);
    blue = clamp01(blue);
    alpha = 1;
}

void hsya_to_rgba(double hue, double chroma, double luma, double alpha_in, double& red, double& green, double& blue,
                  double& alpha)
{
    hsy_to_rgb(hue, chroma, luma, red, green, blue, alpha);
    // Alpha passes through as given here, whereas hsba_to_rgba and hlsa_to_rgba clamp it.
    alpha = alpha_in;
}

void rgb_to_hsy_simple(double red, double green, double blue, double& hue, double& chroma, double& luma)
{
    rgb_to_hsy_with(SIMPLE, red, green, blue, hue, chroma, luma);
}

void rgba_to_hsya_simple(double red, double green, double blue, double alpha_in, double& hue, double& chroma,
                         double& luma, double& alpha)
{
    rgb_to_hsy_simple(red, green, blue, hue, chroma, luma);
    alpha = alpha_in;
}

// Unlike hsy_to_rgb, this leaves the channels unclamped, so results below 0 or above 1 reach the
// caller.
void hsy_to_rgb_simple(double hue, double chroma, double luma, double& red, double& green, double& blue, double& alpha)
{
    hsy_to_rgb_with(SIMPLE_INVERSE, hue, chroma, luma, red, green, blue);
    alpha = 1;
}

void hsya_to_rgba_simple(double hue, double chroma, double luma, double alpha_in, double& red, double& green,
                         double& blue, double& alpha)
{
    hsy_to_rgb_simple(hue, chroma, luma, red, green, blue, alpha);
    alpha = alpha_in;
}

// Changes the channels in place and does not clamp them, so a factor above 1 can push them out of
// the range 0 to 1.
void scale_chroma(double& red, double& green, double& blue, double factor)
{
    scale_chroma_with(PRECISE, PRECISE_INVERSE, red, green, blue, factor);
}

void scale_chroma_simple(double& red, double& green, double& blue, double factor)
{
    scale_chroma_with(SIMPLE, SIMPLE_INVERSE, red, green, blue, factor);
}

// Keeps the two colour differences and swaps in the given luma. No weights are needed, as the old
// luma is never computed. After the clamping the colour may miss the requested luma.
void set_luminance_clamped(double& red, double& green, double& blue, double luma)
{
    const double a = red - (green + blue) / 2;
    const double q = (blue - green) / 2;
    hsy_compose(PRECISE_INVERSE, luma, a, q, red, green, blue);
    red = clamp01(red);
    green = clamp01(green);
    blue = clamp01(blue);
}

// Differs from set_luminance_clamped in two ways: it uses the simple inverse, and it leaves
// channels outside 0 to 1 as they are.
void set_luminance(double& red, double& green, double& blue, double luma)
{
    const double a = red - (green + blue) / 2;
    const double q = (blue - green) / 2;
    hsy_compose(SIMPLE_INVERSE, luma, a, q, red, green, blue);
}

// Other colour helpers ---------------------------------------------------------------------

bool is_color_out_of_range(double red, double green, double blue)
{
    return red < 0 || red > 1 || green < 0 || green > 1 || blue < 0 || blue > 1;
}

void make_random_color(double minimum_hue, double maximum_hue, double& red, double& green, double& blue, double& alpha)
{
    // Seeded from the tick counter on every call, so the colours cannot be repeated from run to
    // run.
    std::uint32_t state = Zelk::OS::get_cpu_ticks().low;
    // Each draw has its own statement because the order in which function arguments are evaluated
    // is not fixed.
    const double r1 = Zelk::Math::next_random(state);
    const double r2 = Zelk::Math::next_random(state);
    const double r3 = Zelk::Math::next_random(state);
    // A draw of 0 gives saturation 0.5 and brightness 0.7, and a draw of 1 gives 1 for both, so
    // the colours stay fairly vivid and bright. A draw of 0.5 gives 0.75 and 0.85.
    hsb_to_rgb(r1 * (maximum_hue - minimum_hue) + minimum_hue, 0.5 + r2 * 0.5, r3 * 0.30000000000000004 + 0.7, red,
               green, blue, alpha);
}

void make_random_color(double& red, double& green, double& blue, double& alpha)
{
    make_random_color(0, 360, red, green, blue, alpha);
}

// CIE XYZ and Lab ------------------------------------------------------------------------------

void srgb_to_xyz(double red, double green, double blue, double base_gamma, double& x, double& y, double& z)
{
    if (base_gamma <= 0)
        throw Zelk::ArgumentError(format(L"Invalid base gamma %g for sRGB to CIE XYZ conversion.", base_gamma));
    double c[3] = {red, green, blue};
    // A base gamma of 2.2 gives exactly 1, and the extra power is skipped. Gamma 1.1 gives 0.5
    // here and 2 in xyz_to_srgb, so the two powers cancel.
    const double p = base_gamma / 2.2;
    for (double& channel : c)
    {
        if (p != 1)
            channel = std::pow(channel, p);
        // The sRGB decoding curve, a straight line near black and a power above it: 0.5 becomes
        // about 0.214. It must run after the base gamma step, since xyz_to_srgb undoes the two in
        // the opposite order.
        channel = channel > 0.04045 ? std::pow((channel + 0.055) / 1.055, 2.4) : channel / 12.92;
    }
    // The rows add up to the D65 white: (1, 1, 1) gives about (0.9505, 1, 1.089). Lab values
    // against a D50 white therefore need bradford_d65_to_d50 in between.
    x = 0.412424 * c[0] + 0.357579 * c[1] + 0.180464 * c[2];
    y = 0.212656 * c[0] + 0.715158 * c[1] + 0.0721856 * c[2];
    z = 0.0193324 * c[0] + 0.119193 * c[1] + 0.950444 * c[2];
}

void xyz_to_srgb(double x, double y, double z, double base_gamma, double& red, double& green, double& blue)
{
    if (base_gamma <= 0)
        throw Zelk::ArgumentError(format(L"Invalid base gamma %g for CIE XYZ to sRGB conversion.", base_gamma));
    double c[3] = {3.24071 * x - 1.53726 * y - 0.498571 * z, -0.969258 * x + 1.87599 * y + 0.0415557 * z,
                   0.0556352 * x - 0.203996 * y + 1.05707 * z};
    const double p = 2.2 / base_gamma;
    for (double& channel : c)
    {
        // Negative channels, which arise from colours outside sRGB, take the linear branch, so
        // this power is not applied to them.
        channel = channel > 0.0031308 ? 1.055 * std::pow(channel, 1 / 2.4) - 0.055 : 12.92 * channel;
        if (p != 1)
            channel = std::pow(channel, p);
        // Clamping comes last because colours outside sRGB give channels below 0 or above 1, and a
        // fractional power of a negative channel is NaN, which becomes 0 here.
        channel = clamp01(channel);
    }
    red = c[0];
    green = c[1];
    blue = c[2];
}

// Adapts a colour from the D50 to the D65 white: (0.9642, 1, 0.8249) becomes about (0.9504, 1,
// 1.0886). The inputs are passed by value, so the outputs may be the same variables.
void bradford_d50_to_d65(double x, double y, double z, double& x_out, double& y_out, double& z_out)
{
    x_out = 0.955556 * x - 0.023049 * y + 0.063197 * z;
    y_out = -0.028302 * x + 1.009944 * y + 0.021018 * z;
    z_out = 0.012305 * x - 0.020494 * y + 1.330084 * z;
}

// The reverse of bradford_d50_to_d65, up to the rounding of the coefficients; a change to one
// matrix needs a matching change to the other.
void bradford_d65_to_d50(double x, double y, double z, double& x_out, double& y_out, double& z_out)
{
    x_out = 1.047835 * x + 0.022897 * y - 0.050147 * z;
    y_out = 0.029556 * x + 0.990481 * y - 0.017056 * z;
    z_out = -0.009238 * x + 0.01505 * y + 0.752034 * z;
}

namespace
{
// The two constants depend on each other: their product is 8, the lightness at which lab_to_xyz
// changes branch.
constexpr double LAB_EPSILON = 0.008856451679035631;
constexpr double LAB_KAPPA = 903.2962962962963;

double lab_f(double t)
{
    // Both branches meet at the threshold: the line gives (8 + 16) / 116 = 0.2069, which is also
    // the cube root of LAB_EPSILON. Changing one constant alone would open a step there.
    return t > LAB_EPSILON ? std::cbrt(t) : (LAB_KAPPA * t + 16) / 116;
}
} // namespace

// The white point must be the one the XYZ values refer to, with no zero component, as each is a
// divisor. The white itself gives 1 for all three ratios and so l = 100, a = 0, b = 0; black gives
// l = 0.
void xyz_to_lab(double x, double y, double z, double white_x, double white_y, double white_z, double& l, double& a,
                double& b)
{
    const double fx = lab_f(x / white_x);
    const double fy = lab_f(y / white_y);
    const double fz = lab_f(z / white_z);
    l = 116 * fy - 16;
    a = 500 * (fx - fy);
    b = 200 * (fy - fz);
}

void lab_to_xyz(double l, double a, double b, double white_x, double white_y, double white_z, double& x, double& y,
                double& z)
{
    // Inverts the lightness formula: l = 50 gives (66 / 116) cubed, about 0.184.
    const double yr = l > 8 ? std::pow((l + 16) / 116, 3) : l / LAB_KAPPA;
    // For small l, LAB_KAPPA * yr is l again, so both branches amount to (l + 16) / 116.
    const double fy = ((yr > LAB_EPSILON ? l : LAB_KAPPA * yr) + 16) / 116;
    const double fx = a / 500 + fy;
    const double fz = fy - b / 200;
    const double fx3 = fx * fx * fx;
    const double fz3 = fz * fz * fz;
    // Undoes lab_f. The cube is compared with the threshold because the ratio itself is not known
    // yet, and the other branch solves the straight line of lab_f for t.
    const double xr = fx3 > LAB_EPSILON ? fx3 : (116 * fx - 16) / LAB_KAPPA;
    const double zr = fz3 > LAB_EPSILON ? fz3 : (116 * fz - 16) / LAB_KAPPA;
    x = xr * white_x;
    y = yr * white_y;
    z = zr * white_z;
}

// Other helpers ----------------------------------------------------------------------------------

void compute_bspline_weights(double x, double y, double weights[8])
{
    // The four cubic B-spline weights for a fraction t from 0 to 1. They add up to 1, so filtering
    // keeps a flat area unchanged: t = 0 gives 1/6, 4/6, 1/6 and 0, and t = 0.5 gives about 0.021,
    // 0.479, 0.479 and 0.021.
    auto fill = [](double t, double* w) {
        const double t2 = t * t;
        const double t3 = t2 * t;
        const double u = 1 - t;
        w[0] = u * u * u / 6;
        w[1] = (3 * t3 - 6 * t2 + 4) / 6;
        w[2] = (-3 * t3 + 3 * t2 + 3 * t + 1) / 6;
        w[3] = t3 / 6;
    };
    // The first four entries belong to x and the last four to y, so the caller's array must have
    // room for all eight.
    fill(x, weights);
    fill(y, weights + 4);
}

bool check_gamma_adjustment(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                            std::int32_t right, std::int32_t bottom, double gamma)
{
    // Right and bottom are exclusive edges and may equal the bitmap size: for width 100, left 99
    // with right 100 is a valid single column, while left 100 is refused. The rectangle is checked
    // even when the gamma is 1.
    const bool valid = left >= 0 && left < width && right > 0 && right <= width && top >= 0 && top < height &&
                       bottom > 0 && bottom <= height;
    if (!valid)
        throw Zelk::ArgumentError(format(L"Invalid gamma adjustment rectangle (%i;%i %i;%i) for bitmap (%i;%i).", left,
                                         top, right, bottom, width, height));
    if (gamma <= 0)
        throw Zelk::ArgumentError(format(L"Invalid bitmap adjustment gamma %g.", gamma));
    // False tells the caller that there is nothing to do: a gamma of 1 changes no pixel, and a
    // rectangle such as left 5, right 3 passes the checks above but covers none.
    return gamma != 1 && std::min(right - left, bottom - top) > 0;
}

}
