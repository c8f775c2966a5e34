// Boxes, rows, marks and shadows of the workspace, on example filters.
#include "WorkspaceTestSupport.h"

#include "support/ExceptionMessage.h"
#include "support/LayeredPlacement.h"

#include "Controls/MaskedBitmap.h"
#include "Controls/Workspace/ComponentInfo.h"
#include "Controls/Workspace/ConnectionPointInfo.h"
#include "Controls/Workspace/EditorMarks.h"
#include "Controls/Workspace/GeneralComponentInfo.h"
#include "Controls/Workspace/InfoArea.h"
#include "Controls/Workspace/NoteComponentInfo.h"
#include "Controls/Workspace/ShadowBitmapCache.h"
#include "Controls/Workspace/WorkspaceDrawing.h"

#include "PVNLib/Core/Property.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ControlComponent.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/ScriptSettings.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <set>
#include <thread>

namespace
{

using namespace WorkspaceTests;
using ParvaneTest::message_of;

// Every sample of the thumbnail's block 0: fully transparent.
void make_transparent(PVNLib::RenderingBlock& block)
{
    for (int32_t y = 0; y < block.get_height(); ++y)
        for (int32_t x = 0; x < block.get_width(); ++x)
            for (int c = 0; c < 4; ++c)
            {
                if (block.is_high_precision())
                    block.get_high_precision_bitmap().get_row(y)[x].channels[c] = 0;
                else
                    block.get_low_precision_bitmap().get_row(y)[x].channels[c] = 0;
            }
}

// The pixels a box's overlay marks over a white canvas, and how many of them lie beside its output connector.
std::pair<int, int> overlay_pixels(Controls::FilterEditor& editor, const wchar_t* name)
{
    const auto view = editor.make_view_transform();
    auto& box = dynamic_cast<Controls::ComponentInfo&>(editor.find_item_info(name));
    const Controls::FilterEditor::Rect nose = box.get_connector_rect(view);
    auto canvas = Controls::WorkspaceDrawing::make_scratch(2000, 2000, 1, {255, 255, 255});
    box.paint_overlay(*canvas, {0, 0, 2000, 2000}, view);
    int marked = 0;
    int beside_nose = 0;
    auto& pixels = canvas->get_bitmap();
    for (int y = 0; y < pixels.get_height(); ++y)
        for (int x = 0; x < pixels.get_width(); ++x)
        {
            const uint8_t* p = pixels.get_row_data(y) + 4 * x;
            if (p[0] == 255 && p[1] == 255 && p[2] == 255)
                continue;
            ++marked;
            if (x >= int(double(nose.left)) && x < int(double(nose.right)) + 8 && y >= int(double(nose.top)) - 12 &&
                y < int(double(nose.bottom)) + 12)
                ++beside_nose;
        }
    canvas->release();
    return std::make_pair(marked, beside_nose);
}

// The marks a box draws over the workspace, alone on a white canvas: the HDR output mark beside the output of
// a map whose colours may leave 0..1 (the noises of this filter), none for a blend that keeps them inside.
TEST_F(WorkspaceFixture, BoxesOfMapsWhoseColoursMayLeaveTheUnitRangeCarryTheHdrOutputMark)
{
    open("blends/BlendMultiply.pvxml");
    form->show(Controls::SHOW_NORMAL);
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    const auto noise = overlay_pixels(*editor, L"warm");
    EXPECT_GT(noise.first, 20);
    EXPECT_EQ(noise.second, noise.first);
    EXPECT_EQ(overlay_pixels(*editor, L"blend").first, 0);
}

// A script map's mark follows the HDR flag of its own settings, as loaded and as changed, without a render:
// the settings a render prepared the script with belong to the render's worker.
TEST_F(WorkspaceFixture, AScriptMapsHdrMarkFollowsItsOwnSettings)
{
    open("scripts/DefaultMap.pvxml");
    form->show(Controls::SHOW_NORMAL);
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    PVNLib::FilterComponent& script = *manager->get_component(L"script");
    ASSERT_FALSE(script.get_script_settings().is_hdr());
    EXPECT_EQ(overlay_pixels(*editor, L"script").first, 0);
    PVNLib::ScriptSettings settings = script.get_script_settings();
    settings.set_hdr(true);
    script.set_script_settings(settings);
    const auto marked = overlay_pixels(*editor, L"script");
    EXPECT_GT(marked.first, 20);
    EXPECT_EQ(marked.second, marked.first);
}

// A note's box refuses what it does not have, keeps no thumbnail and draws its text on the pale yellow ground.
TEST_F(WorkspaceFixture, ANoteBoxRefusesConnectorsAndDrawsItsTextOnItsGround)
{
    open("groups/GroupedBlend.pvxml");
    form->show(Controls::SHOW_NORMAL);
    editor->load_layout(root->get_item(L"FilterEditor"));
    editor->restore_top_level_view(false);
    auto* note = dynamic_cast<Controls::NoteComponentInfo*>(&editor->find_item_info(L"note 01"));
    ASSERT_NE(note, nullptr);
    const auto limits = note->get_size_constraints();
    EXPECT_EQ(limits.min_width, 128);
    EXPECT_EQ(limits.min_height, 32);
    EXPECT_EQ(limits.max_width, 640);
    EXPECT_EQ(limits.max_height, 640);
    const auto view = editor->make_view_transform();
    const std::pair<std::function<void()>, std::wstring> refusals[] = {
        {[&] { note->get_connector_origin(); }, L"Unable to return connector origin for Note component."},
        {[&] { note->get_connector_origin_in_view(view); }, L"Unable to return connector origin for Note component."},
        {[&] { note->get_connector_rect(view); }, L"Unable to return connector rectangle for Note component."},
        {[&] { note->get_rendering_block(); }, L"Unable to get rendering block for Note component."},
        {[&] { note->get_target_rendering_block(); }, L"Unable to get target rendering block for Note component."},
    };
    for (const auto& [call, message] : refusals)
        EXPECT_EQ(message_of(call), message);
    EXPECT_FALSE(note->has_thumbnail());
    EXPECT_TRUE(note->is_thumbnail_up_to_date(true));
    EXPECT_EQ(note->get_lock_state(), Controls::GeneralComponentInfo::Unlocked);
    note->set_lock_state(Controls::GeneralComponentInfo::Unlocked + 1);
    EXPECT_EQ(note->get_lock_state(), Controls::GeneralComponentInfo::Unlocked);

    auto canvas = Controls::WorkspaceDrawing::make_scratch(800, 600, 1, {255, 255, 255});
    note->paint(*canvas, {0, 0, 800, 600}, view);
    const Controls::FilterEditor::Rect box = note->get_view_rect(view);
    auto& pixels = canvas->get_bitmap();
    const auto at = [&](int x, int y) {
        const uint8_t* p = pixels.get_row_data(y) + 4 * x;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const int left = int(double(box.left)), top = int(double(box.top));
    const int right = int(double(box.right)), bottom = int(double(box.bottom));
    // Inside the 8-point inset only the ground; the text lies within it, in its grey.
    EXPECT_EQ(at(left + 4, top + 4), (std::array<int, 3>{255, 255, 215}));
    EXPECT_EQ(at(right - 5, bottom - 5), (std::array<int, 3>{255, 255, 215}));
    int text = 0;
    for (int y = top + 8; y < bottom - 8; ++y)
        for (int x = left + 8; x < right - 8; ++x)
            if (at(x, y)[0] < 160)
                ++text;
    EXPECT_GT(text, 20);
    canvas->release();
}

TEST_F(WorkspaceFixture, BoxesTakeTheSizesOfTheirRowsAndThumbnails)
{
    open("blends/BlendMultiply.pvxml");
    ASSERT_EQ(editor->get_item_infos().size(), 4u);
    auto& noise = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"warm"));
    auto& blend = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    // A box is at least the header, the 64-point thumbnail zone and its frame tall, and its width is
    // the widest caption, the fixed parts and the zone rounded up to 16.
    const double noise_rows = 22 + 16.0 * double(noise.get_connection_point_infos().size()) + 3;
    EXPECT_EQ(noise.get_height(), std::max(19.0 + 64 + 11, noise_rows));
    EXPECT_EQ(int(noise.get_width()) % 16, 0);
    EXPECT_GE(blend.get_connection_point_infos().size(), 2u);
    const double rows_bottom = 22 + 16.0 * double(blend.get_connection_point_infos().size()) + 3;
    EXPECT_EQ(blend.get_height(), std::max(94.0, rows_bottom));
    // Rows stand beside the box at 18 points and follow it.
    blend.set_position({100, 200});
    const auto& first = *blend.get_connection_point_infos().front();
    EXPECT_EQ(double(first.get_position().x), 100 + blend.get_width() + 18);
    EXPECT_EQ(double(first.get_position().y), 200 + 22);
    // The root shows "Filter Controls" under it and has no output connector.
    auto& root = editor->find_item_info(L"result");
    EXPECT_EQ(root.get_info_area_count(), 1u);
    EXPECT_EQ(root.get_info_area(1).get_name(), L"Filter Controls");
    EXPECT_FALSE(root.has_connector());
    EXPECT_EQ(message_of([&] { root.get_connector_origin(); }),
              L"Unable to return connector origin for component which has no connector.");
    EXPECT_EQ(message_of([&] { root.get_info_area(2); }), L"Invalid info area index 2.");
    // The output connector sits 14 points left of the box at the thumbnail's middle.
    EXPECT_EQ(double(blend.get_connector_origin().x), 100 - 14);
    EXPECT_EQ(double(blend.get_connector_origin().y), 200 + 24 + 32);
}

