#include "PVNLibComponents/ImageInput.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLibComponents/PixelCoordinates.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PVNLib
{

namespace
{

// 1 above 1, the value above 0, else 0 (NaN included).
double limit_channel(double v)
{
    if (v > 1.0)
        return 1.0;
    return v > 0.0 ? v : 0.0;
}

// The colours of `count` pixels side by side in a row of a block, as read_pixel gives them one by one, limited
// to 0..1 when `clamps` is set. Integer channels already are: the largest value times its read factor is 1.
template <int32_t ChannelFormat>
void read_pixels(const std::uint8_t* bytes, double* out, int32_t count, bool clamps)
{
    using Pixel = Zelk::Graphics::PixelOfFormat<ImageBlock::rgba_format_of(ChannelFormat)>;
    using Traits = Zelk::Graphics::ChannelTraits<Pixel::channel_format>;
    int32_t k = 0;
#if defined(__SSE2__)
    if constexpr (Pixel::channel_format == Zelk::Graphics::ChannelInfo::U8 ||
                  Pixel::channel_format == Zelk::Graphics::ChannelInfo::U16)
    {
        // Each channel widened to 32 bits and converted exactly, then scaled by the same factor.
        const __m128d factor = _mm_set1_pd(Traits::read_factor);
        const __m128i zero = _mm_setzero_si128();
        for (; k < count; ++k)
        {
            __m128i channels;
            if constexpr (Traits::size == 1)
            {
                int packed;
                std::memcpy(&packed, bytes + 4 * std::ptrdiff_t(k), 4);
                channels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
            }
            else
            {
                channels = _mm_unpacklo_epi16(
                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * std::ptrdiff_t(k))), zero);
            }
            double* pixel = out + 4 * std::ptrdiff_t(k);
            _mm_storeu_pd(pixel, _mm_mul_pd(_mm_cvtepi32_pd(channels), factor));
            _mm_storeu_pd(pixel + 2, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(channels, 8)), factor));
        }
        return;
    }
#endif
    for (; k < count; ++k)
    {
        double* pixel = out + 4 * std::ptrdiff_t(k);
        ImageBlock::read_pixel<ChannelFormat>(bytes + std::ptrdiff_t(sizeof(Pixel)) * k, pixel);
        if (!Traits::is_integer && clamps)
            for (int c = 0; c < 4; ++c)
                pixel[c] = limit_channel(pixel[c]);
    }
}

} // namespace

ImageInputMap::ImageInputMap(ComponentManager* manager, const ComponentCreateParams& params, bool scalable, bool clamps,
                             const wchar_t* class_name)
    : ExchangeInputMap(manager, params, scalable, class_name), m_clamps(clamps)
{
}

ImageInputMap::~ImageInputMap()
{
    prepare_destruction();
}

bool ImageInputMap::holds_working_data(DataExchange& exchange) const
{
    return exchange.get_working_image_cache() == m_image_cache;
}

void ImageInputMap::take_working_data(DataExchange& exchange, int32_t width, int32_t height)
{
    m_image_cache = exchange.get_working_image_cache();
}

void ImageInputMap::forget_working_data()
{
    m_image_cache.reset();
}

void ImageInputMap::finish_color(SampleRecord& out, const double* color) const
{
    if (m_clamps)
    {
        out.red = limit_channel(color[0]);
        out.green = limit_channel(color[1]);
        out.blue = limit_channel(color[2]);
        out.alpha = limit_channel(color[3]);
        return;
    }
    out.red = color[0];
    out.green = color[1];
    out.blue = color[2];
    out.alpha = color[3];
}

void ImageInputMap::compute_sample(SampleRecord& record, SamplingContext& context, const MetadataStack* states,
                                   uint64_t caller_key)
{
    ImageBitmapCache* const cache = m_image_cache.get();
    const bool mirror = is_mirrored();
    sample_picture<4>(
        record, [cache, mirror](int32_t i, int32_t j, double* color) { cache->get_color(color, i, j, mirror); },
        [this](SampleRecord& out, const double* color) { finish_color(out, color); });
}

template <class PointAt>
bool ImageInputMap::read_points(double* rgba, int32_t count, const PointAt& point_at)
{
    if (!m_image_cache)
        return false;
    ImageBitmapCache::RunReader reader(*m_image_cache, is_mirrored());
    const auto read = [&reader](int32_t i, int32_t j, double* color) { reader.read(color, i, j); };
    const auto finish = [this](SampleRecord& out, const double* color) { finish_color(out, color); };
    for (int32_t k = 0; k < count; ++k)
    {
        SampleRecord record;
        point_at(k, record.x, record.y);
        sample_picture<4>(record, read, finish);
        double* out = rgba + 4 * std::ptrdiff_t(k);
        out[0] = record.red;
        out[1] = record.green;
        out[2] = record.blue;
        out[3] = record.alpha;
    }
    return true;
}

