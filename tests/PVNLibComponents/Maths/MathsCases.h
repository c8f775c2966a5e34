// What the maths tests share: a case as a table row (class, inputs set to constant colours, expected colour,
// codes merged), run through the bench at one point.
#pragma once

#include "PVNLibComponents/Gradients/GradientBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace ParvaneTests
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

// NaN expects NaN, an infinity exactly itself, anything else within the tolerance.
inline void expect_rgba(const PVNLib::SampleRecord& r, const Rgba& expected, double tolerance = 1e-9)
{
    for (int k = 0; k < 4; ++k)
    {
        if (std::isnan(expected[k]))
            EXPECT_TRUE(std::isnan(rgba_of(r)[k])) << k;
        else if (std::isinf(expected[k]))
            EXPECT_EQ(rgba_of(r)[k], expected[k]) << k;
        else
            EXPECT_NEAR(rgba_of(r)[k], expected[k], tolerance) << k;
    }
}

inline uint32_t merged(std::initializer_list<uint32_t> words, uint32_t salt = 0)
{
    uint32_t checksum = 0;
    for (uint32_t word : words)
        checksum = PVNLib::merge_sample_checksum(checksum, word ^ salt);
    return checksum;
}

struct MathsCase
{
    const wchar_t* class_name;
    // Inputs given constant colours (name, colour); the others keep their defaults.
    std::vector<std::pair<const wchar_t*, Rgba>> inputs;
    Rgba expected;
    // Codes merged, each XOR the component's salt.
    std::vector<uint32_t> codes;
};

// The case at one point, with the Units list at the given index (when not 0).
inline void run_case(const MathsCase& c, uint32_t units = 0)
{
    GradientBench bench;
    PVNLib::Map& map = bench.create_map(c.class_name);
    for (const auto& [name, colour] : c.inputs)
        bench.point(map, name).set_color_value({colour[0], colour[1], colour[2], colour[3]});
    if (units != 0)
        bench.point(map, L"Units").set_unsigned_value(units);
    bench.start_pass(map, 16, 16);
    const PVNLib::SampleRecord r = bench.compute(map, 0.5, 0.5);
    expect_rgba(r, c.expected);
    uint32_t checksum = 0;
    for (uint32_t code : c.codes)
        checksum = PVNLib::merge_sample_checksum(checksum, code ^ map.get_checksum_salt());
    EXPECT_EQ(r.checksum, checksum);
}

// Every colour input of the class fed each pair of hostile values: no fault, and plain reads within 0..1.
void expect_hostile_operands_handled(const wchar_t* class_name);

} // namespace ParvaneTests