TEST_F(WorkspaceFixture, ThumbnailSizeRebuildsTheBoxes)
{
    open("blends/BlendMultiply.pvxml");
    const double before = editor->find_item_info(L"warm").get_width();
    editor->set_thumbnail_size(2);
    EXPECT_EQ(editor->get_marks().get_thumbnail_size_kind(), 2);
    EXPECT_EQ(editor->find_item_info(L"warm").get_width(), before + 64);
    EXPECT_FALSE(editor->get_marks().set_thumbnail_size_kind(2));
}

// A window moved to a display of another backing scale: the boxes, their thumbnails and the marks are made again
// at the new scale, the thumbnail blocks stay at one pixel a point. Runs on the two-scale offscreen screens.
TEST_F(WorkspaceFixture, AScaleChangeRemakesTheBoxesAtTheNewScale)
{
    open("blends/BlendMultiply.pvxml");
    form->show(Controls::SHOW_NORMAL);
    const int32_t before = editor->get_backing_scale();
    ASSERT_EQ(editor->find_item_info(L"warm").get_cached_bitmap().get_display_scale(), before);
    form->set_bounds({1100, 20, 1940, 660});
    QCoreApplication::processEvents();
    if (editor->get_backing_scale() == before)
        GTEST_SKIP() << "one display scale only";
    const int32_t after = editor->get_backing_scale();
    editor->set_thumbnail_size(editor->get_marks().get_thumbnail_size_kind());
    Controls::GeneralComponentInfo& warm = editor->find_item_info(L"warm");
    EXPECT_EQ(warm.get_cached_bitmap().get_display_scale(), after);
    EXPECT_EQ(editor->get_preview_block(warm.get_component()).get_width(), 64);
}

