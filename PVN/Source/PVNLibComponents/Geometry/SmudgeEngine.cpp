/*
 * Smears a picture by dragging each source pixel's colour over the pixels before it along a
 * direction, with an opacity that falls off with distance. set_settings fixes trail length,
 * orientation, density and the row renderer; set_input and set_radius_cache then attach what is
 * read. The static cell functions receive the engine as an untyped pointer and fill one block
 * each: Source colours, trail values or the smeared result. An output block runs render_row for
 * each line, which fetches a lengthened source row, works out a trail per source pixel and lays
 * the trails over the destination. With supersampling all of this happens in a frame of twice the
 * resolution.
 */
#include "PVNLibComponents/Geometry/SmudgeEngine.h"

#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"

#include "Zelk_Core/CheckAtCaller.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <type_traits>
#include <vector>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

using HighPixel = RenderingBlock::HighPrecisionBitmap::pixel_type;
using LowPixel = RenderingBlock::LowPrecisionBitmap::pixel_type;
using GreyBitmap = Zelk::Graphics::Bitmap<Zelk::Graphics::PixelOfFormat<Zelk::Graphics::PixelFormat::GREY_F32>>;

// Clamps into [0, 1]; NaN gives 0.
double unit_clamp(double value)
{
    return value > 0.0 ? (value < 1.0 ? value : 1.0) : 0.0;
}

// The two branches return different types, so the choice must be made by if constexpr for the
// deduced return type to hold. The block has to be of the matching precision; the fill functions
// test is_high_precision before they pick Pixel.
template <class Pixel>
auto& bitmap_of(RenderingBlock& block)
{
    if constexpr (std::is_same_v<Pixel, HighPixel>)
        return block.get_high_precision_bitmap();
    else
        return block.get_low_precision_bitmap();
}

// The element type that Map's row samplers write. It differs from the bitmap pixel type, which is
// why sampled rows are copied channel by channel afterwards.
template <class Pixel>
using MapRowColor = std::conditional_t<std::is_same_v<Pixel, HighPixel>, Map::RowColor, Map::RowColorFloat>;

[[noreturn]] void raise_complete_block(const char* kind, const RenderingBlock::Rectangle& r, const void* engine)
{
    throw Zelk::StateError(
        format(L"Unexpected wind request for complete %hs block (%i;%i %i;%i) (wind implementation %p).", kind, r.x0,
               r.y0, r.x1, r.y1, engine));
}

} // namespace

// The row buffers of one block call: allocated once, reused for every row.
template <bool ClampsColours>
template <class Pixel>
struct BasicSmudgeImplementation<ClampsColours>::Rows
{
    // A destination pixel i takes colour from source pixels up to the longest trail after it, so
    // the row is longer than the output: 100 pixels with an amplitude of 20.7 need 120 source
    // pixels. The radius row stays empty without a radius map, and render_row uses that emptiness
    // to tell a mapped trail from a constant one.
    Rows(const BasicSmudgeImplementation& engine, int32_t count)
        : length(static_cast<std::size_t>(Zelk::Math::floor_to_int(engine.m_radius_amplitude)) +
                 static_cast<std::size_t>(count)),
          source(length), radius(engine.m_radius_input != nullptr && engine.m_radius_input->map != nullptr ? length : 0)
    {
        // Only direct map sampling needs this buffer, as a cache writes straight into source. The
        // engine's input cache must therefore not change while a Rows object is in use.
        if (engine.m_input_cache == nullptr)
            sampled.resize(length);
    }

    std::size_t length;
    std::vector<Pixel> source;
    std::vector<float> radius;
    std::vector<MapRowColor<Pixel>> sampled;
};

// Until set_settings decides, the clamping variant counts as bypassed and the other one does not.
template <bool ClampsColours>
BasicSmudgeImplementation<ClampsColours>::BasicSmudgeImplementation() : m_bypass(ClampsColours)
{
}

