// The Anti-Aliasing submenu's shared table: the rows each window builds from it and the mapping between the
// window's item identifiers and the settings agree, whatever identifiers the window gives.
#include "Application/Browser/AntialiasingMenu.h"
#include "Application/Editor/EditorMenuRules.h"
#include "Application/Services/RenderQualityRows.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{

using PVN::AntialiasingChoice;
using PVN::RenderQualityMenu;

struct Window
{
};
using Row = Controls::Command<Window>;

// Runs apart and out of order, none next to another, to catch a mapping that counts from the wrong first item.
constexpr RenderQualityMenu SPREAD{PVN::RenderQualityIds{.parent_menu = 1,
                                                         .antialiasing_menu = 2,
                                                         .samples_off = 300,
                                                         .edges_only = 20,
                                                         .all_pixels = 22,
                                                         .jitter_menu = 3,
                                                         .jitter_off = 100,
                                                         .clip_hdr = 4,
                                                         .diagnostics_menu = 5,
                                                         .diagnostics_off = 200}};

std::vector<Row> rows_of(const RenderQualityMenu& menu)
{
    std::vector<Row> rows;
    PVN::append_render_quality_rows(rows, menu, PVN::RenderQualityCommands<Window>{});
    return rows;
}

// Every item row of each window sets a value that checks that same row again: a sample row its level, the
// edges pair its flag, a jitter row its amount; a diagnostics row gives its place as the output type.
TEST(RenderQualityMenuTest, EveryRowOfEachWindowMapsToItsSettingAndBack)
{
    const struct
    {
        const char* window;
        const RenderQualityMenu& menu;
    } windows[] = {{"main window", PVN::AntialiasingMenu::menu()},
                   {"editor", PVN::editor_render_quality_menu()},
                   {"spread", SPREAD}};
    for (const auto& [window, menu] : windows)
    {
        const PVN::RenderQualityIds& ids = menu.ids();
        std::size_t samples = 0, jitter = 0, diagnostics = 0;
        for (const Row& row : rows_of(menu))
        {
            const std::string where = std::string(window) + " item " + std::to_string(row.id);
            if (row.menu == ids.antialiasing_menu && row.radio_group == 1)
            {
                const AntialiasingChoice after = menu.antialiasing_choice(row.id, {1, true});
                EXPECT_TRUE(after.all_pixels) << where;
                EXPECT_EQ(menu.samples_item(after.level), row.id) << where;
                ++samples;
            }
            else if (row.menu == ids.antialiasing_menu && row.radio_group == 2)
            {
                EXPECT_EQ(menu.edges_item(menu.antialiasing_choice(row.id, {4, false}).all_pixels), row.id) << where;
            }
            else if (row.menu == ids.jitter_menu)
            {
                EXPECT_EQ(menu.jitter_item(menu.jitter_amount(row.id)), row.id) << where;
                ++jitter;
            }
            else if (row.menu == ids.diagnostics_menu)
            {
                EXPECT_EQ(menu.diagnostics_output_type(row.id), diagnostics) << where;
                ++diagnostics;
            }
        }
        EXPECT_EQ(samples, 8u) << window;
        EXPECT_EQ(jitter, 6u) << window;
        EXPECT_EQ(diagnostics, 3u) << window;
    }

    // Beside the runs nothing maps: the identifiers just before and after each run, and the submenus themselves.
    for (const std::uint32_t item : {299u, 308u, 21u, 2u})
        EXPECT_THROW(SPREAD.antialiasing_choice(item, {}), Zelk::ArgumentError) << item;
    for (const std::uint32_t item : {99u, 106u, 3u})
        EXPECT_THROW(SPREAD.jitter_amount(item), Zelk::ArgumentError) << item;
    for (const std::uint32_t item : {199u, 203u, 5u})
        EXPECT_THROW(SPREAD.diagnostics_output_type(item), Zelk::ArgumentError) << item;
}

// An amount no item shows, however it came into the settings, checks Off in both windows.
TEST(RenderQualityMenuTest, AnAmountOutsideTheItemsChecksOff)
{
    PVNLib::RenderingSettings settings;
    for (const double amount : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), 1e300, -1e300, 1.2, -0.3})
    {
        settings.jitter_amount = amount;
        EXPECT_EQ(PVN::AntialiasingMenu::jitter_item(settings), PVN::AntialiasingMenu::menu().ids().jitter_off)
            << amount;
        EXPECT_EQ(PVN::jitter_item_of(amount), PVN::editor_render_quality_menu().ids().jitter_off) << amount;
    }
}

} // namespace