// On a display that does not start at x 0 the widest box is still 55 % of that display's own width: its left
// edge is taken off its right edge before the fraction, not after. The window itself is the control measured:
// its bounds are screen coordinates.
TEST_F(WorkspaceFixture, TheScreenFractionOfADisplayRightOfTheFirstIsOfItsOwnWidth)
{
    form->set_bounds({1100, 20, 1940, 660});
    form->show(Controls::SHOW_NORMAL);
    QCoreApplication::processEvents();
    const QScreen* screen = QGuiApplication::screenAt(QPoint(1500, 300));
    if (screen == nullptr || screen->geometry().x() == 0)
        GTEST_SKIP() << "no display right of the first";
    const QRect display = screen->geometry();
    EXPECT_EQ(Controls::EditorMarks::get_screen_fraction(*form), std::floor(0.55 * display.width()));
}

// On a double-density display a grid line is two device pixels wide, as every line of the workspace is.
TEST_F(WorkspaceFixture, AtDoubleDensityGridLinesAreTwoPixelsWide)
{
    open("blends/BlendMultiply.pvxml");
    form->set_bounds({1100, 20, 1940, 660});
    form->show(Controls::SHOW_NORMAL);
    QCoreApplication::processEvents();
    if (editor->get_backing_scale() != 2)
        GTEST_SKIP() << "no display of scale 2";
    editor->set_zoom(0, {0, 0});
    editor->set_origin({-40, -40});
    const Controls::BitmapWrapper& bitmap = editor->paint_offscreen();
    const auto& pixels = bitmap.get_bitmap();
    ASSERT_EQ(pixels.get_display_scale(), 2);
    // Workspace x = -32 is a grid column 8 points in; row 3 points down lies between grid rows.
    const int x = 2 * int(double(Controls::workspace_to_screen({-32, -40}, editor->make_view_transform()).x));
    const auto rgb = [&](int column) {
        const std::uint8_t* p = pixels.get_row_data(2 * 3) + 4 * column;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(rgb(x), (std::array<int, 3>{131, 131, 131}));
    EXPECT_EQ(rgb(x + 1), (std::array<int, 3>{131, 131, 131}));
    EXPECT_EQ(rgb(x + 2), (std::array<int, 3>{124, 124, 124}));
    EXPECT_EQ(rgb(x - 1), (std::array<int, 3>{124, 124, 124}));
}

TEST_F(WorkspaceFixture, ShadowsAreSharedByBoxesOfOneSizeAndReleasedWithThem)
{
    open("blends/BlendMultiply.pvxml");
    Controls::ShadowBitmapCache& cache = editor->get_shadow_cache();
    auto& warm = editor->find_item_info(L"warm");
    auto& cool = editor->find_item_info(L"cool");
    ASSERT_EQ(warm.get_width(), cool.get_width());
    const Controls::MaskedBitmap& first = cache.acquire(&warm);
    const Controls::MaskedBitmap& second = cache.acquire(&cool);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(cache.get_count(0, warm.get_width() + 64, warm.get_height() + 64), 2);
    cache.acquire(&warm); // a second acquire of one item does not count again
    EXPECT_EQ(cache.get_count(0, warm.get_width() + 64, warm.get_height() + 64), 2);
    cache.release(&warm);
    EXPECT_EQ(cache.get_count(0, warm.get_width() + 64, warm.get_height() + 64), 1);
    EXPECT_NE(message_of([&] { cache.release(&warm); }).find(L"Shadow bitmap request for item"), std::wstring::npos);
    cache.release(&cool);
    EXPECT_EQ(cache.get_bitmap_count(), 0u);
}

// An item of a shadow kind the cache does not know; it stands at one address after another like the
// workspace's items do.
class StrangeShadowItem : public Controls::FilterEditorItemData
{
public:
    explicit StrangeShadowItem(int32_t kind) : FilterEditorItemData(nullptr), m_kind(kind)
    {
        set_width(40);
        set_height(20);
    }
    const PVNLib::FilterItem* get_filter_item() const override { return nullptr; }
    PVNLib::FilterItem* get_filter_item() override { return nullptr; }
    Controls::GeneralComponentInfo* get_component_info() override { return nullptr; }
    bool is_selectable() const override { return false; }
    bool is_highlightable() const override { return false; }
    Point get_position() const override { return {0, 0}; }
    void set_position(const Point&) override {}
    bool is_visible(const Controls::WorkspaceView&) const override { return true; }
    bool is_hittable(const Controls::WorkspaceView&) const override { return true; }
    uint32_t get_info_area_index() const override { return 0; }
    bool has_connector() const override { return false; }
    double get_shadow_extent() const override { return 5; }
    int32_t get_shadow_type() const override { return m_kind; }

private:
    int32_t m_kind;
};

TEST(ShadowCache, AnUnknownKindIsRefusedAndLeavesNoRequestBehind)
{
    Controls::ShadowBitmapCache cache;
    {
        StrangeShadowItem strange(5);
        EXPECT_EQ(ParvaneTest::message_of([&] { cache.acquire(&strange); }), L"Unexpected shadow bitmap type 5.");
        // No request was kept for it: a release finds none, and nothing stays keyed by its address for an
        // item made there later.
        EXPECT_EQ(
            ParvaneTest::message_of([&] { cache.release(&strange); }).rfind(L"Shadow bitmap request for item ", 0), 0u);
    }
    EXPECT_EQ(cache.get_bitmap_count(), 0u);
}

TEST(ShadowDrawing, BlurZeroDrawsAOnePixelRing)
{
    Controls::MaskedBitmap bitmap(20, 12, 1, 0);
    Controls::ShadowBitmapCache::draw_shadow(bitmap, 4, 3, 10, 5, 0, 24);
    const auto alpha = [&](int x, int y) { return int(bitmap.get_row_data(y)[4 * x + 3]); };
    EXPECT_EQ(alpha(4, 3), 61); // round(0.24 * 255)
    EXPECT_EQ(alpha(14, 8), 61);
    EXPECT_EQ(alpha(8, 5), 0); // the item covers the inside
    EXPECT_EQ(alpha(2, 2), 0);
}

TEST_F(WorkspaceFixture, ATransparentMapThumbnailShowsTheCheckerboardInCellsOfSeven)
{
    open("blends/BlendMultiply.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    PVNLib::RenderingBlock& block = editor->get_preview_block(warm);
    make_transparent(block);
    editor->update_thumbnail(warm);
    const auto& info = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"warm"));
    ASSERT_TRUE(info.is_thumbnail_valid());
    Controls::MaskedBitmap& box = editor->find_item_info(L"warm").get_cached_bitmap();
    const Controls::FilterEditor::Rect zone =
        editor->get_marks().get_thumbnail_rect(false, info.get_width(), info.get_height());
    // The thumbnail is stretched from its block into the zone; probe the middles of the first two cells
    // of the first row, white then 0.8 grey (red and blue swapped in the box, so compare grey levels).
    const double scale = double(block.get_width()) / (double(zone.right) - double(zone.left));
    const auto grey = [&](double block_x, double block_y) {
        const int x = int(double(zone.left) + block_x / scale);
        const int y = int(double(zone.top) + block_y / scale);
        const uint8_t* p = box.get_row_data(y) + 4 * x;
        EXPECT_EQ(p[0], p[2]);
        return int(p[1]);
    };
    EXPECT_EQ(grey(3.5, 3.5), 255);
    EXPECT_EQ(grey(10.5, 3.5), 204);
    EXPECT_EQ(grey(10.5, 10.5), 255);
}

