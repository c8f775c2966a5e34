// The road from a chosen filter to its preview offscreen: the preview refreshed for a new picture (the filter
// keeps its size relative to the picture; a selection keeps the settings), the Settings page's rows in the filter's
// controls order, the commands that replace the picture as the tabs change, and the list's thumbnails.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Panels/FilterControls.h"

#include "Controls/Menu.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;
using ParvaneApplicationTest::wide;

void write_png(const fs::path& path, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    file.release();
}

class BrowserPreviewRenderingTest : public ParvaneApplicationTest::BrowserMessagesTest
{
protected:
    PVNLib::RenderingManager& manager() { return *window->get_active_document()->get_rendering_manager(); }
    bool load(const fs::path& path, std::int32_t target)
    {
        window->load_source_image(wide(path), target, false);
        return run_until([&] { return !window->is_loading_image(); }, 30, false);
    }
    bool enabled(std::uint32_t id) { return PVN::FilterBrowserForm::commands().find(id)->enabled(*window); }

    // A filter shown in the window outlives the test's body: the window lets go of it only when it is released.
    PVNLib::FilterInfo shown;
};

} // namespace

TEST_F(BrowserPreviewRenderingTest, ANewPictureKeepsTheFiltersSizeRelativeToItAndASelectionKeepsTheSettings)
{
    show_example(shown, L"patterns/CheckerDefault.pvxml", L"test.checker");
    if (HasFatalFailure())
        return;
    // The user's size: a third of the picture's shorter side.
    PVNLib::RenderingSettings settings = manager().get_settings(false);
    const double before_side = std::min(settings.output_width, settings.output_height) * settings.sampling_rate;
    settings.size = before_side / 3;
    manager().set_settings(settings);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    // The ratio is taken from the size the filter renders with.
    const PVNLib::RenderingSettings rendered = manager().get_settings(true);
    const double ratio =
        std::min(rendered.output_width, rendered.output_height) / (rendered.size / rendered.sampling_rate);

    const fs::path picture = home.root() / "wide.png";
    write_png(picture, 240, 90);
    ASSERT_TRUE(load(picture, 0));
    const PVNLib::RenderingSettings after = manager().get_settings(false);
    EXPECT_EQ(after.output_width, 240);
    EXPECT_EQ(after.output_height, 90);
    EXPECT_DOUBLE_EQ(after.sampling_rate, 1.0);
    EXPECT_NEAR(after.size, 90.0 / ratio, 1e-9);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));

    // A selection of the picture's size changes what the filter reads, not its settings.
    settings = manager().get_settings(false);
    settings.size = 50;
    manager().set_settings(settings);
    const fs::path selection = home.root() / "selection.png";
    write_png(selection, 240, 90);
    ASSERT_TRUE(load(selection, 1));
    EXPECT_TRUE(window->get_active_document()->get_data_exchange()->has_mask());
    EXPECT_EQ(manager().get_settings(false).size, 50);
    EXPECT_EQ(manager().get_settings(false).output_width, 240);
    EXPECT_TRUE(take_messages().empty());
}