// The radius is a fraction of the amplitude, and both end up in pixels of the frame that is
// rendered. All checks come before the first member is written, so a rejected call leaves the
// previous settings in force.
template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::set_settings(const ValueInput* radius_input, bool reverse,
                                                            bool supersampled, double radius, double radius_amplitude,
                                                            double angle, double density)
{
    // Written as a negated comparison so that NaN is rejected too; the checks on radius and on the
    // longest trail do the same.
    if (!(radius_amplitude >= 0.0))
        Zelk::Helpers::raise_check_failed_here(
            "radius_amplitude >= 0.0", format(L"Invalid wind radius amplitude = %f", radius_amplitude), "set_settings");
    if (!(radius >= 0.0))
        Zelk::Helpers::raise_check_failed_here("radius >= 0.0", format(L"Invalid wind radius = %f", radius),
                                               "set_settings");
    // The limit applies to the doubled length, so with supersampling the largest accepted
    // amplitude is half of SMUDGE_MAX_RADIUS_AMPLITUDE.
    const double amplitude = supersampled ? radius_amplitude * 2.0 : radius_amplitude;
    if (!(amplitude <= SMUDGE_MAX_RADIUS_AMPLITUDE))
        throw Zelk::ArgumentError(format(L"Wind radius amplitude %f is longer than the longest trail of %f pixels.",
                                         amplitude, SMUDGE_MAX_RADIUS_AMPLITUDE));
    m_supersampled = supersampled;
    m_radius_input = radius_input;
    m_radius_amplitude = radius_amplitude;
    m_radius = radius * radius_amplitude;
    if (supersampled)
    {
        // One output pixel is two pixels of the doubled frame, so both lengths double to keep the
        // trail equally long in the output.
        m_radius *= 2.0;
        m_radius_amplitude *= 2.0;
    }
    m_reverse = reverse;
    const bool radius_mapped = radius_input != nullptr && radius_input->map != nullptr;
    // Trails shorter than one pixel reach no neighbour, so there is nothing to render. A radius of
    // 0.05 with an amplitude of 10 gives 0.5 and bypasses; supersampled it becomes 1.0 and does
    // not. With a radius map the constant radius is ignored and only the amplitude counts.
    m_bypass = std::floor(m_radius_amplitude) == 0.0 || (!radius_mapped && !(std::floor(m_radius) != 0.0));

    const double h = Zelk::Math::normalize_angle(false, angle);
    // Only exactly 0 and exactly 90 degrees read along pixel rows or columns. Any other normalised
    // angle, even 89.9, walks a slanted line using the sine and cosine below.
    m_orientation = h == 0.0 ? ORIENTATION_ROWS : (h == 90.0 ? ORIENTATION_COLUMNS : ORIENTATION_LINES);
    const double radians = h * 3.141592653589793 / 180.0;
    m_sine = std::sin(radians);
    m_cosine = std::cos(radians);

    constexpr double EPSILON = 2.220446049250313e-16; // 2^-52
    // Keeps the density strictly between 0 and 1 for falloff, which divides by it: 0, negative
    // values and NaN become EPSILON, and 1 ends just below 1. At exactly 1 a pixel at the very end
    // of its trail would compute 0 / 0.
    m_density = density >= 0.0 ? std::min(density, 1.0) * 0.9999999999999996 + EPSILON : EPSILON;

    if (m_bypass)
    {
        // A bypassed engine has no renderer, so fill_output_block raises an error if an output
        // block is requested from it.
        m_float_image_wind_function = nullptr;
        m_double_image_wind_function = nullptr;
    }
    else if (supersampled)
    {
        // Both precisions are set together, because the block decides at fill time which of them
        // runs.
        m_float_image_wind_function = &StaticImplementation::template render_wind_supersampled<false>;
        m_double_image_wind_function = &StaticImplementation::template render_wind_supersampled<true>;
    }
    else
    {
        m_float_image_wind_function = &StaticImplementation::template render_wind<false>;
        m_double_image_wind_function = &StaticImplementation::template render_wind<true>;
    }
}

