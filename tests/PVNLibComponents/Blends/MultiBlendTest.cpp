// The multiblend in both generations: defaults, the layers its top-down reading skips, HDR layers, hostile
// values and the round trip.
#include "PVNLibComponents/ClassTable.h"
#include "PVNLibComponents/ComponentBench.h"

#include "PVNLib/Graph/ClassInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace PVNLib;
using namespace ParvaneTests;

namespace
{

// Runs the same checks on both multiblend classes, which share the points Layer1 to Layer7 and
// Opacity1 to Opacity7. The tests loop over these names or over a table of rows, with a new bench
// for each class. Layer 7 is the top one and reading goes down from it, so its opacity decides
// whether the lower maps matter. Skipped reads are observed through the checksums given to
// connected constants, the rest through colours, exceptions and saved text. A changed point is
// followed by a new start_pass before the next sample.
const wchar_t* const CLASSES[] = {L"Multiblend2", L"Multiblend"};

std::wstring layer(int n)
{
    return L"Layer" + std::to_wstring(n);
}
std::wstring opacity(int n)
{
    return L"Opacity" + std::to_wstring(n);
}

TEST(MultiBlend, ClassInformationAndDefaults)
{
    struct Row
    {
        const wchar_t* name;
        const wchar_t* display;
        const wchar_t* category;
        uint32_t placement;
        // The value clamps_output() must return; it is true for the class that keeps a layer of
        // 3.0 unclamped in the HDR test below.
        bool hdr;
    };
    const Row rows[] = {{L"Multiblend2", L"Multiblend", L"Processing", PLACEMENT_MAPS, true},
                        {L"Multiblend", L"Multiblend 1.017", L"Obsolete", PLACEMENT_OTHERS, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(narrow(row.name));
        ComponentBench bench;
        Map& map = bench.create_map(row.name);
        const ClassInfo& info = map.get_class_info();
        expect_class_info(info, {row.name, row.display, row.category, row.placement}, CLASS_TYPE_MAP);
        EXPECT_EQ(map.clamps_output(), row.hdr);
        bench.start_pass(map, 8, 8);
        const Rgba c = rgba_of(bench.sample(map, 1.0, 1.0, true));
        // The expected channels are rounded to six decimals at most, hence a tolerance instead of
        // equality.
        EXPECT_NEAR(c[0], 0.44014, 5e-6);
        EXPECT_NEAR(c[1], 0.657816, 5e-6);
        EXPECT_NEAR(c[2], 0.498684, 5e-6);
        EXPECT_EQ(c[3], 1.0);
        bench.end_pass();
    }
}

// A layer that covers fully hides the layers below: none of their maps is read (their checksums are absent);
// an opacity of 0 spares its layer's map.
TEST(MultiBlend, SkipsLayersThatCannotShow)
{
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        // The same top layer over mapped lower layers and over constant ones: the same colour and checksum.
        Map& mapped = bench.create_map(class_name);
        Map& plain = bench.create_map(class_name);
        for (int n = 1; n <= 6; ++n)
        {
            // Each lower map has its own checksum, 101 to 106 for layers and 201 to 206 for
            // opacities, so reading one of them would show in the sample's checksum.
            bench.connect_constant(mapped, layer(n), {0.1 * n, 0.2, 0.3, 1.0}, 100u + n);
            bench.connect_constant(mapped, opacity(n), {0.5, 0.5, 0.5, 1.0}, 200u + n);
        }
        for (Map* map : {&mapped, &plain})
        {
            bench.connect_constant(*map, layer(7), {0.9, 0.8, 0.7, 1.0}, 7u);
            bench.point(*map, opacity(7)).set_real_value(1.0);
        }
        // Both maps now differ only below layer 7, so any difference between the two samples must
        // come from a lower layer.
        bench.start_pass(mapped, 8, 8);
        const SampleRecord hidden = bench.sample(mapped, 1.0, 1.0, true);
        bench.start_pass(plain, 8, 8);
        const SampleRecord alone = bench.sample(plain, 1.0, 1.0, true);
        EXPECT_EQ(rgba_of(hidden), (Rgba{0.9, 0.8, 0.7, 1.0}));
        EXPECT_EQ(hidden.checksum, alone.checksum);
        // Guards the comparison above: two checksums of 0 would also be equal, without showing
        // that layer 7's map was read.
        EXPECT_NE(hidden.checksum, 0u);

        // Layer 7 switched off by its opacity: its map is not read, so a constant layer 7 gives the same path.
        Map& off = bench.create_map(class_name);
        for (int n = 1; n <= 6; ++n)
        {
            // The lower layers repeat the colours and checksums of the first map, because this
            // time they are visible and must contribute equally on both sides.
            bench.connect_constant(off, layer(n), {0.1 * n, 0.2, 0.3, 1.0}, 100u + n);
            bench.connect_constant(off, opacity(n), {0.5, 0.5, 0.5, 1.0}, 200u + n);
        }
        // The first map keeps its layer 7 map with checksum 7, while this one has none connected;
        // equal checksums therefore mean that map was left unread.
        for (Map* map : {&mapped, &off})
            bench.point(*map, opacity(7)).set_real_value(0.0);
        bench.start_pass(mapped, 8, 8);
        const SampleRecord skipped = bench.sample(mapped, 1.0, 1.0, true);
        bench.start_pass(off, 8, 8);
        const SampleRecord constant = bench.sample(off, 1.0, 1.0, true);
        EXPECT_EQ(skipped.checksum, constant.checksum);
        EXPECT_EQ(rgba_of(skipped), rgba_of(constant));
        bench.end_pass();
    }
}

TEST(MultiBlend, AllOpacitiesZeroGiveLayerOneTransparent)
{
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        for (int n = 1; n <= 7; ++n)
            bench.point(map, opacity(n)).set_real_value(0.0);
        bench.start_pass(map, 8, 8);
        // Alpha is 0 because nothing covers, yet the colour is still blue 0.992; clearing the
        // colour together with alpha would fail here.
        EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0, true)), (Rgba{0.0, 0.0, 0.992, 0.0}));
        bench.end_pass();
    }
}

