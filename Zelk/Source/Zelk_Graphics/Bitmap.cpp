// Size and copy checks shared by all bitmaps, and the lookup of
// double-resolution picture resources.
#include "Zelk_Graphics/Bitmap.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <limits>

namespace Zelk::Graphics
{

void BitmapBase::check_dimensions(int width, int height)
{
    if (width < 1 || width > max_dimension || height < 1 || height > max_dimension)
        throw InvalidBitmapDimensions(Strings::format(L"Invalid bitmap dimensions %ix%i.", width, height));
}

std::size_t BitmapBase::get_storage_size(int width, int height, int pixel_size)
{
    check_dimensions(width, height);
    uint64_t bytes = 0;
    if (pixel_size < 1 ||
        __builtin_mul_overflow(static_cast<uint64_t>(width) * static_cast<uint64_t>(height),
                               static_cast<uint64_t>(pixel_size), &bytes) ||
        bytes > static_cast<uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        throw InvalidBitmapDimensions(Strings::format(L"Invalid bitmap dimensions %ix%i.", width, height));
    return static_cast<std::size_t>(bytes);
}

void BitmapBase::set_dimensions(int width, int height)
{
    check_dimensions(width, height);
    m_width = width;
    m_height = height;
}

bool BitmapBase::check_fetch_target(const IntRect& target) const
{
    // 64-bit differences: extreme coordinates must not wrap into an empty rectangle.
    if (std::min(static_cast<int64_t>(target.right) - target.left, static_cast<int64_t>(target.bottom) - target.top) <=
        0)
        return false;
    if (target.left >= 0 && target.left < m_width && target.top >= 0 && target.top < m_height && target.right > 0 &&
        target.right <= m_width && target.bottom > 0 && target.bottom <= m_height)
        return true;
    throw InvalidBlitParameters(
        Strings::format(L"Invalid target fetch rectangle (%i;%i %i;%i) for bitmap %p (dimensions %ix%i).", target.left,
                        target.top, target.right, target.bottom, static_cast<const void*>(this), m_width, m_height));
}

void BitmapBase::check_fetch_not_self(const BitmapBase& source) const
{
    if (&source == this)
        throw Zelk::ArgumentError(
            Strings::format(L"Cannot fetch bitmap %p to itself.", static_cast<const void*>(this)));
}

void BitmapBase::check_fetch(const BitmapBase& source) const
{
    check_fetch_not_self(source);
    if (source.m_width != m_width || source.m_height != m_height)
        throw InvalidBlitParameters(
            Strings::format(L"Cannot fetch bitmap %p (dimensions %ix%i) to bitmap %p (dimensions %ux%u).",
                            static_cast<const void*>(&source), source.m_width, source.m_height,
                            static_cast<const void*>(this), m_width, m_height));
}

bool BitmapBase::check_fetch_region_at_origin(const BitmapBase& source, const IntRect& target) const
{
    check_fetch_not_self(source);
    if (!check_fetch_target(target))
        return false;
    if (source.m_width >= target.right - target.left && source.m_height >= target.bottom - target.top)
        return true;
    throw InvalidBlitParameters(Strings::format(
        L"Invalid source fetch rectangle (%i;%i %i;%i) for bitmap %p (dimensions %ux%u).", target.left, target.top,
        target.right, target.bottom, static_cast<const void*>(&source), source.m_width, source.m_height));
}

bool BitmapBase::check_fetch_region(const BitmapBase& source, const IntRect& target, int source_x, int source_y) const
{
    check_fetch_not_self(source);
    if (!check_fetch_target(target))
        return false;
    // 64-bit sums: an origin near the integer limit must not wrap into range.
    const int64_t end_x = static_cast<int64_t>(source_x) + (target.right - target.left);
    const int64_t end_y = static_cast<int64_t>(source_y) + (target.bottom - target.top);
    if (source_x >= 0 && source_y >= 0 && end_x <= source.m_width && end_y <= source.m_height)
        return true;
    throw InvalidBlitParameters(
        Strings::format(L"Invalid source fetch rectangle/origin (%i;%i %i;%i/%i;%i) for bitmap %p (dimensions %ux%u).",
                        target.left, target.top, target.right, target.bottom, source_x, source_y,
                        static_cast<const void*>(&source), source.m_width, source.m_height));
}

void BitmapBase::raise_invalid_scanline(int row) const
{
    throw InvalidBlitParameters(Strings::format(L"Invalid scanline %u (must be 0-%i) for bitmap %p.",
                                                static_cast<unsigned>(row), m_height, static_cast<const void*>(this)));
}

std::wstring get_scaled_image_path(const std::wstring& path, int& scale)
{
    if (scale == 2)
    {
        const std::size_t dot = path.rfind(L'.');
        std::wstring candidate;
        if (dot != std::wstring::npos && dot >= 1)
            candidate = path.substr(0, dot) + L"@2x" + path.substr(dot);
        else
            candidate = path + L"@2x";
        if (Zelk::IO::file_exists(candidate))
            return candidate;
    }
    scale = 1;
    return path;
}

} // namespace Zelk::Graphics
