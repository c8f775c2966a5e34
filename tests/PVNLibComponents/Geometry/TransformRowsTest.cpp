// The row path of the coordinate transforms over a picture: a run along a row gives exactly the colours the
// transform computes one point at a time, on and off the picture; a transform with another input fed by a map
// declines the run.
#include "../ExchangeInputFixture.h"
#include "../RowPathCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Smooth in neither direction, so that any other interpolation or point shows.
Rgba uneven(int32_t x, int32_t y)
{
    return {0.05 + 0.06 * x, std::fmod(0.37 * x * y, 1.0), 0.9 - 0.07 * y, 1.0};
}

struct RowCase
{
    const char* what;
    const wchar_t* class_name;
    const wchar_t* image_class;
    std::function<void(ComponentBench&, Map&)> settings;
    // An input of the transform other than Source.
    const wchar_t* other;
};

} // namespace

TEST_F(ExchangeFixture, TransformRowsOverAPictureAreTheirSamples)
{
    const auto set_value = [](const wchar_t* input, double value) {
        return [input, value](ComponentBench& bench, Map& map) {
            ConnectionPoint& p = bench.point(map, input);
            if ((p.get_flags() & CONNECTION_POINT_HDR) != 0)
                p.set_big_value(value);
            else
                p.set_real_value(value);
        };
    };
    const auto flip_x = [](ComponentBench& bench, Map& map) { bench.point(map, L"FlipX").set_bool_value(true); };
    const auto to_polar = [](ComponentBench& bench, Map& map) { bench.point(map, L"Transform").set_unsigned_value(1); };
    const RowCase cases[] = {
        {"flip x", L"Flip3", L"Image3", flip_x, L"OriginX"},
        {"offset", L"Offset4", L"Image3", set_value(L"OffsetX", 0.3), L"Percentage"},
        {"rotate", L"Rotate2", L"Image3", set_value(L"Rotation", 0.11), L"OriginX"},
        {"rotate over a clamping image", L"Rotate2", L"Image", set_value(L"Rotation", 0.11), L"OriginX"},
        {"scale", L"Scale2", L"Image3", nullptr, L"OriginX"},
        {"from polar", L"PolarCoordinates2", L"Image3", nullptr, L"OriginX"},
        {"to polar", L"PolarCoordinates2", L"Image2", to_polar, L"Arc"},
        {"first polar", L"PolarCoordinates", L"Image3", nullptr, L"OriginX"},
    };
    set_image(PictureFormat::PNG16, 16, 12, uneven);
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Map& transform = create_map(c.class_name);
        Map& image = create_map(c.image_class);
        point(transform, L"Source").connect(&image);
        if (c.settings)
            c.settings(*this, transform);
        start_pass(transform, 16, 12, 16.0);
        // Runs that start left of the picture and end right of it, on three rows.
        constexpr int32_t count = 70;
        const double x0 = -0.3;
        const double dx = 0.023;
        for (const double y : {0.03, 0.41, 0.77})
            EXPECT_TRUE(row_path_is_point_path(*this, transform, count, x0, dx, y));
        end_pass();
        // Another input fed by a map: the transform samples one point at a time.
        connect_grey(transform, c.other, 0.25);
        start_pass(transform, 16, 12, 16.0);
        EXPECT_FALSE(compute_span(transform, 4, 0.0, 0.1, 0.5).has_value());
        end_pass();
    }
}