template <int32_t ChannelFormat>
void ImageInputMap::read_row(double* rgba, int32_t count, double x, double dx, double y)
{
    constexpr std::ptrdiff_t pixel_size =
        sizeof(Zelk::Graphics::PixelOfFormat<ImageBlock::rgba_format_of(ChannelFormat)>);
    ImageBitmapCache::RunReader reader(*m_image_cache, is_mirrored());
    const auto read = [&reader](int32_t i, int32_t j, double* color) { reader.read(color, i, j); };
    const auto finish = [this](SampleRecord& out, const double* color) { finish_color(out, color); };
    const double e = get_snap_tolerance();
    const double scale_x = get_scale_x();
    const int32_t width = reader.get_width();
    const bool mirror = reader.is_mirrored();

    // The folded row that the points read when the row falls on pixel centres, else -1 (every point
    // interpolates, or the row is not a valid sample position).
    int32_t row = -1;
    const double py = y * get_scale_y() - 0.5;
    if (std::abs(py) < 10000000.0)
    {
        const int32_t iy = floor_within_reach(py);
        const double fy = std::abs(py - iy);
        if (fy <= e || fy >= 1.0 - e)
            row = ImageBitmapCache::fold(fy <= e ? iy : iy + 1, reader.get_height(), mirror);
    }

    // The bytes of that row in the block last read, which covers the columns [left, right).
    const std::uint8_t* row_bytes = nullptr;
    int32_t left = 0;
    int32_t right = 0;
    for (int32_t k = 0; k < count; ++k)
    {
        double* out = rgba + 4 * std::ptrdiff_t(k);
        // x advances by repeated addition, as the passes step.
        const double at = x;
        x += dx;
        if (row >= 0)
        {
            const double px = at * scale_x - 0.5;
            if (std::abs(px) < 10000000.0)
            {
                const int32_t ix = floor_within_reach(px);
                const double fx = std::abs(px - ix);
                if (fx <= e || fx >= 1.0 - e)
                {
                    const int32_t unfolded = fx <= e ? ix : ix + 1;
                    const int32_t column = ImageBitmapCache::fold(unfolded, width, mirror);
                    if (column < left || column >= right)
                    {
                        const ImageBlock& block = reader.block_at(column, row);
                        left = block.get_rect().left;
                        right = block.get_rect().right;
                        row_bytes = block.get_row(row - block.get_rect().top);
                    }
                    // The points after it that fall on the next columns' centres of the block (as each point
                    // would by itself: the same test), read as one run.
                    int32_t run = 1;
                    if (column == unfolded)
                    {
                        const int32_t most = std::min(right - column, count - k);
                        while (run < most)
                        {
                            const double p = x * scale_x - 0.5;
                            if (!(std::abs(p) < 10000000.0))
                                break;
                            const int32_t i = floor_within_reach(p);
                            const double f = std::abs(p - i);
                            if ((f <= e ? i : f >= 1.0 - e ? i + 1 : -1) != column + run)
                                break;
                            x += dx;
                            ++run;
                        }
                    }
                    read_pixels<ChannelFormat>(row_bytes + (column - left) * pixel_size, out, run, m_clamps);
                    k += run - 1;
                    continue;
                }
            }
        }
        SampleRecord record;
        record.x = at;
        record.y = y;
        sample_picture<4>(record, read, finish);
        out[0] = record.red;
        out[1] = record.green;
        out[2] = record.blue;
        out[3] = record.alpha;
        // The reader may have moved to another block.
        left = right = 0;
    }
}

bool ImageInputMap::compute_span(double* rgba, int32_t count, double x, double dx, double y, SamplingContext&, uint64_t)
{
    if (!m_image_cache)
        return false;
    if (!is_particle() && !m_image_cache->is_solid_color())
    {
        switch (m_image_cache->get_channel_format())
        {
        case 0:
            read_row<0>(rgba, count, x, dx, y);
            return true;
        case 1:
            read_row<1>(rgba, count, x, dx, y);
            return true;
        case 2:
            read_row<2>(rgba, count, x, dx, y);
            return true;
        case 3:
            read_row<3>(rgba, count, x, dx, y);
            return true;
        case 4:
            read_row<4>(rgba, count, x, dx, y);
            return true;
        case 5:
            read_row<5>(rgba, count, x, dx, y);
            return true;
        default:
            break;
        }
    }
    // x advances by repeated addition, as the passes step.
    return read_points(rgba, count, [&x, dx, y](int32_t, double& at_x, double& at_y) {
        at_x = x;
        at_y = y;
        x += dx;
    });
}

bool ImageInputMap::compute_points(double* rgba, int32_t count, const double* xs, const double* ys, SamplingContext&,
                                   uint64_t)
{
    return read_points(rgba, count, [xs, ys](int32_t k, double& at_x, double& at_y) {
        at_x = xs[k];
        at_y = ys[k];
    });
}

ComponentInterfaceDescription ImageInputMap::get_class_interface_description()
{
    return ComponentInterfaceDescription();
}

void ImageInputMap::create_component_schema(Serialization::Schema& item)
{
    FilterComponent::create_component_schema(item);
}

void ImageInputMap::create_defaults_schema(Serialization::Schema& item)
{
    FilterComponent::create_defaults_schema(item);
}

} // namespace PVNLib
