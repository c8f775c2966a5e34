#include "Application/Documents/Rendering/CurvePresetsRenderer.h"
#include "Application/Dialogs/CurvePresetsViewControl.h"
#include "Application/Documents/DocumentTestServices.h"
#include "Application/Documents/Rendering/CurvePresetsThumbnailsRenderingStorage.h"

#include "support/ControlEvents.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/Lists/ListEventArgs.h"
#include "Controls/Region.h"
#include "Controls/SystemColors.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QComboBox>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using ParvaneTest::message_of;

class Recorder
{
public:
    void on_change(const Controls::ControlNotificationEventArgs&) { ++changes; }
    int changes = 0;
};

class CurvePresetsViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        form = std::make_unique<Controls::Form>(&services.get_environment());
        form->set_bounds({20, 20, 360, 200});
        renderer = std::make_unique<PVN::CurvePresetsRenderer>(
            services.get_cache_storage(), &services.get_environment(), nullptr, services.get_curve_presets(), 2.2);
    }
    void TearDown() override
    {
        if (form->is_visible())
            form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
        renderer->release();
        renderer.reset();
    }

    PVN::CurvePresetsViewControl* make_view(const std::vector<std::wstring>& keys)
    {
        auto* view = new PVN::CurvePresetsViewControl(form.get(), renderer.get());
        view->set_bounds({10, 10, 190, 32});
        for (const std::wstring& key : keys)
            view->add_preset(L"The " + key, key);
        return view;
    }
    // Runs the event loop until the presets are in the cache (or a time limit passes).
    void wait_for(const std::vector<std::wstring>& keys)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        const auto all_cached = [&] {
            for (const std::wstring& key : keys)
                if (!services.get_curve_presets().has_bitmap(key))
                    return false;
            return true;
        };
        while (!all_cached() && std::chrono::steady_clock::now() < limit)
            ParvaneTest::run_environment(services.get_environment(), 0.05, true);
    }
    PVNLib::ComponentManager& components() { return renderer->get_rendering_manager()->get_component_manager(); }

    ParvaneTest::DocumentTestServices services;
    std::unique_ptr<Controls::Form> form;
    std::unique_ptr<PVN::CurvePresetsRenderer> renderer;
};

// The blank filter's curve presets are listed by their keys and hold one reference each until cleared.
TEST_F(CurvePresetsViewTest, StorageHoldsTheBlankFiltersPresetsByKey)
{
    PVN::CurvePresetsThumbnailsRenderingStorage& storage = *renderer->get_storage();
    EXPECT_EQ(components().find_component(L"Maze"), nullptr);
    EXPECT_TRUE(storage.add_preset(L"Maze"));
    EXPECT_FALSE(storage.add_preset(L"Maze"));
    EXPECT_EQ(components().get_curve_preset_references(L"Maze"), 1);
    // An unknown key is refused before it is listed.
    EXPECT_THROW(storage.add_preset(L"No such preset"), Zelk::ArgumentError);
    EXPECT_EQ(message_of([&] { storage.get_preset_name(1); }).find(L"Curve preset index 1 is out of range"), 0u);
    storage.set_component_manager(&components());
    EXPECT_EQ(components().get_curve_preset_references(L"Maze"), 0);
    EXPECT_EQ(message_of([&] { storage.get_preset_name(0); }).find(L"Curve preset index 0 is out of range"), 0u);
}

