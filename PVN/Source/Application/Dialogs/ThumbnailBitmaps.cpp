/*
 * Prepares rendered pictures for thumbnail controls, by blending over a checkerboard, by plain
 * conversion to bytes, or by fading a border. The float variants convert through to_8bit_bitmap()
 * and then follow the byte path. Each function works on its arguments alone.
 */
#include "Application/Dialogs/ThumbnailBitmaps.h"

#include "Controls/SystemColors.h"

#include "Controls/ThumbnailBlend.h"
#include "Controls/Widgets/ControlInputPreview.h"
#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

// Tests a half-open range, so end may equal limit and an empty range passes; a reversed one fails.
bool inside(std::int64_t first, std::int64_t end, std::int64_t limit)
{
    return first >= 0 && first <= end && end <= limit;
}

} // namespace

void blend_on_checkerboard(ByteBitmap& destination, const FloatBitmap& source, const Controls::BlendRect& rectangle,
                           const Zelk::Graphics::IntPoint& source_origin,
                           const Zelk::Graphics::IntPoint& pattern_origin, double cell_width, double cell_height,
                           bool dither)
{
    if (destination.get_display_scale() != source.get_display_scale())
        throw Zelk::ArgumentError(L"Bitmap resolution mismatch in blending operation.");
    // Computed in 64 bits, so that extreme rectangle edges cannot overflow before they are tested.
    // With a source 100 wide, an origin of 90 and a width of 20 end at 110 and are refused.
    const std::int64_t width = std::int64_t(rectangle.right) - rectangle.left;
    const std::int64_t height = std::int64_t(rectangle.bottom) - rectangle.top;
    if (!inside(rectangle.left, rectangle.right, destination.get_width()) ||
        !inside(rectangle.top, rectangle.bottom, destination.get_height()) ||
        !inside(source_origin.x, source_origin.x + width, source.get_width()) ||
        !inside(source_origin.y, source_origin.y + height, source.get_height()))
        throw Zelk::ArgumentError(L"Blending rectangle lies outside the bitmaps.");
    // The template places the pattern at the block's origin plus the source position.
    Controls::blend_rendering_block(destination, source, rectangle, source_origin.x, source_origin.y, pattern_origin.x,
                                    pattern_origin.y, cell_width, cell_height, dither, 0,
                                    Controls::ThumbnailBlend::NoiseUnit::RECIPROCAL);
}

ByteBitmap to_8bit_bitmap(const FloatBitmap& bitmap)
{
    ByteBitmap result;
    Controls::ThumbnailBlend::to_8bit(bitmap, result);
    return result;
}

void assign_float_bitmap(Controls::BitmapWrapper& wrapper, const FloatBitmap& bitmap)
{
    wrapper.assign(to_8bit_bitmap(bitmap));
}

void set_preview_bitmap(Controls::ControlInputPreview& preview, const ByteBitmap& bitmap)
{
    preview.set_source_image(bitmap);
    preview.invalidate();
}

void set_preview_float_bitmap(Controls::ControlInputPreview& preview, const FloatBitmap& bitmap)
{
    set_preview_bitmap(preview, to_8bit_bitmap(bitmap));
}

ByteBitmap faded_border_pixels(const Zelk::Graphics::BitmapBGR_U8& source, int border)
{
    const int width = source.get_width();
    const int height = source.get_height();
    const Controls::RGBColor text = Controls::Utils::get_system_color(1000);
    // Listed blue, green, red, so that index c means the same colour here as in the source pixels.
    const std::uint8_t toward[3] = {text.blue, text.green, text.red};
    ByteBitmap pixels(width, height);
    for (int y = 0; y < height; ++y)
    {
        const auto* in = source.get_row(y);
        std::uint8_t* out = pixels.get_row_data(y);
        for (int x = 0; x < width; ++x)
        {
            // With a width of 10 and a border of 2, columns 0, 1, 8 and 9 are edge. A border of 0
            // fades nothing; one of half the size or more fades the whole picture.
            const bool edge = x < border || y < border || x >= width - border || y >= height - border;
            for (int c = 0; c < 3; ++c)
            {
                // A channel of 200 faded towards 50 becomes 140 + 15 = 155. The 0.5 added below
                // rounds to nearest, since the cast alone would cut 154.99 down to 154.
                const double value = edge ? in[x].channels[c] * 0.7 + toward[c] * 0.3 : in[x].channels[c];
                // The output order is reversed: blue (c = 0) goes to byte 2 and red (c = 2) to
                // byte 0.
                out[x * 4 + (2 - c)] = static_cast<std::uint8_t>(value + 0.5);
            }
            out[x * 4 + 3] = 255;
        }
    }
    return pixels;
}

} // namespace PVN