// Stores the pointers as they are; input and cache may each be null. The test comes first, so a
// refused pair leaves the old one in place.
template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::set_input(const ColorInput* input, ColorBitmapCache* cache)
{
    if (cache != nullptr && input != nullptr && input->map != nullptr && input->map->is_bitmap_based())
        throw Zelk::ArgumentError(format(L"Input cache cannot be used with explicit input map. Set a map without a "
                                         L"cache in that case (wind %p.)",
                                         static_cast<const void*>(this)));
    m_input = input;
    m_input_cache = cache;
}

// The test looks at the radius input stored by set_settings, so call that first. It applies
// whatever the argument is: with a bitmap-based radius map even a null cache is refused, so
// callers skip this call in that case.
template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::set_radius_cache(MaskBitmapCache* cache)
{
    if (m_radius_input != nullptr && m_radius_input->map != nullptr && m_radius_input->map->is_bitmap_based())
        throw Zelk::ArgumentError(format(L"Radius cache cannot be set with explicit radius map. Set a map without a "
                                         L"cache in that case (wind %p.)",
                                         static_cast<const void*>(this)));
    m_radius_cache = cache;
}

// Forgets the inputs and caches without deleting them. The settings, the bypass flag and the
// chosen renderers stay as they were.
template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::reset()
{
    m_radius_input = nullptr;
    m_input = nullptr;
    m_radius_cache = nullptr;
    m_input_cache = nullptr;
}

template <bool ClampsColours>
Map& BasicSmudgeImplementation<ClampsColours>::get_input_map() const
{
    if (m_input == nullptr || m_input->map == nullptr)
        throw Zelk::StateError(format(L"No input sampler setted %p.", static_cast<const void*>(this)));
    return *m_input->map;
}

// The address of the connection point serves as the caller key for sampling. Unlike get_input_map,
// this needs only an input, not a map.
template <bool ClampsColours>
uint64_t BasicSmudgeImplementation<ClampsColours>::get_input_key() const
{
    if (m_input == nullptr)
        throw Zelk::StateError(format(L"No input sampler setted %p.", static_cast<const void*>(this)));
    return reinterpret_cast<uintptr_t>(m_input->point);
}

template <bool ClampsColours>
ColorBitmapCache& BasicSmudgeImplementation<ClampsColours>::get_input_cache() const
{
    if (m_input_cache == nullptr)
        throw Zelk::StateError(format(L"No input cache for wind implementation %p.", static_cast<const void*>(this)));
    return *m_input_cache;
}

template <bool ClampsColours>
Map& BasicSmudgeImplementation<ClampsColours>::get_radius_map() const
{
    if (m_radius_input == nullptr || m_radius_input->map == nullptr)
        throw Zelk::StateError(format(L"No radius map for wind implementation %p.", static_cast<const void*>(this)));
    return *m_radius_input->map;
}

template <bool ClampsColours>
MaskBitmapCache& BasicSmudgeImplementation<ClampsColours>::get_radius_cache() const
{
    if (m_radius_cache == nullptr)
        throw Zelk::StateError(format(L"No radius cache for wind implementation %p.", static_cast<const void*>(this)));
    return *m_radius_cache;
}

// ---- Rows ----

template <bool ClampsColours>
double BasicSmudgeImplementation<ClampsColours>::falloff(int32_t e, double r) const
{
    // t runs from nearly 1 beside the source pixel down to 0 at the trail's end; callers keep e
    // between 1 and floor(r), so r is at least 1. At density 0.5 the bias vanishes and the fade is
    // linear: r = 100, e = 50 gives 0.5 * 50 / 100 = 0.25. For trails under 50 pixels the length
    // factor exceeds 1, so the clamp keeps the part near the source fully opaque: r = 10, e = 4
    // gives 3, clamped to 1.
    const double t = 1.0 - e / r;
    // Schlick's bias of t; trails longer than 50 pixels grow fainter in proportion.
    return unit_clamp(t / ((1.0 - t) * (1.0 / m_density - 2.0) + 1.0) * (50.0 / r));
}

