// Checked lookups of the pixel format tables.
#include "Zelk_Graphics/Pixel.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"

namespace Zelk::Graphics
{

void raise_invalid_pixel_format(int32_t format)
{
    throw InvalidBitmapPixelFormat(Strings::format(L"Invalid bitmap pixel format %i.", format));
}

int32_t pixel_format_size(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    // The table lookup has no bounds check of its own, so the test must come first.
    return Tables::pixel_size[format];
}

int32_t pixel_format_channel_format(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    return Tables::channel_format[format];
}

int32_t pixel_format_channel_size(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    return Tables::channel_size[format];
}

bool pixel_format_has_alpha(int32_t format)
{
    if (!is_valid_pixel_format(format))
        raise_invalid_pixel_format(format);
    // Valid formats shift by at most 26, within the mask's 32 bits. For RGBA_U8 (5) the shift
    // leaves 0x111111, whose low bit is set; for GREY_U8 (6) it leaves 0x88888, giving false.
    return (Tables::alpha_mask >> format) & 1u;
}

} // namespace Zelk::Graphics