TEST_F(CurvePresetsViewTest, ThumbnailsShowTheCurveAndRenderOncePerPreset)
{
    Recorder recorder;
    PVN::CurvePresetsViewControl* first = make_view({L"Maze", L"Ripples"});
    // A second view of the same preset queues nothing more.
    PVN::CurvePresetsViewControl* second = make_view({L"Maze"});
    EXPECT_EQ(renderer->get_storage()->get_queue().size() + renderer->get_storage()->get_requests().size() +
                  renderer->get_storage()->get_in_progress().size() + renderer->get_storage()->get_completed().size(),
              2u);
    EXPECT_FALSE(first->has_item_image(0) && services.get_curve_presets().has_bitmap(L"Maze"));
    wait_for({L"Maze", L"Ripples"});
    ASSERT_TRUE(services.get_curve_presets().has_bitmap(L"Maze"));
    ASSERT_TRUE(services.get_curve_presets().has_bitmap(L"Ripples"));

    // The picture is the curve: the fill under it and the background both show, and two presets differ.
    const auto colours = [&](const std::wstring& key) {
        const Zelk::Graphics::BitmapRGB_U8& bitmap = services.get_curve_presets().get_bitmap(key);
        EXPECT_EQ(bitmap.get_width(), 56);
        EXPECT_EQ(bitmap.get_height(), 56);
        std::set<std::uint32_t> seen;
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < bitmap.get_height(); ++y)
            for (int x = 0; x < bitmap.get_width(); ++x)
            {
                const std::uint8_t* pixel = bitmap.get_row_data(y) + 3 * x;
                seen.insert(pixel[0] | (pixel[1] << 8) | (pixel[2] << 16));
                bytes.insert(bytes.end(), pixel, pixel + 3);
            }
        return std::make_pair(seen, bytes);
    };
    const auto maze = colours(L"Maze");
    const auto ripples = colours(L"Ripples");
    EXPECT_TRUE(maze.first.count(0xFFFFFF) != 0) << "no background";
    EXPECT_TRUE(maze.first.count(183 | (201 << 8) | (239 << 16)) != 0) << "no fill under the curve";
    EXPECT_NE(maze.second, ripples.second);
    EXPECT_TRUE(first->has_item_image(0));
    EXPECT_TRUE(second->has_item_image(0));

    // Once cached, a preset is not queued again, even after the views that asked for it are gone.
    for (PVN::CurvePresetsViewControl* gone : {first, second})
    {
        gone->release();
        delete gone;
    }
    const std::size_t listed = renderer->get_storage()->get_completed().size();
    PVN::CurvePresetsViewControl* third = make_view({L"Maze"});
    EXPECT_TRUE(renderer->get_storage()->get_queue().empty());
    EXPECT_EQ(renderer->get_storage()->get_completed().size(), listed);
    EXPECT_TRUE(third->has_item_image(0));
}

TEST_F(CurvePresetsViewTest, SelectionAndItsChangeEvent)
{
    PVN::CurvePresetsViewControl* empty = make_view({});
    Recorder empty_recorder;
    empty->m_change_event.set_handler(Zelk::Events::make_invoke_adapter(&empty_recorder, &Recorder::on_change));
    EXPECT_EQ(empty->get_selected_index(), -1);
    empty->set_selected_index(-1);
    EXPECT_EQ(empty_recorder.changes, 0);
    EXPECT_EQ(message_of([&] { empty->set_selected_index(0); }).find(L"Invalid index 0 for control"), 0u);

    PVN::CurvePresetsViewControl* view = make_view({L"Maze", L"Ripples", L"Flowers"});
    // Filling and the first selection come before the owner binds its handler.
    view->set_selected_index(1);
    Recorder recorder;
    view->m_change_event.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_change));
    view->set_selected_index(1);
    EXPECT_EQ(recorder.changes, 0);
    view->set_selected_index(2);
    EXPECT_EQ(recorder.changes, 1);
    EXPECT_EQ(view->ComboBox::get_selected_index(), 2);
    EXPECT_EQ(message_of([&] { view->set_selected_index(3); }).find(L"Invalid index 3 for control"), 0u);
    EXPECT_EQ(message_of([&] { view->set_selected_index(-2); }).find(L"Invalid index -2 for control"), 0u);

    // A choice made with the keyboard on the list raises the event once per change.
    form->show(Controls::SHOW_NORMAL);
    auto* box = qobject_cast<QComboBox*>(view->get_handle().get_view()->get_native_view());
    ASSERT_NE(box, nullptr);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(view->get_selected_index(), 1);
    EXPECT_EQ(recorder.changes, 2);
    QTest::keyClick(box, Qt::Key_Up);
    EXPECT_EQ(view->get_selected_index(), 0);
    EXPECT_EQ(recorder.changes, 3);

    // A second attachment of a view is refused.
    EXPECT_EQ(message_of([&] { renderer->attach_control(view); }).find(L"Control "), 0u);
    EXPECT_NE(
        message_of([&] { renderer->attach_control(view); }).find(L" is already attached to curve presets renderer."),
        std::wstring::npos);
}