template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::store_channel(double& channel, double value)
{
    // Only the colour channels pass through here. Alpha is clamped in lay_over for both variants.
    channel = ClampsColours ? unit_clamp(value) : value;
}

template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::store_channel(float& channel, double value)
{
    channel = static_cast<float>(ClampsColours ? unit_clamp(value) : value);
}

// The colour laid over the pixel with opacity g (the over rule, colours not premultiplied).
template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::lay_over(Pixel& out, const double (&colour)[3], double g)
{
    // The old alpha must be read before it is overwritten, since the colours are weighted with it.
    // Example: alpha 0.5 and channel 0 under colour 1 at g = 0.5 give h = 0.75 and a channel of
    // 0.5 / 0.75, about 0.667.
    const double f = out.channels[3];
    const double h = unit_clamp((1.0 - f) * g + f);
    out.channels[3] = static_cast<typename Pixel::channel_type>(h);
    // The colours are divided by h, so a pixel that stays fully transparent keeps the colours it
    // had.
    if (h == 0.0)
        return;
    for (int c = 0; c < 3; ++c)
    {
        const double cf = out.channels[c] * f;
        store_channel(out.channels[c], ((colour[c] - cf) * g + cf) / h);
    }
}

// Fills the whole lengthened row, trying the cache first, then a constant colour, then the map. x
// and y are pixels of the rendered frame, which is the doubled one when supersampling.
template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::fetch_source_row(Rows<Pixel>& rows, int32_t x, int32_t y) const
{
    constexpr bool high = std::is_same_v<Pixel, HighPixel>;
    Pixel* begin = rows.source.data();
    Pixel* end = begin + rows.length;
    if (m_input_cache != nullptr)
    {
        // fill_input_rows has already stored the picture at the resolution of the rendered frame,
        // so the steps here are 1.0 and no supersampling factor appears.
        switch (m_orientation)
        {
        case ORIENTATION_ROWS:
            if constexpr (high)
                m_input_cache->read_row(begin, end, x, y, 1.0, 1.0);
            else
                m_input_cache->read_row_float(begin, end, x, y, 1.0, 1.0);
            break;
        case ORIENTATION_COLUMNS:
            if constexpr (high)
                m_input_cache->read_rotated_row(begin, end, x, y, 1.0, 1.0);
            else
                m_input_cache->read_rotated_row_float(begin, end, x, y, 1.0, 1.0);
            break;
        default:
            if constexpr (high)
                m_input_cache->read_directed_row(begin, end, x, y, 1.0, 1.0, m_cosine, m_sine);
            else
                m_input_cache->read_directed_row_float(begin, end, x, y, 1.0, 1.0, m_cosine, m_sine);
            break;
        }
        return;
    }
    // Without any input the code falls through to get_input_map, which throws; only an input
    // lacking a map counts as a plain colour.
    if (m_input != nullptr && m_input->map == nullptr)
    {
        // A Source that holds a colour rather than a map.
        for (Pixel& pixel : rows.source)
            for (int c = 0; c < 4; ++c)
                pixel.channels[c] = static_cast<typename Pixel::channel_type>(m_input->color[c]);
        return;
    }
    Map& map = get_input_map();
    const uint64_t key = get_input_key();
    // A pixel of the doubled frame spans half a map pixel.
    const double s = m_supersampled ? 0.5 : 1.0;
    auto sampled = std::span(rows.sampled);
    switch (m_orientation)
    {
    case ORIENTATION_ROWS:
        if constexpr (high)
            map.sample_row(sampled, key, x, y, s);
        else
            map.sample_row_float(sampled, key, x, y, s);
        break;
    case ORIENTATION_COLUMNS:
        // The direction is passed as exactly (0, s) rather than from m_cosine, because the
        // computed cosine of 90 degrees is a tiny nonzero number.
        if constexpr (high)
            map.sample_row_rotated(sampled, key, x, y, 0.0, s);
        else
            map.sample_row_rotated_float(sampled, key, x, y, 0.0, s);
        break;
    default:
        if constexpr (high)
            map.sample_row_rotated(sampled, key, x, y, m_cosine * s, m_sine * s);
        else
            map.sample_row_rotated_float(sampled, key, x, y, m_cosine * s, m_sine * s);
        break;
    }
    for (std::size_t i = 0; i < rows.length; ++i)
        for (int c = 0; c < 4; ++c)
            rows.source[i].channels[c] = rows.sampled[i][static_cast<std::size_t>(c)];
}

