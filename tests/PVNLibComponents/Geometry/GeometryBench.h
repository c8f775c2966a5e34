// A geometry component on the component bench with a probe on its Source: the colour it returns at a point
// is the Source point it read, (x', y', 0, 1).
#pragma once

#include "../ComponentBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace ParvaneTests
{

constexpr double GEO_NAN = std::numeric_limits<double>::quiet_NaN();
constexpr double GEO_INF = std::numeric_limits<double>::infinity();

struct Geometry
{
    ComponentBench bench;
    PVNLib::Map* map = nullptr;

    explicit Geometry(const wchar_t* class_name, const wchar_t* source = L"Source")
    {
        map = &bench.create_map(class_name);
        if (source != nullptr)
            bench.connect_probe(*map, source);
    }

    PVNLib::ConnectionPoint& point(const wchar_t* input) { return bench.point(*map, input); }
    // A greyscale setting, stored as the point's kind of value.
    void set(const wchar_t* input, double value)
    {
        PVNLib::ConnectionPoint& p = point(input);
        if ((p.get_flags() & PVNLib::CONNECTION_POINT_HDR) != 0)
            p.set_big_value(value);
        else
            p.set_real_value(value);
    }
    void start(int32_t width = 16, int32_t height = 16, double size = 1.0, bool seamless = false)
    {
        bench.start_pass(*map, width, height, size, seamless);
    }
    PVNLib::SampleRecord at(double x, double y) { return bench.compute(*map, x, y); }
    // The Source point read for the output point (x, y).
    std::pair<double, double> source_point(double x, double y)
    {
        const PVNLib::SampleRecord r = at(x, y);
        return {r.red, r.green};
    }
};

} // namespace ParvaneTests
