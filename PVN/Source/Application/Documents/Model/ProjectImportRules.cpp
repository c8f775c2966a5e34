#include "Application/Documents/Model/ProjectImportRules.h"

#include "Application/Documents/Model/ProjectImage.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

namespace
{

constexpr std::int32_t THUMBNAIL_SIDE = 128;

} // namespace

void ImportChecksum::add(const unsigned char* bytes, std::size_t size)
{
    // The sums wrap as the one-call computation's do; only the final value is reduced.
    for (std::size_t index = (m_offset % 2 == 0) ? 0 : 1; index < size; index += 2)
    {
        m_s1 += bytes[index];
        m_s2 += m_s1;
    }
    m_offset += size;
}

std::uint32_t ImportChecksum::get_value() const
{
    return ((m_s2 % 65521) << 16) | (m_s1 % 65521);
}

bool get_import_extension(const std::wstring& path, std::wstring& extension)
{
    std::wstring folder;
    std::wstring file;
    Zelk::IO::split_path(path, folder, file);
    const std::size_t dot = file.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    extension = file.substr(dot + 1);
    return ProjectImage::is_valid_extension(extension);
}

std::wstring get_import_file_name(std::uint32_t id, const std::wstring& extension)
{
    return Zelk::Strings::format(L"%u.%ls", id, extension.c_str());
}

void get_import_thumbnail_size(std::int32_t width, std::int32_t height, std::int32_t& thumbnail_width,
                               std::int32_t& thumbnail_height)
{
    thumbnail_width = 0;
    thumbnail_height = 0;
    if (width <= 0 || height <= 0)
        return;
    const double ratio = static_cast<double>(std::max(width, height)) / static_cast<double>(std::min(width, height));
    if (width > height)
    {
        thumbnail_width = std::min(width, THUMBNAIL_SIDE);
        thumbnail_height = static_cast<std::int32_t>(std::ceil(thumbnail_width / ratio));
    }
    else
    {
        thumbnail_height = std::min(height, THUMBNAIL_SIDE);
        thumbnail_width = static_cast<std::int32_t>(std::ceil(thumbnail_height / ratio));
    }
}

void scale_import_thumbnail(const Zelk::Graphics::BitmapRGBA_U8& source, Zelk::Graphics::BitmapRGBA_U8& target)
{
    const std::int32_t source_width = source.get_width();
    const std::int32_t source_height = source.get_height();
    const std::int32_t width = target.get_width();
    const std::int32_t height = target.get_height();
    if (source_width <= 0 || source_height <= 0 || width <= 0 || height <= 0)
        return;
    for (std::int32_t y = 0; y < height; ++y)
    {
        const std::int32_t top = static_cast<std::int32_t>(static_cast<std::int64_t>(y) * source_height / height);
        const std::int32_t bottom = std::max<std::int32_t>(
            top + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(y + 1) * source_height / height));
        std::uint8_t* row = target.get_row_data(y);
        for (std::int32_t x = 0; x < width; ++x)
        {
            const std::int32_t left = static_cast<std::int32_t>(static_cast<std::int64_t>(x) * source_width / width);
            const std::int32_t right = std::max<std::int32_t>(
                left + 1, static_cast<std::int32_t>(static_cast<std::int64_t>(x + 1) * source_width / width));
            std::uint64_t sums[4] = {0, 0, 0, 0};
            for (std::int32_t sy = top; sy < bottom; ++sy)
            {
                const std::uint8_t* pixels = source.get_row_data(sy);
                for (std::int32_t sx = left; sx < right; ++sx)
                    for (int channel = 0; channel < 4; ++channel)
                        sums[channel] += pixels[sx * 4 + channel];
            }
            const std::uint64_t count =
                static_cast<std::uint64_t>(bottom - top) * static_cast<std::uint64_t>(right - left);
            for (int channel = 0; channel < 4; ++channel)
                row[x * 4 + channel] = static_cast<std::uint8_t>((sums[channel] + count / 2) / count);
        }
    }
}

} // namespace PVN
