// pvn-curve-presets-picture: draws every curve preset of a presets file in one picture, a grid of small plots
// in file order ("Linear", the built-in preset, first), each curve sampled through the engine as a curve
// input samples it. Prints one line per plot, "row<TAB>column<TAB>name" (from 1), for the caption table.
// Usage: pvn-curve-presets-picture folder picture.png   (folder holds CurvePresets.xml)
#include "ImageDifference.h"
#include "PresetCurves.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/CurvePresets.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

using namespace PVNLib;

constexpr int COLUMNS = 7;
constexpr int CELL_WIDTH = 128;
constexpr int CELL_HEIGHT = 100;
// The unit square of a plot inside its cell.
constexpr int PLOT_LEFT = 10;
constexpr int PLOT_TOP = 8;
constexpr int PLOT_WIDTH = 108;
constexpr int PLOT_HEIGHT = 84;
// Curve samples per pixel column.
constexpr int SUBSAMPLES = 8;

struct Colour
{
    float r, g, b;
};
constexpr Colour BACKGROUND{1.0f, 1.0f, 1.0f};
constexpr Colour FRAME{0.78f, 0.78f, 0.78f};
constexpr Colour AREA{0.82f, 0.88f, 0.97f};
constexpr Colour LINE{0.08f, 0.25f, 0.6f};

void put(ParvaneTest::ImageRGBA& image, int x, int y, const Colour& colour)
{
    if (x < 0 || y < 0 || x >= image.get_width() || y >= image.get_height())
        return;
    float* pixel = reinterpret_cast<float*>(image.get_row_data(y)) + 4 * x;
    pixel[0] = colour.r;
    pixel[1] = colour.g;
    pixel[2] = colour.b;
    pixel[3] = 1.0f;
}

// Row of a curve value in the plot whose top is at `top`; values are 0..1 (a preset's curve is clamped).
int value_row(int top, double value)
{
    const double clamped = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    return top + PLOT_HEIGHT - static_cast<int>(std::lround(clamped * PLOT_HEIGHT));
}

void draw_plot(ParvaneTest::ImageRGBA& image, int left, int top, ParvaneTest::PresetCurves& curves, std::size_t index)
{
    for (int x = 0; x <= PLOT_WIDTH; ++x)
    {
        put(image, left + x, top, FRAME);
        put(image, left + x, top + PLOT_HEIGHT, FRAME);
    }
    for (int y = 0; y <= PLOT_HEIGHT; ++y)
    {
        put(image, left, top + y, FRAME);
        put(image, left + PLOT_WIDTH, top + y, FRAME);
    }
    int previous = value_row(top, curves.sample(index, 0.0));
    for (int x = 0; x <= PLOT_WIDTH; ++x)
    {
        int low = previous;
        int high = previous;
        for (int s = 0; s < SUBSAMPLES; ++s)
        {
            const double t = (x + double(s) / SUBSAMPLES) / PLOT_WIDTH;
            const int row = value_row(top, curves.sample(index, std::min(t, 1.0)));
            low = std::min(low, row);
            high = std::max(high, row);
            previous = row;
        }
        for (int y = previous + 1; y < top + PLOT_HEIGHT; ++y)
            put(image, left + x, y, AREA);
        // The line joins every subsample of the column to the last one of the previous column, two pixels wide.
        for (int y = low - 1; y <= high; ++y)
        {
            put(image, left + x, y, LINE);
            put(image, left + x + 1, y, LINE);
        }
    }
}

void draw_presets(const std::wstring& folder, const std::wstring& picture)
{
    CurvePresetsCache cache(folder);
    std::vector<std::wstring> names{L"Linear"};
    for (const Serialization::DataItem& entry : cache.get_presets().get_item(L"Index").get_items())
        names.push_back(entry.get_parameter(L"id").get_id());

    ParvaneTest::PresetCurves curves(cache.get_presets());
    curves.start(names);
    const int rows = static_cast<int>((names.size() + COLUMNS - 1) / COLUMNS);
    ParvaneTest::ImageRGBA image(COLUMNS * CELL_WIDTH, rows * CELL_HEIGHT);
    for (int y = 0; y < image.get_height(); ++y)
        for (int x = 0; x < image.get_width(); ++x)
            put(image, x, y, BACKGROUND);
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        const int row = static_cast<int>(i) / COLUMNS;
        const int column = static_cast<int>(i) % COLUMNS;
        draw_plot(image, column * CELL_WIDTH + PLOT_LEFT, row * CELL_HEIGHT + PLOT_TOP, curves, i);
        std::printf("%d\t%d\t%s\n", row + 1, column + 1, Zelk::Strings::to_utf8(names[i]).c_str());
    }
    curves.finish();
    ParvaneTest::write_png_image(image, Zelk::Strings::to_utf8(picture));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "Usage: pvn-curve-presets-picture folder picture.png\n");
        return 2;
    }
    try
    {
        draw_presets(Zelk::IO::from_native_path(argv[1]), Zelk::IO::from_native_path(argv[2]));
        return 0;
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "pvn-curve-presets-picture: %ls\n", error.get_message().c_str());
        return 1;
    }
}