// A map control shows its thumbnail in a preview of 38 × 20 points, over checker cells of six preview points:
// (block width / 38) × 6 block pixels across and (block height / 20) × 6 down, so that the cells stay square in
// the preview and their edges fall every six points.
TEST_F(WorkspaceFixture, AMapControlsCheckerCellsAreSixPreviewPointsWide)
{
    open("engine/classes/ColorMapControl.pvxml");
    PVNLib::FilterComponent& control = *manager->get_component(L"color");
    make_transparent(editor->get_preview_block(control));
    editor->update_thumbnail(control);
    Controls::MaskedBitmap& box = editor->find_item_info(L"color").get_cached_bitmap();
    ASSERT_EQ(box.get_display_scale(), 1);
    const auto grey = [&](int x, int y) { return int(box.get_row_data(y)[4 * x + 1]); };
    // The preview starts at (8, 26); cell k spans the points 8 + 6k to 8 + 6k + 6 across, 26 + 6j down.
    for (int k = 1; k < 6; ++k)
    {
        const int x = 8 + 6 * k + 5; // the last column of cell k
        EXPECT_EQ(grey(x, 29), k % 2 == 1 ? 204 : 255) << k;
    }
    EXPECT_EQ(grey(8 + 6 * 5 + 5, 26 + 6 + 5), 255); // cell (5, 1)
}

TEST_F(WorkspaceFixture, MarksHaveTheirSizesAtBothScales)
{
    open("blends/BlendMultiply.pvxml");
    for (int scale : {1, 2})
    {
        Controls::EditorMarks marks;
        marks.load_marks(PARVANE_WORKSPACE_MARKS_DIR, scale);
        struct Case
        {
            const Controls::MaskedBitmap& mark;
            int width;
            int height;
        };
        const Case cases[] = {{marks.get_connector_nose_mark(0, false), 14, 15},
                              {marks.get_nose_drag_mark(1, true), 9, 17},
                              {marks.get_connector_arrow_mark(2, false), 11, 9},
                              {marks.get_lock_preview_mark(), 16, 16},
                              {marks.get_connection_warning_mark(), 11, 11},
                              {marks.get_hdr_input_highlight_mark(true), 7, 13},
                              {marks.get_hdr_output_highlight_mark(false), 5, 33},
                              {marks.get_small_arc_mark(3), 6, 6},
                              {marks.get_large_arc_mark(0), 18, 18},
                              {marks.get_connector_bar_mark(1, true), 3, 13}};
        for (const Case& entry : cases)
        {
            const int s = std::max(entry.mark.get_display_scale(), 1);
            EXPECT_EQ(entry.mark.get_width() / s, entry.width);
            EXPECT_EQ(entry.mark.get_height() / s, entry.height);
        }
        // A mirrored nose is the loaded one with each row reversed, in the same colour.
        const Controls::MaskedBitmap& nose = marks.get_connector_nose_mark(0, false);
        const Controls::MaskedBitmap& mirrored = marks.get_connector_nose_mark(0, true);
        const int w = nose.get_width();
        for (int y = 0; y < nose.get_height(); y += 3)
            for (int x = 0; x < w; x += 2)
                for (int byte = 0; byte < 4; ++byte)
                    EXPECT_EQ(nose.get_row_data(y)[4 * x + byte], mirrored.get_row_data(y)[4 * (w - 1 - x) + byte]);
        EXPECT_EQ(nose.get_row_data(7)[4 * 7 + 2], 105); // tinted with the map colour (red byte)
        marks.release();
    }
    // The widest a box may grow: 55 % of the width of the display that shows the workspace, rounded down.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(Controls::EditorMarks::get_screen_fraction(*editor), std::floor(0.55 * screen.width()));
}