// Must only be called when rows.radius is not empty, since the buffer is written at full row
// length. Follows the same path through the frame as fetch_source_row, so entry a of both rows
// belongs to the same point.
template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::fetch_radius_row(Rows<Pixel>& rows, int32_t x, int32_t y) const
{
    float* values = rows.radius.data();
    if (m_radius_cache != nullptr)
    {
        switch (m_orientation)
        {
        case ORIENTATION_ROWS:
            m_radius_cache->get_row(x, y, values, rows.length);
            break;
        case ORIENTATION_COLUMNS:
            m_radius_cache->get_rotated_row(x, y, values, rows.length);
            break;
        default:
            m_radius_cache->sample_row_along(x, y, m_cosine, m_sine, values, rows.length);
            break;
        }
        return;
    }
    Map& map = get_radius_map();
    const uint64_t key = reinterpret_cast<uintptr_t>(m_radius_input->point);
    const double s = m_supersampled ? 0.5 : 1.0;
    auto span = std::span(rows.radius);
    switch (m_orientation)
    {
    case ORIENTATION_ROWS:
        map.sample_row_grey_float(span, key, x, y, s);
        break;
    case ORIENTATION_COLUMNS:
        map.sample_row_rotated_grey_float(span, key, x, y, 0.0, s);
        break;
    default:
        map.sample_row_rotated_grey_float(span, key, x, y, m_cosine * s, m_sine * s);
        break;
    }
}

template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::smear_pixel(Pixel* destination, int32_t count, int32_t a, double r,
                                                           const Pixel& source) const
{
    // Trails reach whole pixels only, so a length below 1 leaves no mark. The unrounded r still
    // shapes the fade in falloff.
    const int32_t d = Zelk::Math::floor_to_int(r);
    if (d <= 0)
        return;
    // Source pixel a colours the d pixels before it and never itself: a = 10, d = 3 touches 7, 8
    // and 9 at distances 3, 2 and 1. The start is cut at the row's beginning. A pixel too far
    // beyond the output is skipped: with count = 100, a = 130 and d = 20 would start at 110.
    const int32_t first = a > d ? a - d : 0;
    if (first >= count)
        return;
    const int32_t end = std::min(a, count);
    const double alpha = source.channels[3];
    const double p[3] = {source.channels[0], source.channels[1], source.channels[2]};
    for (int32_t i = first; i < end; ++i)
    {
        const int32_t e = a - i;
        lay_over(destination[i], p, falloff(e, r) * alpha);
    }
}

