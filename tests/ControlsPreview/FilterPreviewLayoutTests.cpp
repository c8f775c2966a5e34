#include "PreviewTestSupport.h"

#include "Controls/SystemColors.h"
#include "support/ExceptionMessage.h"

using namespace Controls;
using namespace PreviewTests;
using ParvaneTest::message_of;

namespace
{

using Rgb = std::array<int, 3>;

Rgb rgb(RGBColor color)
{
    return {color.red, color.green, color.blue};
}

} // namespace

TEST_F(PreviewFixture, ZoomingKeepsThePointUnderThePointer)
{
    preview->set_image_size(1000, 800);
    preview->set_zoom(1);
    preview->set_scroll_point({200, 150});
    const Zelk::NativePoint point{100, 50};
    const Zelk::Graphics::IntPoint before = preview->view_to_image_pixel(point);
    preview->zoom_in(point);
    EXPECT_EQ(preview->get_zoom_factor(), 2);
    const Zelk::Graphics::IntPoint after = preview->view_to_image_pixel(point);
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);

    // Not interactive: no zoom step at all.
    preview->set_interactive(false);
    preview->zoom_in(point);
    EXPECT_EQ(preview->get_zoom_factor(), 2);
}

TEST_F(PreviewFixture, FitCentreAndTheVisibleImageArea)
{
    preview->set_image_size(200, 150);
    preview->zoom_to_fit();
    EXPECT_EQ(preview->get_zoom_factor(), 1); // 200 × 150 with margins fits 400 × 300, 400 × 300 does not
    const Zelk::Graphics::IntRect visible = preview->get_visible_image_rect();
    EXPECT_EQ(visible.right, 200);
    EXPECT_EQ(visible.bottom, 150);

    preview->set_image_size(4000, 3000);
    preview->zoom_to_fit();
    EXPECT_EQ(preview->get_zoom_factor(), -16);
    preview->set_zoom(1);
    preview->scroll_to_start(false);
    EXPECT_EQ(preview->get_scroll_point().x, 60);
    const Zelk::Graphics::IntRect part = preview->get_visible_image_rect();
    EXPECT_EQ(part.left, 0);
    EXPECT_GT(part.right, 300);
    EXPECT_LT(part.right, 400);

    // Autoscroll steps of an unknown kind do nothing.
    preview->autoscroll_step(0);
    EXPECT_EQ(preview->get_scroll_point().x, 60);
}

// The content is the zoomed picture with its margins: an axis scrolls when the picture and its margins do not fit
// the view there, and a content that fits lies in the middle of the view.
TEST_F(PreviewFixture, ScrollBarsWhereThePictureWithItsMarginsDoesNotFit)
{
    struct Case
    {
        int width, height, zoom;
        bool horizontal, vertical;
    };
    // The view is 400 × 300 points; the margins are 60 on each side.
    const Case cases[] = {
        {360, 250, 1, true, true},   // the picture fits, the picture with its margins does not
        {200, 150, 1, false, false}, // fits with the whole margins
        {600, 200, 1, true, true},   // wider; 200 and the margins are taller than the view as well
        {160, 250, 1, false, true},  // only taller with its margins
        {360, 250, 2, true, true},   // zoomed in past the view
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.zoom));
        preview->set_image_size(c.width, c.height);
        preview->set_zoom(c.zoom);
        EXPECT_EQ(preview->is_scroll_bar_shown(SCROLL_HORIZONTAL), c.horizontal);
        EXPECT_EQ(preview->is_scroll_bar_shown(SCROLL_VERTICAL), c.vertical);
        const Zelk::NativeSize range = preview->get_scroll_range();
        EXPECT_EQ(range.width > 0, c.horizontal);
        EXPECT_EQ(range.height > 0, c.vertical);
    }

    // A content of 320 × 270 lies in the middle of the view: the first pixel under the view point (60 + 40, 60 + 15).
    preview->set_image_size(200, 150);
    preview->set_zoom(1);
    const Zelk::Graphics::IntPoint first = preview->view_to_image_pixel({100, 75});
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    const Zelk::Graphics::IntPoint before = preview->view_to_image_pixel({99, 74});
    EXPECT_EQ(before.x, -1);
    EXPECT_EQ(before.y, -1);
}

// A new image puts the split view's divider at three quarters of the image as shown, whatever the
// zoom it is shown at. Three quarters of the image's own width would leave a new image shown smaller than
// its size (zoom -2 here: 60 pixels right of a 40-pixel image) with the divider outside it at every zoom.
TEST_F(PreviewFixture, ANewImageSplitsAtThreeQuartersOfItsShownWidth)
{
    preview->set_margin(0);
    preview->set_image_size(100, 60);
    preview->set_view_mode(FilterPreview::VIEW_SPLIT);
    const auto shown_width = [](int zoom) { return zoom >= 1 ? 80 * zoom : 80 / -zoom; };
    for (const int zoom : {-2, 1, 2, 4})
    {
        preview->set_zoom(zoom);
        preview->set_image_size(80, 60);
        const int left = preview->get_image_offset().x;
        EXPECT_EQ(preview->get_divider_x() - left, shown_width(zoom) * 3 / 4) << zoom;
        // Zooming keeps it there.
        preview->set_zoom(zoom == 4 ? 2 : 4);
        EXPECT_EQ(preview->get_divider_x() - preview->get_image_offset().x,
                  shown_width(preview->get_zoom_factor()) * 3 / 4)
            << zoom;
    }
}

