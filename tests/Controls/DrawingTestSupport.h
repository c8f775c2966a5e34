// Helpers of the drawing tests: wrappers released at the end of a test and pixel probes of
// wrapper bitmaps.
#pragma once

#include "Controls/BitmapWrapper.h"

#include <array>
#include <cstdint>
#include <memory>

namespace ControlsTests
{

using Rgb = std::array<int, 3>;

// A wrapper of the size in points, filled with an opaque colour.
struct Canvas
{
    Canvas(double width, double height, unsigned scale = 1, Rgb fill = {255, 255, 255});
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Controls::BitmapWrapper* operator->() { return wrapper.get(); }
    Controls::BitmapWrapper& operator*() { return *wrapper; }
    // Red, green and blue of the pixel (x, y).
    Rgb at(int x, int y) const;
    int alpha_at(int x, int y) const;
    void set(int x, int y, Rgb color, int fourth = 255);

    std::unique_ptr<Controls::BitmapWrapper> wrapper;
};

} // namespace ControlsTests
