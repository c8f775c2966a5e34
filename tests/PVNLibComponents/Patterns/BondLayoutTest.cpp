// The bond module both pattern engines lay their elements out with: identities, box draws, the bond and brick
// type checks, the cases the layouts single out, and over a grid of points that every bond covers the plane
// with whole elements (an identity always belongs to one cell).
#include "PVNLibComponents/Patterns/BondLayout.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <utility>

using namespace PVNLib;

namespace
{

BondLayout make_layout(int32_t bond, double chaos, uint32_t repeat = 1, int32_t brick_type = 1,
                       BondLayout::RowGroups groups = BondLayout::RowGroups::SIGNED)
{
    BondLayout layout(groups);
    layout.repeat_h = repeat;
    layout.repeat_v = repeat;
    layout.chaos = chaos;
    layout.seed = 7;
    if (bond <= 10)
        layout.set_brick_type(brick_type);
    layout.set_bond(bond);
    return layout;
}

BondCell locate(const BondLayout& layout, double x, double y)
{
    BondCell cell;
    cell.x = x;
    cell.y = y;
    layout.locate(cell);
    return cell;
}

template <class Error>
std::wstring message_of(const std::function<void()>& step)
{
    try
    {
        step();
    }
    catch (const Error& error)
    {
        return error.get_message();
    }
    return L"(no error)";
}

} // namespace

TEST(BondLayout, ElementIdentitiesAndBoxDraws)
{
    const BondLayout layout(BondLayout::RowGroups::SIGNED);
    const struct
    {
        int32_t column, row;
        uint32_t id;
    } ids[] = {{0, 0, 1u}, {1, 0, 702395076u}, {0, 1, 915488750u}, {1, 1, 525110571u}, {-1, 0, 3592572218u}};
    for (const auto& row : ids)
    {
        int32_t c = row.column;
        int32_t r = row.row;
        EXPECT_EQ(layout.get_element_id(c, r, false), row.id) << row.column << ", " << row.row;
    }
    uint32_t r1 = 0;
    uint32_t r2 = 0;
    BondLayout::draw_box_offsets(0, r1, r2);
    EXPECT_EQ(r1, 54236u);
    EXPECT_EQ(r2, 1401083493u);
    BondLayout::draw_box_offsets(1, r1, r2);
    EXPECT_EQ(r1, 551786110u);
    EXPECT_EQ(r2, 331400299u);
    // Extreme rows and columns wrap in 32 bits.
    int32_t c = INT32_MIN;
    int32_t r = INT32_MAX;
    EXPECT_EQ(layout.get_element_id(c, r, false), (0x80000000u * 702395077u) ^ (0x7FFFFFFFu * 915488749u + 1u));
}

TEST(BondLayout, RefusedBondsAndBrickTypesKeepTheLayout)
{
    BondLayout layout = make_layout(1, 0.0);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_bond(11); }), L"Unexpected pattern bond 11.");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_bond(12); }), L"Unexpected pattern bond 12.");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_bond(23); }), L"Unexpected pattern bond 23.");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_bond(-1); }), L"Unexpected pattern bond -1.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { layout.set_bond(0); }),
              L"Attempt to set unsupported pattern bond.");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_brick_type(4); }), L"Unexpected brick type 4.");
    EXPECT_EQ(message_of<Zelk::StateError>([&] { layout.set_brick_type(-2); }), L"Unexpected brick type -2.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { layout.set_brick_type(0); }),
              L"Attempt to set unsupported brick type.");
    EXPECT_EQ(layout.get_bond(), 1);
    EXPECT_EQ(layout.get_brick_type(), 1);
    EXPECT_EQ(layout.get_element_width(), 0.5);

    BondLayout unset(BondLayout::RowGroups::SIGNED);
    EXPECT_THROW(locate(unset, 0.5, 0.5), std::bad_function_call);
}

TEST(BondLayout, BrickTypesAndCounts)
{
    const struct
    {
        int32_t type;
        double w, a;
        int32_t columns, alt_columns;
    } types[] = {{1, 0.5, 0.25, 2, 4}, {2, 1.0, 1.0 / 3.0, 1, 3}, {3, 1.0 / 3.0, 1.0 / 6.0, 3, 6}};
    for (const auto& row : types)
    {
        const BondLayout layout = make_layout(10, 0.0, 1, row.type);
        EXPECT_EQ(layout.get_element_width(), row.w);
        EXPECT_EQ(layout.get_element_height(), 1.0 / 6.0);
        EXPECT_EQ(layout.get_alt_width(), row.a);
        EXPECT_EQ(layout.get_columns(), row.columns);
        EXPECT_EQ(layout.get_rows(), 6);
        EXPECT_EQ(layout.get_alt_columns(), row.alt_columns);
    }
    const BondLayout tiles = make_layout(22, 0.0, 5);
    EXPECT_EQ(tiles.repeat_h, 10u);
    EXPECT_EQ(tiles.get_element_width(), 0.1);
}

TEST(BondLayout, RunningAndAmericanCourses)
{
    const BondLayout running = make_layout(1, 0.0);
    BondCell cell = locate(running, 0.1, 0.05);
    EXPECT_EQ(cell.id, 1u);
    cell = locate(running, 0.1, 0.2);
    EXPECT_EQ(cell.id, 915488750u);
    EXPECT_DOUBLE_EQ(cell.origin_x, -0.25);
    EXPECT_DOUBLE_EQ(cell.local_x, 0.35);

    // Course 1 at u = 0.25: the half-brick shift lands exactly on w.
    const BondLayout american = make_layout(9, 0.0);
    EXPECT_EQ(locate(american, 0.25, 0.2).origin_x, -0.25);
    EXPECT_EQ(locate(running, 0.25, 0.2).origin_x, 0.25);
    // American course 5 is a header course, offset by half a header.
    cell = locate(american, 0.05, 0.9);
    EXPECT_TRUE(cell.alternate);
    EXPECT_DOUBLE_EQ(cell.origin_x, -0.125);
    // A cell that held a header brick and is located again in a stretcher course is a stretcher, full width.
    cell.x = 0.05;
    cell.y = 0.05;
    american.locate(cell);
    EXPECT_FALSE(cell.alternate);
    EXPECT_DOUBLE_EQ(american.shape(0.0, 0.0, 0.0, cell).width, 0.5);
}