TEST(EditorMarksTest, TextIsMeasuredOnTheMarksOwnContextUntilTheyAreReleased)
{
    Controls::EditorMarks marks;
    EXPECT_GT(marks.measure_text_width(L"Source", 0), 0.0);
    EXPECT_LT(marks.measure_text_width(L"Source", 0), marks.measure_text_width(L"Source Source", 0));
    marks.release();
    try
    {
        marks.measure_text_width(L"Source", 0);
        ADD_FAILURE() << "measured without a draw context";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(std::wstring(error.get_message())
                      .find(L"Metric draw context was not initialized in filter editor "
                            L"marks "),
                  0u);
    }
}

TEST_F(WorkspaceFixture, PotentialStateHidesTheConnectorAndRepaintsTheRowOnce)
{
    open("blends/BlendMultiply.pvxml");
    auto& blend = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    Controls::ConnectionPointInfo& row = *blend.get_connection_point_infos().front();
    EXPECT_TRUE(row.has_connector());
    EXPECT_NE(message_of([&] { row.get_potential_state(); }).find(L"Cannot get potential connection state"),
              std::wstring::npos);
    row.set_potential_state(false);
    EXPECT_FALSE(row.has_connector());
    EXPECT_FALSE(row.get_potential_state());
    row.clear_potential_state();
    EXPECT_TRUE(row.has_connector());
    EXPECT_EQ(row.get_caption_width(), row.get_caption_width());
    EXPECT_GT(row.get_caption_width(), 0);
}

} // namespace

namespace
{

TEST_F(WorkspaceFixture, ASecondInstanceOfAGroupClassMarksBothBoxes)
{
    open("groups/GroupedBlend.pvxml");
    const auto first_area = [&](const wchar_t* name) {
        const Controls::GeneralComponentInfo& info = editor->find_item_info(name);
        return info.get_info_area_count() == 0 ? std::wstring() : info.get_info_area(1).get_name();
    };
    EXPECT_EQ(editor->find_item_info(L"tinted noise").find_info_area(L"Instance"), 0u);
    PVNLib::FilterComponent* second = manager->create_component(L"MapGroup01", L"second noise");
    editor->add_item_info(*second, true);
    editor->update_items(true);
    EXPECT_EQ(first_area(L"tinted noise"), L"Instance");
    EXPECT_EQ(first_area(L"second noise"), L"Instance");
    editor->remove_item_info(L"second noise");
    manager->remove_component(L"second noise");
    editor->update_items(true);
    EXPECT_EQ(editor->find_item_info(L"tinted noise").find_info_area(L"Instance"), 0u);
}

// The workspace remakes only its boxes when the display scale changes: a box takes its info areas with it, so that
// none keeps a picture drawn at the old scale.
TEST_F(WorkspaceFixture, AnInvalidatedBoxDropsThePicturesOfItsInfoAreas)
{
    open("blends/BlendMultiply.pvxml");
    Controls::GeneralComponentInfo& box = editor->find_item_info(L"warm");
    Controls::InfoArea& area = box.add_info_area({L"Instance", 0, 3}, false);
    area.render();
    ASSERT_TRUE(area.has_cached_bitmap());
    ASSERT_FALSE(area.is_dirty());
    box.invalidate(1.0, 2.0);
    EXPECT_FALSE(area.has_cached_bitmap());
    EXPECT_TRUE(area.is_dirty());
}

} // namespace

namespace
{

TEST_F(WorkspaceFixture, ALockedMemberLocksItsGroupBoxAndClearingUnlocksEveryLevel)
{
    open("groups/GroupedBlend.pvxml");
    using Info = Controls::GeneralComponentInfo;
    const auto state = [&](const wchar_t* name) { return editor->find_item_info(name).get_lock_state(); };
    editor->set_locked_component(L"cool");
    EXPECT_EQ(state(L"cool"), Info::Locked);
    EXPECT_EQ(state(L"tinted noise"), Info::LockedInsideGroup);
    EXPECT_EQ(state(L"blend"), Info::Unlocked);
    editor->set_locked_component(L"blend");
    EXPECT_EQ(state(L"cool"), Info::Unlocked);
    EXPECT_EQ(state(L"tinted noise"), Info::Unlocked);
    EXPECT_EQ(state(L"blend"), Info::Locked);
    editor->set_locked_component(L"");
    for (const auto& [name, info] : editor->get_item_infos())
        EXPECT_EQ(info->get_lock_state(), Info::Unlocked) << std::string(name.begin(), name.end());
}

} // namespace

