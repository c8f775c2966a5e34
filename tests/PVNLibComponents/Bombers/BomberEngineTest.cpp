// The bomber engine's pure parts: window shapes per density, octave counts and tables, the depth orders with
// values that are not numbers, the blend-mode conversions of the HDR switch and the particle-space mapping.
#include "PVNLibComponents/Bombers/BomberEngine.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using namespace PVNLib;
using namespace PVNLib::Bombers;

namespace
{

TEST(BomberEngine, WindowShapes)
{
    struct Case
    {
        uint32_t density;
        int32_t radius;
        std::vector<uint32_t> rows;
        uint32_t cells;
    };
    const Case cases[] = {
        {1, 1, {3, 3, 3}, 9},
        {2, 2, {5, 5, 5, 5, 5}, 25},
        {3, 4, {5, 7, 9, 9, 9, 9, 9, 7, 5}, 69},
        {4, 5, {7, 9, 11, 11, 11, 11, 11, 11, 11, 9, 7}, 109},
        {5, 6, {9, 11, 13, 13, 13, 13, 13, 13, 13, 13, 13, 11, 9}, 157},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.density);
        const WindowShape shape = build_window_shape(c.density);
        EXPECT_EQ(shape.radius, c.radius);
        EXPECT_EQ(shape.width, static_cast<uint32_t>(2 * c.radius + 1));
        EXPECT_EQ(shape.row_lengths, c.rows);
        EXPECT_EQ(shape.cell_count, c.cells);
    }
}