// Reduced and Actual render the filter at the other working size: its size in the picture's pixels stays the one
// the user set last, also when it was set after the picture was loaded.
TEST_F(BrowserPreviewRenderingTest, AReducedPreviewKeepsTheSizeTheUserSetLast)
{
    show_example(shown, L"patterns/CheckerDefault.pvxml", L"test.checker");
    if (HasFatalFailure())
        return;
    // 1000 x 810 pixels preview at factor 2, reduced by the option.
    const fs::path picture = home.root() / "large.png";
    write_png(picture, 1000, 810);
    ASSERT_TRUE(load(picture, 0));
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_TRUE(window->get_active_document()->get_data_exchange()->is_proxy_mode());
    PVNLib::RenderingSettings settings = manager().get_settings(false);
    ASSERT_EQ(settings.output_width, 500);
    settings.size = 77;
    manager().set_settings(settings);

    Controls::MainMenu& menu = window->get_form().get_main_menu();
    menu.get_item(Ids::PREVIEW_ACTUAL)->click();
    ASSERT_FALSE(window->get_active_document()->get_data_exchange()->is_proxy_mode());
    settings = manager().get_settings(false);
    EXPECT_EQ(settings.output_width, 1000);
    EXPECT_DOUBLE_EQ(settings.sampling_rate, 1.0);
    EXPECT_NEAR(settings.size, 77, 1e-9);

    menu.get_item(Ids::PREVIEW_REDUCED)->click();
    ASSERT_TRUE(window->get_active_document()->get_data_exchange()->is_proxy_mode());
    settings = manager().get_settings(false);
    EXPECT_EQ(settings.output_width, 500);
    EXPECT_DOUBLE_EQ(settings.sampling_rate, 2.0);
    EXPECT_NEAR(settings.size, 77, 1e-9);
    EXPECT_TRUE(take_messages().empty());
}

// With the Automatic flag the rows take the automatic order, whatever the stored list says; without it the list's.
TEST_F(BrowserPreviewRenderingTest, TheSettingsRowsFollowTheFiltersControlsOrderOrTheAutomaticOne)
{
    load_example(shown, L"patterns/CheckerDefault.pvxml", L"test.checker");
    if (HasFatalFailure())
        return;
    const std::vector<std::wstring> listed = shown.get_controls_order();
    std::vector<std::wstring> reversed(listed.rbegin(), listed.rend());
    ASSERT_GE(reversed.size(), 2u);
    const auto rows = [&] {
        std::vector<std::wstring> names;
        for (const auto& row : window->get_filter_controls().get_rows())
            names.push_back(row->m_component->get_name());
        return names;
    };

    shown.get_controls_order() = reversed;
    shown.set_controls_order_automatic(false);
    window->select_filter(&shown);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(rows(), reversed);

    window->leave_filter();
    std::vector<std::wstring> automatic = reversed;
    shown.set_controls_order_automatic(true);
    window->select_filter(&shown);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    manager().get_component_manager().get_controls_order(automatic, true);
    ASSERT_NE(automatic, reversed) << "the automatic order must differ from the stored one for this test";
    EXPECT_EQ(rows(), automatic);
}

// The commands that replace the picture follow the tab shown: closing the last tab takes them and Save Image As...
// away, and a new tab, which has no filter and loads nothing, offers the picture's commands again.
TEST_F(BrowserPreviewRenderingTest, ThePictureCommandsComeBackWithANewTabAfterTheLastOneClosed)
{
    const std::uint32_t picture_commands[] = {Ids::BLANK_IMAGE, Ids::OPEN_IMAGE, Ids::SELECTION};
    const auto picture_commands_enabled = [&] {
        std::vector<bool> states;
        for (const std::uint32_t id : picture_commands)
            states.push_back(enabled(id));
        return states;
    };
    show_example_in_list(shown, L"patterns/CheckerDefault.pvxml", L"test.checker");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(picture_commands_enabled(), std::vector<bool>(3, true));
    EXPECT_TRUE(enabled(Ids::SAVE_IMAGE_AS));

    window->close_tab();
    ASSERT_EQ(window->get_active_document(), nullptr);
    EXPECT_FALSE(enabled(Ids::SAVE_IMAGE_AS));
    window->new_tab();
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(picture_commands_enabled(), std::vector<bool>(3, true)) << "a new tab after the last one closed";
    EXPECT_TRUE(take_messages().empty());
}

// A tab shown lets the list's thumbnails render again, however they were stopped before.
TEST_F(BrowserPreviewRenderingTest, ATabShownLetsTheListsThumbnailsRenderAgain)
{
    ASSERT_NE(window->get_thumbnails_renderer(), nullptr);
    window->suspend_thumbnails();
    ASSERT_FALSE(window->get_thumbnails_renderer()->is_enabled());
    window->new_tab();
    EXPECT_TRUE(window->get_thumbnails_renderer()->is_enabled());
}