TEST(BondLayout, WeaveElementsAndHoles)
{
    BondLayout basket = make_layout(13, 0.0);
    BondCell cell = locate(basket, 0.05, 0.05);
    ElementBox box = basket.shape(0.0, 0.0, 0.0, cell);
    EXPECT_DOUBLE_EQ(box.height, 1.0 / 18.0);
    cell = locate(basket, 0.2, 0.05);
    box = basket.shape(0.0, 0.0, 0.0, cell);
    EXPECT_DOUBLE_EQ(box.width, 1.0 / 18.0);

    // De La Robia: four 1/24 squares per quarter unit belong to no brick, even without mortar.
    const BondLayout robia = make_layout(21, 0.0);
    cell = locate(robia, 0.02, 0.1);
    robia.shape(0.0, 0.0, 0.0, cell);
    EXPECT_EQ(cell.id, 0u);

    // Herring Bone and De La Robia never move rows, whatever the chaos.
    for (int32_t bond : {18, 21})
        EXPECT_EQ(locate(make_layout(bond, 1.0), 0.3, 0.4).row_offset, 0.0);
    // Chaos 1 and seed 0 shift row 0 of a brick bond by integer_noise(0) / 2 - 1 / 4.
    BondLayout shifted = make_layout(6, 1.0);
    shifted.seed = 0;
    EXPECT_NEAR(locate(shifted, 0.3, 0.01).row_offset, 0.07044774611501387, 1e-17);
}

TEST(BondLayout, TilesAndRowShift)
{
    BondLayout tiles = make_layout(22, 0.0, 5);
    BondCell a = locate(tiles, 0.01, 0.01);
    BondCell b = locate(tiles, 0.11, 0.01);
    EXPECT_NE(a.id, b.id);
    EXPECT_DOUBLE_EQ(b.origin_x, 0.1);
    tiles.row_shift = true;
    const BondCell odd = locate(tiles, 0.01, 0.15);
    EXPECT_DOUBLE_EQ(odd.origin_x, -0.05);
    const BondCell even = locate(tiles, 0.01, 0.25);
    EXPECT_DOUBLE_EQ(even.origin_x, 0.0);
}

TEST(BondLayout, SeamlessIdentitiesRepeatWithThePeriod)
{
    for (int32_t bond : {1, 9, 13, 17, 20, 22})
    {
        SCOPED_TRACE(bond);
        BondLayout layout = make_layout(bond, 0.3, 2);
        layout.seamless = true;
        layout.update_periods(3.0, 2.0);
        for (double y : {0.03, 0.41, 0.77, 1.3})
        {
            const BondCell left = locate(layout, 0.01, y);
            const BondCell right = locate(layout, 3.01, y);
            EXPECT_EQ(left.id, right.id) << y;
        }
    }
}

// Over a grid of points with no mortar every point of every bond but De La Robia lies in an element, and an
// identity always names one cell (one origin), also where bricks reach across the border of a part of the unit.
// (The identity of column c, row r equals that of -c, -r for some pairs, so each run stays on one side of 0.)
TEST(BondLayout, EveryBondTilesThePlaneWithWholeElements)
{
    const struct
    {
        BondLayout::RowGroups groups;
        double low;
        double high;
    } runs[] = {{BondLayout::RowGroups::SIGNED, -1.7, 0.0}, {BondLayout::RowGroups::UNSIGNED, 0.0, 1.7}};
    for (const auto& run : runs)
        for (int32_t bond = 1; bond <= 22; ++bond)
        {
            if (bond == 11 || bond == 12)
                continue;
            SCOPED_TRACE(bond);
            const BondLayout layout = make_layout(bond, 0.2, 2, 1 + bond % 3, run.groups);
            std::map<uint32_t, std::pair<double, double>> origins;
            int holes = 0;
            int points = 0;
            for (double y = run.low + 0.00371; y < run.high; y += 0.0137)
                for (double x = run.low + 0.00529; x < run.high; x += 0.0137)
                {
                    BondCell cell = locate(layout, x, y);
                    const uint32_t id = cell.id;
                    const double ox = cell.origin_x;
                    const double oy = cell.origin_y;
                    layout.shape(0.0, 0.1, 0.0, cell);
                    ++points;
                    if (cell.id == 0)
                    {
                        ++holes;
                        continue;
                    }
                    EXPECT_GT(cell.profile, 0.0);
                    const auto [entry, fresh] = origins.emplace(id, std::make_pair(ox, oy));
                    if (!fresh)
                    {
                        ASSERT_NEAR(entry->second.first, ox, 1e-9) << x << ", " << y;
                        ASSERT_NEAR(entry->second.second, oy, 1e-9) << x << ", " << y;
                    }
                }
            if (bond == 21)
            {
                // Four squares of 1/576 in every quarter unit of 1/16: 1/9 of the plane, give or take the grid.
                EXPECT_NEAR(static_cast<double>(holes) / points, 1.0 / 9.0, 0.01);
            }
            else
                EXPECT_EQ(holes, 0);
        }
}
