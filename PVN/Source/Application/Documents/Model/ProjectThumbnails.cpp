#include "Application/Documents/Model/ProjectThumbnails.h"

#include "Controls/SystemColors.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>

namespace PVN
{

std::uint32_t ProjectThumbnails::get_placeholder_pixel()
{
    return Controls::Utils::blend_system_colors(0, 1000, 10).pack();
}

void ProjectThumbnails::make_placeholder(Controls::BitmapWrapper& bitmap, std::int32_t width, std::int32_t height)
{
    bitmap.create({static_cast<double>(std::max(width, 1)), static_cast<double>(std::max(height, 1))}, 1);
    fill_placeholder(bitmap);
}

void ProjectThumbnails::fill_placeholder(Controls::BitmapWrapper& bitmap)
{
    if (!bitmap.is_initialized())
        return;
    const std::uint32_t pixel = get_placeholder_pixel();
    Controls::BitmapWrapper::PixelBitmap& pixels = bitmap.get_bitmap();
    for (int y = 0; y < pixels.get_height(); ++y)
    {
        std::uint8_t* row = pixels.get_row_data(y);
        for (int x = 0; x < pixels.get_width(); ++x, row += 4)
        {
            row[0] = static_cast<std::uint8_t>(pixel & 0xFF);
            row[1] = static_cast<std::uint8_t>((pixel >> 8) & 0xFF);
            row[2] = static_cast<std::uint8_t>((pixel >> 16) & 0xFF);
            row[3] = 0;
        }
    }
}

void ProjectThumbnails::halve_working_size(std::int32_t& width, std::int32_t& height)
{
    for (int step = 0; step < 4 && std::min(width, height) >= 32 && std::max(width, height) >= 128; ++step)
    {
        width /= 2;
        height /= 2;
    }
}

void ProjectThumbnails::get_thumbnail_size(std::int32_t width, std::int32_t height, std::int32_t& thumbnail_width,
                                           std::int32_t& thumbnail_height)
{
    const double w = width;
    const double h = height;
    if (width > height)
    {
        const double side = width >= THUMBNAIL_SIDE ? THUMBNAIL_SIDE : w;
        thumbnail_width = static_cast<std::int32_t>(side);
        thumbnail_height = static_cast<std::int32_t>(std::ceil(side / (w / h)));
    }
    else
    {
        const double side = height >= THUMBNAIL_SIDE ? THUMBNAIL_SIDE : h;
        thumbnail_height = static_cast<std::int32_t>(side);
        thumbnail_width = static_cast<std::int32_t>(std::ceil(side / (h / w)));
    }
}

bool ProjectThumbnails::load_file(Controls::BitmapWrapper& bitmap, const std::wstring& path)
{
    if (!Zelk::IO::file_exists(path))
        return false;
    try
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        const Zelk::Graphics::BitmapMetadata header(file, Zelk::Graphics::storage_any);
        if (header.get_width() < 1 || header.get_height() < 1 || header.get_width() > MAX_FILE_SIDE ||
            header.get_height() > MAX_FILE_SIDE)
            return false;
        bitmap.read(file, 1);
        closer.close();
        return true;
    }
    catch (const Zelk::Exception&)
    {
        return false;
    }
}

} // namespace PVN
