/*
 * Backs the drawing tests with a bitmap that is filled on creation and then read or written pixel
 * by pixel.
 */
#include "DrawingTestSupport.h"

namespace ControlsTests
{

Canvas::Canvas(double width, double height, unsigned scale, Rgb fill)
{
    wrapper = std::make_unique<Controls::BitmapWrapper>();
    // The size is in points, so the loops below take their limits from the bitmap, which counts
    // pixels.
    wrapper->create({width, height}, scale);
    auto& bitmap = wrapper->get_bitmap();
    for (int y = 0; y < bitmap.get_height(); ++y)
        for (int x = 0; x < bitmap.get_width(); ++x)
            set(x, y, fill);
}

Canvas::~Canvas()
{
    wrapper->release();
}

Rgb Canvas::at(int x, int y) const
{
    // Pixels are four bytes wide and the coordinates are not checked, so callers must stay inside
    // the bitmap.
    const std::uint8_t* pixel = wrapper->get_bitmap().get_row_data(y) + x * 4;
    return {pixel[0], pixel[1], pixel[2]};
}

int Canvas::alpha_at(int x, int y) const
{
    return wrapper->get_bitmap().get_row_data(y)[x * 4 + 3];
}

void Canvas::set(int x, int y, Rgb color, int fourth)
{
    std::uint8_t* pixel = wrapper->get_bitmap().get_row_data(y) + x * 4;
    for (int i = 0; i < 3; ++i)
        pixel[i] = static_cast<std::uint8_t>(color[i]);
    pixel[3] = static_cast<std::uint8_t>(fourth);
}

} // namespace ControlsTests
