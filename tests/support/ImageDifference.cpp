/*
 * Measures how far two RGBA float pictures differ, sample by sample, and reads and writes the
 * picture files involved. Both the comparison and the difference picture go through the same
 * sample rule, so they agree on NaN and infinities. A comparison first settles whether the sizes
 * match; its other results have a meaning only when they do.
 */
#include "ImageDifference.h"

#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ParvaneTest
{

namespace
{

// The offset counts floats, four to a pixel, from the start of the row, so x must lie inside the
// row.
const float* pixel_at(const ImageRGBA& image, int x, int y)
{
    return reinterpret_cast<const float*>(image.get_row_data(y)) + 4 * static_cast<std::ptrdiff_t>(x);
}

// Samples outside 0..1 (HDR files) and NaN compare as they are; NaN against NaN is no difference and NaN
// against a number is the largest difference there is.
double sample_difference(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b) ? 0.0 : HUGE_VAL;
    // Without this, infinity minus infinity would give NaN, which spoils the sum and never passes
    // the test for a new maximum.
    if (a == b) // equal infinities
        return 0.0;
    return std::fabs(static_cast<double>(a) - static_cast<double>(b));
}

} // namespace

std::string ImageDifference::describe() const
{
    if (!same_size)
        return "the pictures differ in size";
    // With no difference above zero no worst position was recorded, so there is none to print.
    if (max == 0.0)
        return "no difference";
    static const char* const channels[] = {"red", "green", "blue", "alpha"};
    char text[160];
    std::snprintf(text, sizeof text, "max difference %.6g (%.2f of 255) at (%d, %d) %s, mean difference %.6g", max,
                  max * 255.0, worst_x, worst_y, channels[worst_channel], mean);
    return text;
}

ImageRGBA read_image(const std::filesystem::path& path)
{
    ImageRGBA image;
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::load_bitmap(image, file, true, Zelk::Graphics::storage_any);
    closer.close();
    return image;
}

ImageDifference compare_images(const ImageRGBA& first, const ImageRGBA& second)
{
    ImageDifference result;
    if (first.get_width() != second.get_width() || first.get_height() != second.get_height())
        return result;
    result.same_size = true;
    double sum = 0.0;
    for (int y = 0; y < first.get_height(); ++y)
        for (int x = 0; x < first.get_width(); ++x)
        {
            const float* a = pixel_at(first, x, y);
            const float* b = pixel_at(second, x, y);
            for (int c = 0; c < 4; ++c)
            {
                const double difference = sample_difference(a[c], b[c]);
                sum += difference;
                // The strict comparison keeps the first of equal maxima, in row order and then
                // channel order.
                if (difference > result.max)
                {
                    result.max = difference;
                    result.worst_x = x;
                    result.worst_y = y;
                    result.worst_channel = c;
                }
            }
        }
    // The mean runs over all four channels: in a 2 by 1 picture, one sample off by 0.4 gives 0.4 /
    // 8 = 0.05. Starting with 4.0 keeps the product out of integer arithmetic.
    result.mean = sum / (4.0 * first.get_width() * first.get_height());
    return result;
}

void write_difference_image(const ImageRGBA& first, const ImageRGBA& second, const std::filesystem::path& path)
{
    const ImageDifference difference = compare_images(first, second);
    if (!difference.same_size)
        throw Zelk::ArgumentError(L"The pictures differ in size.");
    // Stretches the largest difference to full brightness: a maximum of 0.02 gives scale 50, so
    // 0.01 is drawn as 0.5. An infinite maximum would give scale 0, and infinity times 0 is NaN,
    // so the scale stays 1 and the cap below draws such samples at 1.
    const double scale = difference.max > 0.0 && std::isfinite(difference.max) ? 1.0 / difference.max : 1.0;
    ImageRGBA image(first.get_width(), first.get_height());
    for (int y = 0; y < first.get_height(); ++y)
        for (int x = 0; x < first.get_width(); ++x)
        {
            const float* a = pixel_at(first, x, y);
            const float* b = pixel_at(second, x, y);
            // The picture is written without alpha, so an alpha difference lifts all three colours
            // and shows as at least that level of grey.
            const double alpha = sample_difference(a[3], b[3]);
            float* out = reinterpret_cast<float*>(image.get_row_data(y)) + 4 * static_cast<std::ptrdiff_t>(x);
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<float>(std::min(1.0, std::max(sample_difference(a[c], b[c]), alpha) * scale));
            out[3] = 1.0f;
        }
    std::filesystem::create_directories(path.parent_path());
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(image, file, Zelk::Graphics::png_rgb, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    closer.close();
}

// Keeps the alpha channel and, unlike the difference picture, creates no folders for the path.
void write_png_image(ImageRGBA& image, const std::filesystem::path& path)
{
    Zelk::IO::File file(path.wstring(), Zelk::IO::File::mode_create);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_png(image, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_best);
    closer.close();
}

} // namespace ParvaneTest