namespace
{

// The names of the components that a thumbnail request lists.
struct ThumbnailRequests
{
    void on_request(const Controls::FilterEditor::ComponentThumbnailRequestEventArgs& arguments)
    {
        names.clear();
        for (const PVNLib::RenderableComponent* component : arguments.components)
            names.insert(component->get_name());
    }
    std::set<std::wstring> names;
};

TEST_F(WorkspaceFixture, ThumbnailRequestsListWhatChangedSinceItWasDrawn)
{
    open("blends/BlendMultiply.pvxml");
    ThumbnailRequests requests;
    editor->m_on_component_thumbnail_request.set_handler(
        Zelk::Events::make_invoke_adapter(&requests, &ThumbnailRequests::on_request));
    const std::set<std::wstring> all{L"blend", L"cool", L"result", L"warm"};
    editor->request_thumbnails(false);
    EXPECT_EQ(requests.names, all); // nothing drawn yet
    for (const std::wstring& name : all)
        editor->update_thumbnail(*manager->get_component(name));
    editor->request_thumbnails(false);
    EXPECT_TRUE(requests.names.empty());
    editor->request_thumbnails(true);
    EXPECT_EQ(requests.names, all);
    editor->request_thumbnails(false);
    EXPECT_TRUE(requests.names.empty());
    // A changed value asks for that component's thumbnail again.
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    PVNLib::Property scale = warm.get_property(L"Scale", PVNLib::PROPERTY_INTERFACE_ORDINARY);
    scale.set_real(scale.get_real() / 2);
    warm.set_property(scale);
    editor->request_thumbnails(false);
    EXPECT_EQ(requests.names.count(L"warm"), 1u);
    EXPECT_EQ(requests.names.count(L"cool"), 0u);
    editor->m_on_component_thumbnail_request.set_handler(nullptr);
}

// A box drawn again (its layout marked stale, as a renamed control's or a group's marks make it) keeps the
// thumbnail it showed: its source has not changed, so no new thumbnail is asked for, and the fresh box draws the
// block it holds again instead of an empty frame.
TEST_F(WorkspaceFixture, ARedrawnBoxKeepsItsThumbnailWhileItsSourceIsUnchanged)
{
    open("blends/BlendMultiply.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    PVNLib::RenderingBlock& block = editor->get_preview_block(warm);
    make_transparent(block);
    ThumbnailRequests requests;
    editor->m_on_component_thumbnail_request.set_handler(
        Zelk::Events::make_invoke_adapter(&requests, &ThumbnailRequests::on_request));
    editor->request_thumbnails(false);
    editor->update_thumbnail(warm);
    auto& info = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"warm"));
    const Controls::FilterEditor::Rect zone =
        editor->get_marks().get_thumbnail_rect(false, info.get_width(), info.get_height());
    const double scale = double(block.get_width()) / (double(zone.right) - double(zone.left));
    // The grey level of the box at a block position: white and 0.8 grey checker cells of seven block pixels.
    const auto grey = [&](double block_x, double block_y) {
        const int x = int(double(zone.left) + block_x / scale);
        const int y = int(double(zone.top) + block_y / scale);
        return int(info.get_cached_bitmap().get_row_data(y)[4 * x + 1]);
    };
    ASSERT_EQ(grey(10.5, 3.5), 204);

    editor->update_item_of_component(warm);
    ASSERT_TRUE(info.is_dirty());
    info.render();
    EXPECT_EQ(grey(3.5, 3.5), 255);
    EXPECT_EQ(grey(10.5, 3.5), 204);
    EXPECT_EQ(grey(10.5, 10.5), 255);
    editor->request_thumbnails(false);
    EXPECT_EQ(requests.names.count(L"warm"), 0u);
    editor->m_on_component_thumbnail_request.set_handler(nullptr);
}

// A thumbnail renders on a worker thread while the box may be drawn anew on the interface thread (a preset's
// values, a renamed control, a scale change): the worker writes the block the workspace hands out for rendering,
// and the box keeps drawing the thumbnail it was given until the finished one is handed over with
// update_thumbnail. Run under ThreadSanitizer, a box that read the block being written is reported.
TEST_F(WorkspaceFixture, ABoxDrawnAnewWhileItsThumbnailRendersKeepsTheOneItWasGiven)
{
    open("blends/BlendMultiply.pvxml");
    PVNLib::FilterComponent& warm = *manager->get_component(L"warm");
    auto& info = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"warm"));
    const Controls::FilterEditor::Rect zone =
        editor->get_marks().get_thumbnail_rect(false, info.get_width(), info.get_height());
    // Red, green and blue at the middle of the thumbnail (the box holds blue, green, red).
    const auto middle = [&] {
        const Controls::MaskedBitmap& box = info.get_cached_bitmap();
        const int s = box.get_display_scale();
        const int x = int((double(zone.left) + double(zone.right)) / 2 * s);
        const int y = int((double(zone.top) + double(zone.bottom)) / 2 * s);
        const uint8_t* p = box.get_row_data(y) + 4 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    editor->get_preview_block(warm).fill({1, 0, 0, 1});
    editor->update_thumbnail(warm);
    ASSERT_EQ(middle(), (std::array<int, 3>{255, 0, 0}));

    PVNLib::RenderingBlock* target = &editor->get_preview_block(warm);
    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    // The worker: renders the next thumbnail, blue, into the block it was given, again and again.
    std::thread worker([&] {
        do
        {
            target->fill({0, 0, 1, 1});
            started.store(true);
        } while (!stop.load());
    });
    while (!started.load())
        std::this_thread::yield();
    // Redrawn as a preset's values have the boxes drawn anew, then as a change of display scale remakes them.
    for (int round = 0; round < 20; ++round)
    {
        editor->update_all_item_drawings();
        ASSERT_TRUE(info.is_dirty());
        info.render();
    }
    for (int round = 0; round < 5; ++round)
    {
        info.invalidate(1.0, 1.0);
        info.render();
    }
    stop.store(true);
    worker.join();
    // The worker's block outlived the redraws, and the box still shows the red thumbnail.
    EXPECT_EQ(&editor->get_preview_block(warm), target);
    info.render();
    EXPECT_EQ(middle(), (std::array<int, 3>{255, 0, 0}));
    // Handed over once finished, the blue one is shown, and stays through the next redraw.
    editor->update_thumbnail(warm);
    EXPECT_EQ(middle(), (std::array<int, 3>{0, 0, 255}));
    editor->update_all_item_drawings();
    info.render();
    EXPECT_EQ(middle(), (std::array<int, 3>{0, 0, 255}));
}

} // namespace