// Renders one line of count pixels. The order in which trails are laid decides which colour ends
// on top, and m_reverse swaps that order.
template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::render_row(Rows<Pixel>& rows, Pixel* destination, int32_t x, int32_t y,
                                                          int32_t count) const
{
    fetch_source_row(rows, x, y);
    const bool mapped = !rows.radius.empty();
    if (mapped)
        fetch_radius_row(rows, x, y);
    const int32_t length = static_cast<int32_t>(rows.length);
    // Clamping the mapped value keeps the trail within the amplitude that the row was lengthened
    // for. A value of 0.25 at amplitude 40 gives 10 pixels; NaN gives no trail.
    const auto trail = [&](int32_t a) {
        return mapped ? unit_clamp(rows.radius[static_cast<std::size_t>(a)]) * m_radius_amplitude : m_radius;
    };
    if (!m_reverse)
    {
        // The picture goes down first and the trails cover it. As a ascends, the trail from the
        // farthest source pixel is laid last and lies on top.
        std::copy(rows.source.begin(), rows.source.begin() + count, destination);
        for (int32_t a = 0; a < length; ++a)
            smear_pixel(destination, count, a, trail(a), rows.source[static_cast<std::size_t>(a)]);
        return;
    }
    // In reverse the line starts out transparent because the picture is added at the end, in front
    // of its trails.
    for (int32_t i = 0; i < count; ++i)
        for (auto& channel : destination[i].channels)
            channel = 0;
    // Descending order puts the trail from the nearest source pixel on top.
    for (int32_t a = length - 1; a >= 0; --a)
        smear_pixel(destination, count, a, trail(a), rows.source[static_cast<std::size_t>(a)]);
    // Each source pixel over its own destination pixel.
    for (int32_t i = 0; i < count; ++i)
    {
        const Pixel& source = rows.source[static_cast<std::size_t>(i)];
        Pixel& out = destination[i];
        // lay_over would return early here and leave the cleared colours, so copying the pixel
        // preserves the colour of a transparent source.
        if (out.channels[3] == 0.0 && source.channels[3] == 0.0)
        {
            out = source;
            continue;
        }
        const double colour[3] = {source.channels[0], source.channels[1], source.channels[2]};
        lay_over(out, colour, source.channels[3]);
    }
}

template <bool ClampsColours>
template <bool HighPrecision>
void BasicSmudgeImplementation<ClampsColours>::StaticImplementation::render_wind(
    const BasicSmudgeImplementation& engine, RenderingBlock& block)
{
    using Pixel = std::conditional_t<HighPrecision, HighPixel, LowPixel>;
    // Rows is sized from this length and bypassed settings never get this far, so a value below 1
    // means the engine was not set up for rendering.
    const int32_t max_radius = Zelk::Math::floor_to_int(engine.m_radius_amplitude);
    if (!(max_radius > 0))
        Zelk::Helpers::raise_check_failed_here("max_radius > 0", L"Invalid wind max radius", "render_wind");
    auto& bitmap = bitmap_of<Pixel>(block);
    const int32_t width = block.get_width();
    const int32_t height = block.get_height();
    const auto& rect = block.get_rectangle();
    Rows<Pixel> rows(engine, width);
    // Starts after the lines already counted in the block, so a partly filled block is continued
    // rather than redone. The count rises only once a line is finished.
    for (int32_t i = static_cast<int32_t>(block.get_scanline_count()); i < height; ++i)
    {
        engine.render_row(rows, bitmap.get_row(i), rect.x0, rect.y0 + i, width);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
    }
}

template <bool ClampsColours>
template <bool HighPrecision>
void BasicSmudgeImplementation<ClampsColours>::StaticImplementation::render_wind_supersampled(
    const BasicSmudgeImplementation& engine, RenderingBlock& block)
{
    using Pixel = std::conditional_t<HighPrecision, HighPixel, LowPixel>;
    using Channel = typename Pixel::channel_type;
    const int32_t max_radius = Zelk::Math::floor_to_int(engine.m_radius_amplitude);
    if (!(max_radius > 0))
        Zelk::Helpers::raise_check_failed_here("max_radius > 0", L"Invalid wind max radius",
                                               "render_wind_supersampled");
    auto& bitmap = bitmap_of<Pixel>(block);
    const int32_t width = block.get_width();
    const int32_t height = block.get_height();
    const auto& rect = block.get_rectangle();
    std::vector<Pixel> line(2 * static_cast<std::size_t>(width));
    Rows<Pixel> rows(engine, 2 * width);
    for (int32_t i = static_cast<int32_t>(block.get_scanline_count()); i < height; ++i)
    {
        Pixel* out = bitmap.get_row(i);
        for (int32_t j = 0; j < 2; ++j)
        {
            // Coordinates of the doubled frame; an output block stays far inside the 32-bit range.
            engine.render_row(rows, line.data(), 2 * rect.x0, 2 * (rect.y0 + i) + j, 2 * width);
            for (int32_t k = 0; k < width; ++k)
                for (int c = 0; c < 4; ++c)
                {
                    const double pair = static_cast<double>(line[2 * static_cast<std::size_t>(k)].channels[c]) +
                                        line[2 * static_cast<std::size_t>(k) + 1].channels[c];
                    // The first pass overwrites and the second adds, so the output line needs no
                    // clearing. Until the scaling below it holds sums of four samples, which is
                    // why the line is counted only after that.
                    out[k].channels[c] = static_cast<Channel>(j == 0 ? pair : out[k].channels[c] + pair);
                }
        }
        for (int32_t k = 0; k < width; ++k)
            for (int c = 0; c < 4; ++c)
                out[k].channels[c] = static_cast<Channel>(out[k].channels[c] * 0.25);
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
    }
}

