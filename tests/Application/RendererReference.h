// The independent truth for what the windows save: pictures made by the tests, the command-line renderer's
// picture of a filter over them, and the largest difference between two pictures.
#pragma once

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace ParvaneApplicationTest
{

// The picture written as an 8-bit RGBA PNG file.
inline void write_png_picture(Zelk::Graphics::BitmapRGBA_U8& bitmap, const std::filesystem::path& path)
{
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_fast);
    file.release();
}

// A picture whose points differ in every row and column.
inline Zelk::Graphics::BitmapRGBA_U8 gradient_picture(int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(40 + x * 170 / width),
                                     static_cast<std::uint8_t>(40 + y * 170 / height),
                                     static_cast<std::uint8_t>((x + y) % 200 + 30), 255}};
    return bitmap;
}

// The same picture written as a PNG file.
inline void write_gradient_png(const std::filesystem::path& path, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap = gradient_picture(width, height);
    write_png_picture(bitmap, path);
}

// The picture made factor times larger, each point a square of factor x factor points: a picture that a preview
// reduced by the factor shows as the smaller one, every mean of a square exact.
inline Zelk::Graphics::BitmapRGBA_U8 enlarged_picture(const Zelk::Graphics::BitmapRGBA_U8& picture, int factor)
{
    Zelk::Graphics::BitmapRGBA_U8 enlarged(picture.get_width() * factor, picture.get_height() * factor);
    for (int y = 0; y < enlarged.get_height(); ++y)
        for (int x = 0; x < enlarged.get_width(); ++x)
            enlarged.get_row(y)[x] = picture.get_row(y / factor)[x / factor];
    return enlarged;
}

// The picture file in any format the program reads, as 8-bit RGBA.
inline Zelk::Graphics::BitmapRGBA_U8 read_picture(const std::filesystem::path& path)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap;
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
    Zelk::Graphics::load_bitmap(bitmap, file, false, 0);
    file.release();
    return bitmap;
}

// The renderer's PNG of the filter file's preset over the task's picture (its Image element's attributes),
// written to output and read back.
inline Zelk::Graphics::BitmapRGBA_U8 render_task_with_renderer(const std::string& image_attributes,
                                                               const std::filesystem::path& filter,
                                                               const std::filesystem::path& output, int preset)
{
    const std::filesystem::path tasks = output.parent_path() / (output.filename().string() + ".tasks.xml");
    std::ofstream(tasks) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Tasks><Task><Image " << image_attributes
                         << "/><Selection value=\"\"/><Result path=\"" << output.string()
                         << "\" format=\"PNG\"/><Filter value=\"" << filter.string() << "\"/><Preset value=\"" << preset
                         << "\"/></Task></Tasks>\n";
    const std::string command = std::string("\"") + PARVANE_CMDRENDERER + "\" \"" + tasks.string() + "\" >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return read_picture(output);
}

// The renderer's PNG of the filter file's preset over the picture, written to output and read back.
inline Zelk::Graphics::BitmapRGBA_U8 render_with_renderer(const std::filesystem::path& filter,
                                                          const std::filesystem::path& picture,
                                                          const std::filesystem::path& output, int preset = 0)
{
    return render_task_with_renderer("value=\"" + picture.string() + "\" width=\"0\" height=\"0\"", filter, output,
                                     preset);
}

// The renderer's PNG of the filter file's preset over a white picture of width x height pixels.
inline Zelk::Graphics::BitmapRGBA_U8 render_blank_with_renderer(const std::filesystem::path& filter, int width,
                                                                int height, const std::filesystem::path& output)
{
    return render_task_with_renderer("value=\"\" width=\"" + std::to_string(width) + "\" height=\"" +
                                         std::to_string(height) + "\"",
                                     filter, output, 0);
}

// The largest difference of a colour channel between two pictures of one size (256 for pictures of two sizes).
inline int largest_difference(const Zelk::Graphics::BitmapRGBA_U8& a, const Zelk::Graphics::BitmapRGBA_U8& b)
{
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            for (int c = 0; c < 3; ++c)
                largest =
                    std::max(largest, std::abs(int(a.get_row(y)[x].channels[c]) - int(b.get_row(y)[x].channels[c])));
    return largest;
}

// The mean difference of the colour channels between two pictures of one size (256 for pictures of two sizes).
inline double mean_difference(const Zelk::Graphics::BitmapRGBA_U8& a, const Zelk::Graphics::BitmapRGBA_U8& b)
{
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height() || a.get_width() == 0)
        return 256;
    double sum = 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x)
            for (int c = 0; c < 3; ++c)
                sum += std::abs(int(a.get_row(y)[x].channels[c]) - int(b.get_row(y)[x].channels[c]));
    return sum / (3.0 * a.get_width() * a.get_height());
}

} // namespace ParvaneApplicationTest
