// pvn-thumbnail: writes a picture scaled to fit a square as an 8-bit RGBA PNG: larger pictures are averaged
// over each thumbnail pixel's area, smaller ones are enlarged with whole pixels so that they stay sharp.
// Usage: pvn-thumbnail picture thumbnail.png side
#include "ImageDifference.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char** argv)
{
    const int side = argc == 4 ? std::atoi(argv[3]) : 0;
    if (side < 1 || side > 4096)
    {
        std::fprintf(stderr, "Usage: pvn-thumbnail picture thumbnail.png side (1 to 4096)\n");
        return 2;
    }
    try
    {
        const ParvaneTest::ImageRGBA source = ParvaneTest::read_image(argv[1]);
        const int width = source.get_width();
        const int height = source.get_height();
        const int longest = std::max(width, height);
        // Enlarge by a whole factor, or shrink to the side.
        const double scale = longest < side ? std::floor(double(side) / longest) : double(side) / longest;
        const int out_width = std::max(1, static_cast<int>(std::lround(width * scale)));
        const int out_height = std::max(1, static_cast<int>(std::lround(height * scale)));
        ParvaneTest::ImageRGBA thumbnail(out_width, out_height);
        for (int y = 0; y < out_height; ++y)
        {
            const int y0 = std::min(height - 1, static_cast<int>(y / scale));
            const int y1 = std::clamp(static_cast<int>((y + 1) / scale), y0 + 1, height);
            for (int x = 0; x < out_width; ++x)
            {
                const int x0 = std::min(width - 1, static_cast<int>(x / scale));
                const int x1 = std::clamp(static_cast<int>((x + 1) / scale), x0 + 1, width);
                double sum[4] = {0, 0, 0, 0};
                for (int sy = y0; sy < y1; ++sy)
                    for (int sx = x0; sx < x1; ++sx)
                    {
                        const float* pixel = reinterpret_cast<const float*>(source.get_row_data(sy)) + 4 * sx;
                        for (int c = 0; c < 4; ++c)
                            sum[c] += pixel[c];
                    }
                float* out = reinterpret_cast<float*>(thumbnail.get_row_data(y)) + 4 * x;
                const double count = double(x1 - x0) * (y1 - y0);
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<float>(sum[c] / count);
            }
        }
        ParvaneTest::write_png_image(thumbnail, argv[2]);
        return 0;
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "pvn-thumbnail: %ls\n", error.get_message().c_str());
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "pvn-thumbnail: %s\n", error.what());
    }
    return 2;
}