// ---- Cell fills ----

template <bool ClampsColours>
template <class Pixel>
void BasicSmudgeImplementation<ClampsColours>::fill_input_rows(RenderingBlock& block) const
{
    constexpr bool high = std::is_same_v<Pixel, HighPixel>;
    Map& map = get_input_map();
    const uint64_t key = get_input_key();
    const double s = m_supersampled ? 0.5 : 1.0;
    auto& bitmap = bitmap_of<Pixel>(block);
    const int32_t width = block.get_width();
    const auto& rect = block.get_rectangle();
    // A cache of reduced resolution (draft rendering) holds the picture at its own scale: its pixel p
    // stands for the frame position (p + 0.5) / scale.
    const auto& region =
        m_input_cache != nullptr ? m_input_cache->get_wrapping_region() : BitmapCache::WrappingRegion{};
    const bool scaled = region.scale_x != 1.0 || region.scale_y != 1.0;
    // The scaled path samples point by point and needs no row buffer.
    std::vector<MapRowColor<Pixel>> sampled(scaled ? 0 : static_cast<std::size_t>(width));
    Renderer& renderer = map.get_renderer();
    for (int32_t i = static_cast<int32_t>(block.get_scanline_count()); i < block.get_height(); ++i)
    {
        Pixel* row = bitmap.get_row(i);
        if (scaled)
        {
            // Checked before each line, so an abort leaves the block incomplete, with its count at
            // the finished lines.
            renderer.get_execution_context().check_aborted();
            SamplingContext& context = renderer.get_sampling_context();
            const double scale = map.get_sampling_scale();
            // At region scale 0.5, pixel row 3 stands for 3.5 / 0.5 = 7 in the frame. The factor s
            // then undoes the supersampling and the map's own sampling scale is divided out.
            const double y = (rect.y0 + i + 0.5) / region.scale_y * s / scale;
            for (int32_t k = 0; k < width; ++k)
            {
                SampleRecord record;
                record.x = (rect.x0 + k + 0.5) / region.scale_x * s / scale;
                record.y = y;
                map.compute_sample(record, context, nullptr, key);
                const double colour[4] = {record.red, record.green, record.blue, record.alpha};
                for (int c = 0; c < 4; ++c)
                    row[k].channels[c] = static_cast<typename Pixel::channel_type>(colour[c]);
            }
        }
        else
        {
            if constexpr (high)
                map.sample_row(std::span(sampled), key, rect.x0, rect.y0 + i, s);
            else
                map.sample_row_float(std::span(sampled), key, rect.x0, rect.y0 + i, s);
            for (int32_t k = 0; k < width; ++k)
                for (int c = 0; c < 4; ++c)
                    row[k].channels[c] = sampled[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
        }
        block.set_scanline_count(static_cast<uint32_t>(i + 1));
    }
}

template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::fill_input_block(RenderingBlock& block) const
{
    // Filling a completed block is treated as an error in the caller's state. The flag is set only
    // after all rows succeed, so an exception leaves the block open to another attempt.
    if (block.is_complete())
        raise_complete_block("input", block.get_rectangle(), this);
    if (block.is_high_precision())
        fill_input_rows<HighPixel>(block);
    else
        fill_input_rows<LowPixel>(block);
    block.set_complete(true);
}

template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::fill_radius_block(MaskBlock& block) const
{
    const auto& r = block.get_rect();
    // For mask blocks the modified flag plays the part of the complete flag. There is no line
    // count here, so each fill starts again at the first row.
    if (block.is_modified())
        throw Zelk::StateError(format(L"Unexpected wind request for complete radius block (%i;%i %i;%i) (wind "
                                      L"implementation %p).",
                                      r.left, r.top, r.right, r.bottom, static_cast<const void*>(this)));
    Map& map = get_radius_map();
    const uint64_t key = reinterpret_cast<uintptr_t>(m_radius_input->point);
    const double s = m_supersampled ? 0.5 : 1.0;
    auto& bitmap = static_cast<GreyBitmap&>(block.get_bitmap());
    const int32_t width = bitmap.get_width();
    std::vector<float> values(static_cast<std::size_t>(width));
    for (int32_t i = 0; i < bitmap.get_height(); ++i)
    {
        map.sample_row_grey_float(std::span(values), key, r.left, r.top + i, s);
        auto* row = bitmap.get_row(i);
        // Values are stored as sampled, outside 0 to 1 as well; render_row clamps them when it
        // turns them into trail lengths.
        for (int32_t k = 0; k < width; ++k)
            row[k].channels[0] = values[static_cast<std::size_t>(k)];
    }
    block.mark_modified();
}

template <bool ClampsColours>
void BasicSmudgeImplementation<ClampsColours>::fill_output_block(RenderingBlock& block) const
{
    if (block.is_complete())
        raise_complete_block("output", block.get_rectangle(), this);
    if (block.is_high_precision())
    {
        // set_settings leaves this pointer null for a bypassed engine, so callers must check for
        // bypass before they request output.
        if (m_double_image_wind_function == nullptr)
            Zelk::Helpers::raise_check_failed_here("m_double_image_wind_function != 0",
                                                   L"Zero pointer to the double-precision wind function",
                                                   "render_wind");
        m_double_image_wind_function(*this, block);
    }
    else
    {
        if (m_float_image_wind_function == nullptr)
            Zelk::Helpers::raise_check_failed_here("m_float_image_wind_function != 0",
                                                   L"Zero pointer to the single-precision wind function",
                                                   "render_wind");
        m_float_image_wind_function(*this, block);
    }
    block.set_complete(true);
}

// The untyped pointer must come from an engine with the same ClampsColours value, as the cast
// cannot check it. Failures leave as exceptions; the result is true whenever the call returns.
template <bool ClampsColours>
bool BasicSmudgeImplementation<ClampsColours>::fill_input_cell(RenderingBlock& block, void* engine)
{
    static_cast<const BasicSmudgeImplementation*>(engine)->fill_input_block(block);
    return true;
}

template <bool ClampsColours>
bool BasicSmudgeImplementation<ClampsColours>::fill_radius_cell(MaskBlock& block, void* engine, void* /*argument*/)
{
    static_cast<const BasicSmudgeImplementation*>(engine)->fill_radius_block(block);
    return true;
}

template <bool ClampsColours>
bool BasicSmudgeImplementation<ClampsColours>::fill_output_cell(RenderingBlock& block, void* engine)
{
    static_cast<const BasicSmudgeImplementation*>(engine)->fill_output_block(block);
    return true;
}

// The member definitions live in this source file, so both variants must be instantiated here for
// other translation units to link against them.
template class BasicSmudgeImplementation<true>;
template class BasicSmudgeImplementation<false>;

} // namespace PVNLib