TEST(MultiBlend, HdrLayersStayUnclampedInTheCurrentGeneration)
{
    const std::pair<const wchar_t*, double> rows[] = {{L"Multiblend2", 3.0}, {L"Multiblend", 1.0}};
    for (const auto& [class_name, expected] : rows)
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        bench.connect_constant(map, layer(7), {3.0, 3.0, 3.0, 1.0});
        bench.point(map, opacity(7)).set_real_value(1.0);
        bench.start_pass(map, 8, 8);
        EXPECT_EQ(rgba_of(bench.sample(map, 1.0, 1.0, true)), (Rgba{expected, expected, expected, 1.0}));
        // A half-covering HDR layer over the defaults: the over composite leaves it unclamped, or clamps.
        bench.point(map, opacity(7)).set_real_value(0.5);
        bench.start_pass(map, 8, 8);
        const Rgba half = rgba_of(bench.sample(map, 1.0, 1.0, true));
        // Compares two truth values: at opacity 0.5 the 3.0 layer alone adds 1.5, so the newer
        // class must exceed 1, while the older one must not.
        EXPECT_EQ(half[0] > 1.0, expected > 1.0);
        bench.end_pass();
    }
}

TEST(MultiBlend, HostileValues)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        // One map is reused for the whole list, so ordinary 0.0 and 1.0 also run after the extreme
        // values. They take the two shortcuts as well: opacities of 0 spare the layer maps, and 1
        // lets layer 7 hide the rest.
        for (double v : {nan, inf, -inf, 1e300, -1e300, 0.0, 1.0})
        {
            for (int n = 1; n <= 7; ++n)
            {
                // Even layers get v as alpha too, while odd ones, including the top layer, stay
                // opaque.
                bench.connect_constant(map, layer(n), {v, 0.5, v, n % 2 == 0 ? v : 1.0});
                bench.connect_constant(map, opacity(n), {v, v, v, 1.0});
            }
            bench.start_pass(map, 8, 8);
            EXPECT_NO_THROW(bench.sample(map, 1.0, 1.0, true));
            EXPECT_NO_THROW(bench.sample(map, 2.0, 1.0, false));
        }
        bench.end_pass();
    }
}

TEST(MultiBlend, EveryClassLoadsAndSavesByteForByte)
{
    for (const wchar_t* class_name : CLASSES)
    {
        SCOPED_TRACE(narrow(class_name));
        ComponentBench bench;
        Map& map = bench.create_map(class_name);
        for (int n = 1; n <= 7; ++n)
        {
            // Values differ from layer to layer, so mixing up two layers would change the text.
            // Products such as 0.1 * 3, which is 0.30000000000000004 as a double, also exercise
            // the writing of long fractions.
            bench.point(map, layer(n)).set_color_value({0.1 * n, 0.5, 0.25, 1.0});
            bench.point(map, opacity(n)).set_real_value(0.05 * n);
        }
        expect_round_trip(bench, class_name);
    }
}

} // namespace