// An entry drawn through the list's draw-item event: the thumbnail (a tinted placeholder until it is rendered) in
// a square of the entry's height at the left, then the caption, on the background of the entry's state.
TEST_F(CurvePresetsViewTest, AnOwnerDrawnEntryHasItsThumbnailSquareThenItsCaption)
{
    PVN::CurvePresetsViewControl* view = make_view({L"Maze"});
    constexpr double WIDTH = 200;
    constexpr double HEIGHT = 15;
    Controls::BitmapWrapper canvas(Zelk::NativeSize{WIDTH, HEIGHT}, 1);
    Zelk::ReleaseGuard guard(canvas);
    const Controls::RGBColor unpainted{255, 0, 255};
    const auto draw = [&](int index, bool selected, bool second_flag) {
        Controls::Utils::fill_rect(canvas.get_context(), {0, 0, WIDTH, HEIGHT}, unpainted);
        const Controls::Region region(0, 0, WIDTH, HEIGHT);
        Controls::DrawItemEventArgs arguments(view, index, {0, 0, WIDTH, HEIGHT}, region, selected,
                                              &canvas.get_context(), nullptr);
        arguments.second_flag = second_flag;
        view->draw_item_event.raise(arguments);
    };
    const auto pixel = [&](int x, int y) {
        const std::uint8_t* p = canvas.get_bitmap().get_row_data(y) + 4 * x;
        return Controls::RGBColor{p[0], p[1], p[2]}.pack();
    };
    // The columns with a pixel other than the background colour, from x on.
    const auto inked = [&](int from, std::uint32_t background) {
        std::vector<int> columns;
        for (int x = from; x < int(WIDTH); ++x)
            for (int y = 0; y < int(HEIGHT); ++y)
                if (pixel(x, y) != background)
                {
                    columns.push_back(x);
                    break;
                }
        return columns;
    };
    const std::uint32_t window = Controls::Utils::get_system_color(0).pack();
    const std::uint32_t placeholder =
        Controls::Utils::blend_colors(Controls::Utils::get_system_color(0), Controls::Utils::get_system_color(1000), 30)
            .pack();

    // Not yet rendered: the 15 x 15 placeholder, then the caption with its leading blank after a gap.
    draw(0, false, false);
    for (const auto& [x, y] : {std::pair{0, 0}, {14, 0}, {0, 14}, {14, 14}, {7, 7}})
        EXPECT_EQ(pixel(x, y), placeholder) << x << "," << y;
    std::vector<int> caption = inked(15, window);
    ASSERT_FALSE(caption.empty()) << "no caption";
    // The caption's box starts at 15 + 4 - 14 / 4; its blank and the first letter's side bearing come first.
    EXPECT_GE(caption.front(), 17);
    EXPECT_LE(caption.front(), 24);
    EXPECT_EQ(pixel(int(WIDTH) - 1, 7), window);

    // The second state flag: a 13-pixel square 2 from the left and 1 from the top.
    draw(0, false, true);
    EXPECT_EQ(pixel(1, 7), window);
    EXPECT_EQ(pixel(5, 0), window);
    EXPECT_EQ(pixel(2, 1), placeholder);
    EXPECT_EQ(pixel(14, 13), placeholder);
    EXPECT_EQ(pixel(15, 7), window);
    EXPECT_EQ(pixel(5, 14), window);

    // Selected in an unfocused list: the window colour a fifth of the way to the selection colour.
    draw(0, true, false);
    EXPECT_EQ(pixel(int(WIDTH) - 1, 7), Controls::Utils::blend_system_colors(0, 4, 20).pack());
    // No entry: the region takes the window colour.
    draw(-1, false, false);
    EXPECT_TRUE(inked(0, window).empty());

    // Rendered: the curve's own colours fill the square, the border leans toward the text colour.
    wait_for({L"Maze"});
    ASSERT_TRUE(services.get_curve_presets().has_bitmap(L"Maze"));
    draw(0, false, false);
    std::set<std::uint32_t> square;
    for (int y = 1; y < 14; ++y)
        for (int x = 1; x < 14; ++x)
            square.insert(pixel(x, y));
    EXPECT_EQ(square.count(placeholder), 0u);
    EXPECT_GE(square.size(), 2u) << "the curve and its background";
    const std::uint32_t white = Controls::RGBColor{255, 255, 255}.pack();
    EXPECT_EQ(square.count(white), 1u) << "the thumbnail's white background";
    EXPECT_NE(pixel(0, 0), white);
    EXPECT_EQ(inked(15, window).front(), caption.front());
}

} // namespace

namespace
{

// A rendered sample becomes a thumbnail level clamped to 0..255: nothing wraps, and NaN is black.
TEST(CurvePresetsThumbnailSample, IsClampedAndRounded)
{
    const struct
    {
        float value;
        int level;
    } cases[] = {
        {0.0f, 0},
        {1.0f, 255},
        {0.5f, 128},
        {100.0f / 255.0f, 100},
        {-0.001f, 0},
        {-3.0f, 0},
        {1.001f, 255},
        {1.5f, 255},
        {1e30f, 255},
        {std::numeric_limits<float>::infinity(), 255},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::CurvePresetsRenderer::to_thumbnail_sample(test.value), test.level) << test.value;
}

} // namespace