TEST(BomberEngine, OctaveCounts)
{
    struct Case
    {
        double details;
        uint32_t count;
        double fraction;
    };
    const Case cases[] = {
        {0.0, 1, 0.0},
        {3.0, 4, 0.0},
        {9.5, 11, 0.5},
        {10.0, 11, 0.0},
        {2.5, 4, 0.5},
        // Held within 0 to 10: a stored 10.5 must not ask for a twelfth octave.
        {10.5, 11, 0.0},
        {-0.5, 1, 0.0},
        {-std::numeric_limits<double>::infinity(), 1, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.details);
        double used = -1.0;
        double fraction = -1.0;
        EXPECT_EQ(count_octaves(c.details, {"Bombers/Test", 7}, used, fraction), c.count);
        EXPECT_NEAR(fraction, c.fraction, 1e-12);
    }
    for (double details :
         {11.0, 20.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        double used = 0.0;
        double fraction = 0.0;
        try
        {
            count_octaves(details, {"Bombers/Test", 7}, used, fraction);
            ADD_FAILURE() << details;
        }
        catch (const Zelk::Helpers::CheckFailed& error)
        {
            const std::wstring message = error.get_message();
            EXPECT_EQ(message.rfind(L"Check failed (m_octaves_count <= MAX_OCTAVES): Invalid octaves count - ", 0), 0u)
                << Zelk::Strings::to_utf8(message);
            EXPECT_NE(message.find(L" - Bombers/Test(7) : initialize()."), std::wstring::npos);
        }
    }
}

TEST(BomberEngine, OctaveTables)
{
    OctaveTable table;
    // Details 3, roughness 0.1: the second weight is 1 - tan(0.9 pi / 2) / 10 and the third cuts the table.
    compute_octaves(OCTAVES_SIMPLE, table, 4, 0.0, 0.1, 0.1);
    ASSERT_EQ(table.used, 2u);
    EXPECT_EQ(table.entries[0].weight, 1.0);
    EXPECT_NEAR(table.entries[1].weight, 0.369, 1e-3);
    EXPECT_EQ(table.entries[1].cell_size, 0.05);
    compute_octaves(OCTAVES_SIMPLE, table, 4, 0.0, 0.1, 0.0);
    EXPECT_EQ(table.used, 1u);
    // Roughness 1 keeps every octave with weights close to 1; the fraction scales the last one.
    compute_octaves(OCTAVES_SIMPLE, table, 11, 0.5, 0.1, 1.0);
    ASSERT_EQ(table.used, 11u);
    EXPECT_NEAR(table.entries[9].weight, 1.0, 1e-5);
    EXPECT_NEAR(table.entries[10].weight, 0.5, 1e-5);
    EXPECT_EQ(table.entries[10].cell_size, 0.1 / 1024.0);
    // A cut table leaves its used entries alone.
    compute_octaves(OCTAVES_SIMPLE, table, 4, 0.5, 0.1, 0.1);
    EXPECT_EQ(table.used, 2u);
    EXPECT_NEAR(table.entries[1].weight, 0.369, 1e-3);
    // Normalized: the last weight of the uncut count reaches 1 - t.
    compute_octaves(OCTAVES_SIMPLE_NORMALIZED, table, 3, 0.0, 1.0, 0.9);
    ASSERT_EQ(table.used, 3u);
    const double t = std::tan((1.0 - (0.9 * 0.9999998000000001 + 1e-7)) * 1.5707963267948966);
    EXPECT_NEAR(table.entries[2].weight, 1.0 - t, 1e-15);
    // Balanced: the used weights have unit length.
    compute_octaves(OCTAVES_BALANCED, table, 5, 0.3, 1.0, 0.6);
    ASSERT_EQ(table.used, 5u);
    double sum = 0.0;
    for (uint32_t i = 0; i < table.used; ++i)
        sum += table.entries[i].weight * table.entries[i].weight;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    compute_octaves(OCTAVES_BALANCED, table, 5, 0.0, 1.0, -1.0);
    EXPECT_EQ(table.used, 0u);
}

TEST(BomberEngine, DepthOrdersAreTotalWithNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double depths[] = {0.5, nan, -1.0, 0.5, nan, 2.0, 0.0, -0.0, 0.5, nan};
    std::vector<ParticleCell> cells(std::size(depths));
    std::vector<LayerEntry> entries;
    for (uint32_t i = 0; i < cells.size(); ++i)
    {
        cells[i].depth = depths[i];
        entries.push_back(make_layer_entry(&cells[i], nullptr, i % 3, i));
    }
    for (auto compare : {compare_across_layers, compare_within_layers})
    {
        std::vector<uint32_t> reference;
        std::mt19937 shuffle(7);
        for (int round = 0; round < 20; ++round)
        {
            std::vector<LayerEntry> sorted = entries;
            std::shuffle(sorted.begin(), sorted.end(), shuffle);
            std::sort(sorted.begin(), sorted.end(), compare);
            std::vector<uint32_t> order;
            for (const LayerEntry& e : sorted)
                order.push_back(e.sequence);
            if (reference.empty())
                reference = order;
            EXPECT_EQ(order, reference);
            for (size_t i = 0; i + 1 < sorted.size(); ++i)
                EXPECT_FALSE(compare(sorted[i + 1], sorted[i]));
        }
    }
    // Across layers: depth first, NaN at the bottom; within layers: the layer first.
    const LayerEntry deep = make_layer_entry(&cells[5], nullptr, 0, 5);
    const LayerEntry shallow = make_layer_entry(&cells[2], nullptr, 1, 2);
    const LayerEntry unknown = make_layer_entry(&cells[1], nullptr, 2, 1);
    // -0 and +0 tie, so the layer decides.
    EXPECT_TRUE(
        compare_across_layers(make_layer_entry(&cells[7], nullptr, 0, 7), make_layer_entry(&cells[6], nullptr, 1, 6)));
    EXPECT_LT(depth_key(-1e300), depth_key(-1.0));
    EXPECT_LT(depth_key(-std::numeric_limits<double>::infinity()), depth_key(-1e300));
    EXPECT_LT(depth_key(std::numeric_limits<double>::quiet_NaN()), depth_key(-std::numeric_limits<double>::infinity()));
    EXPECT_LT(depth_key(0.0), depth_key(1e-300));
    EXPECT_TRUE(compare_across_layers(shallow, deep));
    EXPECT_TRUE(compare_across_layers(unknown, shallow));
    EXPECT_TRUE(compare_within_layers(deep, shallow));
}

TEST(BomberEngine, ModeConversions)
{
    const uint32_t to_hdr[][3] = {{0, 0, 0}, {9, 0, 0},  {6, 8, 8},  {3, 0, 0},  {17, 0, 8},
                                  {5, 0, 3}, {18, 0, 9}, {14, 0, 5}, {19, 0, 8}, {400, 0, 8}};
    for (const auto& c : to_hdr)
        EXPECT_EQ(sdr_to_hdr_mode(c[0], c[1]), c[2]) << c[0];
    const uint32_t to_sdr[] = {0, 1, 2, 5, 8, 14, 15, 16, 17, 18};
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(hdr_to_sdr_mode(i), to_sdr[i]);
    EXPECT_EQ(hdr_to_sdr_mode(10), 17u);
}

TEST(BomberEngine, ParticleSpaceBorders)
{
    ParticleCell cell;
    cell.x = 0.5;
    cell.y = 0.5;
    cell.width = 0.25;
    cell.height = 0.5;
    double u = 0.0;
    double v = 0.0;
    // The borders of the square belong to it; beyond them nothing does.
    EXPECT_TRUE(to_particle_space(0.625, 0.5, cell, u, v));
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, 0.5);
    EXPECT_TRUE(to_particle_space(0.375, 0.25, cell, u, v));
    EXPECT_EQ(u, 0.0);
    EXPECT_EQ(v, 0.0);
    EXPECT_FALSE(to_particle_space(0.625 + 1e-9, 0.5, cell, u, v));
    EXPECT_FALSE(to_particle_space(std::numeric_limits<double>::quiet_NaN(), 0.5, cell, u, v));
    // Turned a quarter: the long side lies along x.
    cell.sine = 1.0;
    cell.cosine = 0.0;
    EXPECT_TRUE(to_particle_space(0.7, 0.5, cell, u, v));
    EXPECT_FALSE(to_particle_space(0.5, 0.7, cell, u, v));
}

TEST(BomberEngine, CellIndicesStayInRange)
{
    EXPECT_EQ(cell_index(-0.5), -1);
    EXPECT_EQ(cell_index(2.0), 2);
    EXPECT_EQ(cell_index(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(cell_index(1e300), int64_t{1} << 62);
    EXPECT_EQ(cell_index(-std::numeric_limits<double>::infinity()), -(int64_t{1} << 62));
    // Beyond 32 bits the index keeps counting; the hash takes its low word.
    EXPECT_EQ(cell_index(4200.0 * 512000.0), int64_t{2150400000});
    EXPECT_EQ(hash_cell(0xFFFFFFFFu, 0, 0), (0xFFFFFFFFu * 702395077u) + 1u);
}

} // namespace