TEST_F(PreviewFixture, TilePeriodsSetTheCheckerboardAndTheTiledViewRepeatsTheImage)
{
    preview->set_image_size(100, 100);
    EXPECT_EQ(preview->get_tile_period().x, 100);
    EXPECT_DOUBLE_EQ(preview->get_checker_size().width, 100.0 / 12);

    preview->set_margin(20);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const double red[4] = {1, 0, 0, 1};
    preview->fill_block(red, {0, 0, 100, 100}, false);
    preview->show_tiled_view();
    EXPECT_TRUE(preview->is_tiled_view());
    const QImage tiled = grab();
    const Zelk::Graphics::IntPoint offset = preview->get_image_offset();
    const int left = 20 + offset.x;
    const int top = 20 + offset.y;
    // A neighbouring tile right of the image shows the same red.
    EXPECT_EQ(rgb_at(tiled, left + 100 + 50, top + 50), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb_at(tiled, left + 50, top + 50), (Rgb{255, 0, 0}));

    preview->invalidate_tiled_view(true);
    EXPECT_FALSE(preview->is_tiled_view());
    const QImage plain = grab();
    EXPECT_EQ(rgb_at(plain, left + 100 + 50, top + 50), rgb(Utils::get_system_color(2000)));
}

TEST_F(PreviewFixture, ThumbnailsAndTheCurvePicture)
{
    preview->set_image_size(40, 30);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const double green[4] = {0, 1, 0, 1};
    preview->fill_block(green, {0, 0, 40, 30}, false);
    BitmapWrapper thumbnail({100, 80}, 1);
    preview->draw_thumbnail(thumbnail);
    const auto& bitmap = thumbnail.get_bitmap();
    EXPECT_EQ(bitmap.get_row(59)[79].channels[1], 255);
    thumbnail.release();

    EXPECT_NE(message_of([&] {
                  Zelk::Graphics::BitmapRGBA_F32 source(1, 1);
                  preview->draw_curve_region(source, {0, 0, 1, 1});
              }).find(L"Internal curve storage was not initialized in preview control"),
              std::wstring::npos);

    // The curve picture is a square in the middle of the longer side.
    preview->set_bounds({0, 0, 300, 200});
    EXPECT_EQ(preview->get_curve_rect(), (ControlRect{110, 60, 190, 140}));
    preview->init_curve_storage({80, 80}, 0x00FFFFFFu, 20);
    EXPECT_EQ(preview->get_grid_divisions(), 4);
    preview->init_curve_storage({80, 80}, 0x00FFFFFFu, 0);
    EXPECT_EQ(preview->get_grid_divisions(), 4);
    // A step below one whole pixel would divide by its whole part, 0: the divisions stay as they were.
    preview->init_curve_storage({80, 80}, 0x00FFFFFFu, 0.5);
    EXPECT_EQ(preview->get_grid_divisions(), 4);
    // A curve image smaller than the region it is to fill is refused before any pixel changes.
    EXPECT_NE(message_of([&] {
                  Zelk::Graphics::BitmapRGBA_F32 source(2, 2);
                  preview->draw_curve_region(source, {0, 0, 3, 3});
              }).find(L"Invalid source fetch rectangle (0;0 3;3) for bitmap"),
              std::wstring::npos);
    preview->set_preview_mode(FilterPreview::PREVIEW_CURVE);
    const QImage curve = grab();
    const int s = preview->get_scale_factor();
    EXPECT_EQ(rgb_at(curve, 125 * s, 95 * s), (Rgb{255, 255, 255}));
    EXPECT_EQ(rgb_at(curve, 125 * s, 80 * s), (Rgb{242, 242, 242})); // the first grid row, 0.05 toward black
}

TEST_F(PreviewFixture, MessageScreensAndTheirNotes)
{
    preview->set_title_and_body(L"Nothing to show", L"Select a filter first.");
    preview->set_preview_mode(FilterPreview::PREVIEW_MESSAGE);
    const QImage message = grab();
    // The text sits in the middle; the corners are the background.
    EXPECT_EQ(rgb_at(message, 2, 2), rgb(Utils::get_system_color(2000)));
    bool text_found = false;
    for (int x = 100; x < 300 && !text_found; ++x)
        for (int y = 120; y < 180 && !text_found; ++y)
            text_found = rgb_at(message, x, y) != rgb(Utils::get_system_color(2000));
    EXPECT_TRUE(text_found);

    preview->set_info_theme(0);
    EXPECT_EQ(rgb_at(grab(), 2, 2), rgb(Utils::blend_system_colors(1, 1000, 10)));
    EXPECT_THROW(preview->set_info_theme(2), Zelk::ArgumentError);
}