namespace
{

TEST_F(WorkspaceFixture, WarningSquaresFollowTheControlOfARow)
{
    open("engine/classes/IntSliderControl.pvxml");
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"RepeatH");
    const auto areas = [&] {
        std::vector<std::wstring> names;
        for (const auto& area : row.get_info_areas())
            names.push_back(area->get_name());
        return names;
    };
    using Names = std::vector<std::wstring>;
    EXPECT_EQ(areas(), Names{});
    // A slider reaching past what the input takes: the clamp warning.
    auto& slider = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"int"));
    slider.set_unsigned_range(1000);
    row.update_warnings();
    EXPECT_EQ(areas(), Names{L"Clamp Warning"});
    // A control the input makes no sense of: only that warning.
    PVNLib::FilterComponent* other = manager->create_component(L"SliderControl", L"slider");
    PVNLib::ConnectionPoint& point = row.get_connection_point();
    point.connect(Zelk::checked_cast<PVNLib::RenderableComponent>(other));
    row.update_warnings();
    EXPECT_EQ(areas(), Names{L"Ridicolous Warning"});
    EXPECT_TRUE(row.has_warnings());
    // Sensible again: that warning goes, the clamp warning is back.
    point.connect(Zelk::checked_cast<PVNLib::RenderableComponent>(&slider));
    row.update_warnings();
    EXPECT_EQ(areas(), Names{L"Clamp Warning"});
    slider.set_unsigned_range(10);
    row.update_warnings();
    EXPECT_EQ(areas(), Names{});
    EXPECT_FALSE(row.has_warnings());
}

} // namespace

namespace
{

TEST_F(WorkspaceFixture, AColourControlOutsideTheRangeShowsItsHighPrecisionSwatch)
{
    open("engine/classes/ColorControl.pvxml");
    ParvaneTest::place_layered(*editor);
    editor->set_origin({-40, -40});
    auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"color"));
    const auto probe = [&](double x) {
        editor->update_item_of_component(control);
        const Controls::FilterEditor::Rect box =
            editor->find_item_info(L"color").get_view_rect(editor->make_view_transform());
        return canvas_rgb(editor->paint_offscreen(), double(box.left) + x, double(box.top) + 36);
    };
    // In range: one flat colour across the swatch (8 to 45 points in the box).
    EXPECT_EQ(probe(14), probe(40));
    const auto flat = probe(26);
    EXPECT_EQ(std::set<int>(flat.begin(), flat.end()), (std::set<int>{26, 102, 255}));
    // Beyond 1: the normalised colour on one side, the clipped one on the other.
    control.set_color({2.0, 0.8, 0.2, 1.0});
    EXPECT_NE(probe(14), probe(40));
}

} // namespace

namespace
{

// The remapper beside an input driven by a colour control shows the control's colour: one flat colour in
// range, and beyond 1 the high-precision swatch, whose normalised edge differs from its clipped middle.
TEST_F(WorkspaceFixture, ARemapperShowsItsColourAndTheHighPrecisionSwatchBeyondTheRange)
{
    open("engine/classes/ColorControl.pvxml");
    auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"color"));
    control.set_use_remapping(true);
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"Color");
    ASSERT_TRUE(row.shows_remapper());
    // Red, green and blue at a point of the remapper's picture (the swatch spans 4 to 19 by 3 to 12 points).
    const auto probe = [&](double x) {
        row.render();
        const Controls::MaskedBitmap& picture = row.get_cached_bitmap();
        const int s = std::max(picture.get_display_scale(), 1);
        const std::uint8_t* p = picture.get_row_data(int(7.5 * s)) + 4 * int(x * s);
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    EXPECT_EQ(probe(6.5), (std::array<int, 3>{255, 102, 26}));
    EXPECT_EQ(probe(11.5), probe(6.5));
    control.set_color({2.0, 0.8, 0.2, 1.0});
    EXPECT_EQ(probe(11.5), (std::array<int, 3>{255, 204, 51}));
    EXPECT_NE(probe(5.5), probe(11.5));
}

// The remapper's right and bottom edges are drawn to its last pixel column and row: a line of black at alpha 26,
// so each of its pixels is covered a tenth (white becomes 229), and the pixels beside it stay white.
TEST_F(WorkspaceFixture, ARemappersEdgesArePartlyCoveredLinesOnItsLastColumnAndRow)
{
    open("engine/classes/ColorControl.pvxml");
    auto& control = *Zelk::checked_cast<PVNLib::ControlComponent>(manager->get_component(L"color"));
    control.set_use_remapping(true);
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"top", L"Color");
    ASSERT_TRUE(row.shows_remapper());
    row.render();
    const Controls::MaskedBitmap& picture = row.get_cached_bitmap();
    const int s = std::max(picture.get_display_scale(), 1);
    ASSERT_EQ(picture.get_width(), 54 * s);
    ASSERT_EQ(picture.get_height(), 15 * s);
    const auto rgb = [&](int x, int y) {
        const std::uint8_t* p = picture.get_row_data(y) + 4 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const std::array<int, 3> covered{229, 229, 229};
    const std::array<int, 3> white{255, 255, 255};
    const int right = picture.get_width() - 1;
    const int bottom = picture.get_height() - 1;
    // Away from the rounded corners, the swatch and the band.
    EXPECT_EQ(rgb(right, 7 * s), covered);
    EXPECT_EQ(rgb(right - 1, 7 * s), white);
    EXPECT_EQ(rgb(45 * s, bottom), covered);
    EXPECT_EQ(rgb(45 * s, bottom - 1), white);
}

