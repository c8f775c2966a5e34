// Compares two pictures channel by channel, in the manner of OpenImageIO's idiff and GEGL's imgcmp: the
// largest and the mean absolute difference of the RGBA samples (0..1), checked against a tolerance, and a
// picture of the differences for a person to look at.
#pragma once

#include "Zelk_Graphics/Bitmap.h"

#include <filesystem>
#include <string>

namespace ParvaneTest
{

using ImageRGBA = Zelk::Graphics::BitmapRGBA_F32;

struct ImageTolerance
{
    double max = 2.0 / 255.0;   // largest difference of one sample
    double mean = 0.25 / 255.0; // mean difference over every sample
};

struct ImageDifference
{
    bool same_size = false;
    double max = 0.0;  // largest absolute difference of a sample
    double mean = 0.0; // mean absolute difference over every sample (4 per pixel)
    int worst_x = 0;   // where the largest difference is (first such sample)
    int worst_y = 0;
    int worst_channel = 0; // 0 red, 1 green, 2 blue, 3 alpha

    bool within(const ImageTolerance& tolerance) const
    {
        return same_size && max <= tolerance.max && mean <= tolerance.mean;
    }
    // One line: sizes or "max ... at (x, y) channel, mean ...".
    std::string describe() const;
};

// Reads a picture file in any format the image readers know, as RGBA with samples 0..1 (alpha 1 for files
// without one). Raises the reader's error.
ImageRGBA read_image(const std::filesystem::path& path);

ImageDifference compare_images(const ImageRGBA& first, const ImageRGBA& second);

// Writes an 8-bit RGB PNG of the absolute differences, stretched so that the largest shows white (an alpha
// difference shows in all three channels); the two pictures must have the same size.
void write_difference_image(const ImageRGBA& first, const ImageRGBA& second, const std::filesystem::path& path);

// Writes an 8-bit RGBA PNG of the picture.
void write_png_image(ImageRGBA& image, const std::filesystem::path& path);

} // namespace ParvaneTest