// An info area's and a component box's bottom and right borders reach their last pixel column and row: black at
// alpha 26 leaves white at 229 there, and the pixels beside them as they were. The header's right and bottom
// edges reach them too.
TEST_F(WorkspaceFixture, InfoAreaAndBoxBordersAreDrawnOnTheLastColumnAndRow)
{
    open("blends/BlendMultiply.pvxml");
    const auto rgb = [](const Controls::MaskedBitmap& picture, int x, int y) {
        const std::uint8_t* p = picture.get_row_data(y) + 4 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    const std::array<int, 3> covered{229, 229, 229};
    const std::array<int, 3> white{255, 255, 255};

    Controls::InfoArea& area = editor->find_item_info(L"result").get_info_area(1);
    area.render();
    const Controls::MaskedBitmap& label = area.get_cached_bitmap();
    const int s = std::max(label.get_display_scale(), 1);
    const int right = label.get_width() - 1;
    const int bottom = label.get_height() - 1;
    // Away from the corners and the name; the band's white end lies at the right.
    EXPECT_EQ(rgb(label, right, bottom / 2), covered);
    EXPECT_EQ(rgb(label, right - 1, 4 * s), white);
    EXPECT_EQ(rgb(label, right - 3 * s, bottom)[0], 229);
    EXPECT_EQ(rgb(label, right - 3 * s, bottom - 1), white);

    auto& blend = dynamic_cast<Controls::ComponentInfo&>(editor->find_item_info(L"blend"));
    blend.render();
    const Controls::MaskedBitmap& box = blend.get_cached_bitmap();
    const int bs = std::max(box.get_display_scale(), 1);
    const int box_right = box.get_width() - 1;
    const int box_bottom = box.get_height() - 1;
    // The body's white ground under the borders.
    EXPECT_EQ(rgb(box, box_right, box_bottom - 10 * bs), covered);
    EXPECT_EQ(rgb(box, box_right - 1, box_bottom - 10 * bs), white);
    EXPECT_EQ(rgb(box, box_right - 10 * bs, box_bottom), covered);
    EXPECT_EQ(rgb(box, box_right - 10 * bs, box_bottom - 1), white);
    // The header's right half is one colour: its right edge (alpha 5) and bottom edge (alpha 38) darken it.
    const int header_bottom = 19 * bs - 1;
    const auto inside = rgb(box, box_right - 4 * bs, 9 * bs);
    EXPECT_LT(rgb(box, box_right, 9 * bs)[1], inside[1]);
    EXPECT_LT(rgb(box, box_right, header_bottom)[1], rgb(box, box_right, header_bottom - 2)[1]);
    EXPECT_LT(rgb(box, box_right - 4 * bs, header_bottom)[1], inside[1]);
}

// A warning of a component inside a group shows on the group's box ("Warnings Inside!") and goes with the
// warning.
TEST_F(WorkspaceFixture, AGroupBoxTellsOfWarningsInside)
{
    open("groups/GroupedBlend.pvxml");
    const auto warned = [&] {
        editor->update_items(true);
        return editor->find_item_info(L"tinted noise").find_info_area(L"Warnings Inside!") != 0;
    };
    EXPECT_FALSE(editor->group_has_warning(L"tinted noise"));
    EXPECT_FALSE(warned());
    // A slider of fractions on the input that picks a variation makes no sense to it.
    Controls::GeneralComponentInfo& cool = editor->find_item_info(L"cool");
    ASSERT_EQ(cool.get_component().get_group_name(), L"tinted noise");
    PVNLib::FilterComponent* slider = manager->create_component(L"SliderControl", L"slider");
    slider->set_group_name(L"tinted noise");
    editor->add_item_info(*slider, false);
    Controls::ConnectionPointInfo& row = editor->find_connection_point_info(L"cool", L"Variation");
    PVNLib::ConnectionPoint& variation = row.get_connection_point();
    variation.connect(Zelk::checked_cast<PVNLib::RenderableComponent>(slider));
    row.update_warnings();
    ASSERT_TRUE(row.has_warnings());
    EXPECT_EQ(editor->find_warning_in_group(L"tinted noise"), &row);
    EXPECT_TRUE(warned());
    EXPECT_FALSE(editor->group_has_warning(L"nothing of that name"));
    variation.connect(nullptr);
    row.update_warnings();
    EXPECT_FALSE(warned());
}

} // namespace

// A control's box shows its value in the value box, whatever the control's kind: an angle (a real value in
// degrees), a value, a slider.
TEST_F(WorkspaceFixture, AControlBoxShowsItsValueForEveryValueKind)
{
    for (const auto& [file, id] : {std::pair{"engine/classes/AngleControl.pvxml", L"angle"},
                                   std::pair{"engine/classes/ValueControl.pvxml", L"value"},
                                   std::pair{"engine/classes/SliderControl.pvxml", L"slider"}})
    {
        SCOPED_TRACE(file);
        open(file);
        Controls::MaskedBitmap* box = nullptr;
        const std::wstring failure = message_of([&] {
            Controls::GeneralComponentInfo& info = editor->find_item_info(id);
            info.render();
            box = &info.get_cached_bitmap();
        });
        ASSERT_EQ(failure, L"<no exception>");
        // Black digits inside the white value box (8, 26)-(55, 45).
        int dark = 0;
        for (int y = 28; y < 44; ++y)
            for (int x = 14; x < 54; ++x)
                dark += box->get_row_data(y)[4 * x + 1] < 100;
        EXPECT_GT(dark, 5);
        editor->set_component_manager(nullptr);
        editor->release();
        editor.reset();
        manager->release();
        manager.reset();
    }
}
