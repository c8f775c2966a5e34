#include "PreviewTestSupport.h"

#include "Controls/CursorWrapper.h"
#include "Controls/SystemColors.h"
#include "Controls/TextDrawing.h"
#include "Controls/TimerWrapper.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "support/ExceptionMessage.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using namespace Controls;
using namespace PreviewTests;
using ParvaneTest::message_of;
using Zelk::Graphics::BitmapRGBA_F32;

namespace
{

struct Counter
{
    int count = 0;
    void on_event(const ControlNotificationEventArgs&) { ++count; }
};

struct InspectRecorder
{
    std::vector<bool> firsts;
    int finished = 0;
    void on_inspect(const FilterPreview::InspectColorEventArgs& arguments) { firsts.push_back(arguments.first); }
    void on_finished(const ControlNotificationEventArgs&) { ++finished; }
};

BitmapRGBA_F32 solid(int width, int height, float r, float g, float b)
{
    BitmapRGBA_F32 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto& pixel = bitmap.get_row(y)[x];
            pixel.channels[0] = r;
            pixel.channels[1] = g;
            pixel.channels[2] = b;
            pixel.channels[3] = 1.0f;
        }
    return bitmap;
}

using Rgb = std::array<int, 3>;

} // namespace

TEST_F(PreviewFixture, ZoomFactorsAreCheckedAndHeldWithinTheLimits)
{
    preview->set_image_size(100, 100);
    Counter changes;
    preview->m_zoom_changed.set_handler(Zelk::Events::make_invoke_adapter(&changes, &Counter::on_event));
    EXPECT_NE(message_of([&] { preview->set_zoom(3); }).find(L"Invalid zoom factor 3 for filter preview"),
              std::wstring::npos);
    preview->set_zoom(32);
    EXPECT_EQ(preview->get_zoom_factor(), 16);
    preview->set_zoom(-16);
    EXPECT_EQ(preview->get_zoom_factor(), -4);
    EXPECT_EQ(changes.count, 2);

    // A smaller image lowers the minimum; a zoom below it follows with one event.
    changes.count = 0;
    preview->set_image_size(31, 31);
    EXPECT_EQ(preview->get_min_zoom_factor(), 1);
    EXPECT_EQ(preview->get_zoom_factor(), 1);
    EXPECT_EQ(changes.count, 1);
}

TEST_F(PreviewFixture, SettingsAreCheckedAndKeptOnlyWhenValid)
{
    EXPECT_NE(message_of([&] { preview->set_fetch_mode(3); }).find(L"Invalid fetch mode 3 in filter preview"),
              std::wstring::npos);
    preview->set_gamma(2.2);
    for (const double gamma : {0.0, std::nan(""), double(INFINITY), -1.0})
        EXPECT_THROW(preview->set_gamma(gamma), Zelk::ArgumentError) << gamma;
    EXPECT_EQ(preview->get_gamma(), 2.2);
    EXPECT_EQ(message_of([&] { preview->set_preview_mode(7); }),
              L"Unexpected PreviewMode 7 for FilterPreview " + Zelk::describe_object(preview) + L".");
    preview->set_border_mix(1.7);
    EXPECT_EQ(preview->get_border_mix(), 1.0);
    preview->set_border_mix(std::nan(""));
    EXPECT_EQ(preview->get_border_mix(), 0.0);
    preview->end_update(); // without begin_update: the count stays at 0
    preview->begin_update();
    preview->end_update();
}

TEST_F(PreviewFixture, TheLoadingScreenHasOneTimerAndLightsItsDots)
{
    preview->set_preview_mode(FilterPreview::PREVIEW_LOADING);
    preview->set_preview_mode(FilterPreview::PREVIEW_LOADING);
    EXPECT_TRUE(preview->has_loading_timer());
    EXPECT_EQ(preview->get_loading_dot(), 0);
    TimerWrapper loading(preview->get_handle(), 11, 100000);
    TimerWrapper other(preview->get_handle(), 12, 100000);
    TimerEventArgs tick(&loading);
    TimerEventArgs foreign(&other);
    for (int i = 0; i < 3; ++i)
        preview->on_loading_tick(tick);
    const QImage screen = grab();
    // The fourth bar is lit; the first is not.
    const int first_left = static_cast<int>(std::trunc((400 - 95) / 2.0));
    int lit = -1;
    for (int bar = 0; bar < 7; ++bar)
    {
        for (int y = 150; y < 190; ++y)
        {
            if (rgb_at(screen, first_left + bar * 14 + 5, y) == Rgb{0, 0, 0})
                continue;
            if (rgb_at(screen, first_left + bar * 14 + 5, y) == [] {
                    const RGBColor c = Utils::blend_system_colors(1, 1000, 50);
                    return Rgb{c.red, c.green, c.blue};
                }())
                lit = bar;
        }
    }
    EXPECT_EQ(lit, 3);
    // "Loading..." shows whole: its dots reach past the rectangle laid out for the word.
    // The preview has no font of its own here: it draws with the font of its font description.
    const std::unique_ptr<Zelk::NativeFont> font(preview->get_font_info().create_font());
    constexpr std::uint32_t flags = TF_CENTER | TF_SINGLE_LINE | TF_NO_PREFIX;
    const Zelk::Graphics::Rect word = Utils::measure_text(nullptr, L"Loading", {0.0, 0.0, 400.0, 300.0}, *font, flags);
    const int word_width = static_cast<int>(word.get_width().get_value());
    const int word_height = static_cast<int>(word.get_height().get_value());
    const int word_right = static_cast<int>(std::trunc((400 - word_width) / 2.0)) + word_width;
    const Rgb background = rgb_at(screen, 2, 2);
    int dot_ink = 0;
    for (int y = 150 - word_height; y < 150; ++y)
        for (int x = word_right; x < word_right + 30; ++x)
            dot_ink += rgb_at(screen, x, y) != background;
    EXPECT_GT(dot_ink, 0);
    // The probe is sound: the same rows far left of the text are plain background.
    int far_ink = 0;
    for (int y = 150 - word_height; y < 150; ++y)
        for (int x = 0; x < 30; ++x)
            far_ink += rgb_at(screen, x, y) != background;
    EXPECT_EQ(far_ink, 0);
    for (int i = 0; i < 4; ++i)
        preview->on_loading_tick(tick);
    EXPECT_EQ(preview->get_loading_dot(), 0);
    preview->on_loading_tick(foreign);
    EXPECT_EQ(preview->get_loading_dot(), 0);
    loading.release();
    other.release();
    preview->set_preview_mode(FilterPreview::PREVIEW_IMAGE);
    EXPECT_FALSE(preview->has_loading_timer());
}

// Release frees the channels' records with their caches, and the source caches unless another holder (a fetching
// worker) still shares them: those go with its last reference.
TEST_F(PreviewFixture, ReleaseFreesTheRecordsAndLeavesSharedSourceCachesToTheirHolder)
{
    for (const bool shared : {false, true})
    {
        SCOPED_TRACE(shared);
        auto* released = new Controls::FilterPreview(&storage, form.get(), cursors);
        released->set_image_size(64, 64);
        released->set_channels(3, 2, L"Alpha");
        std::shared_ptr<PreviewImageCaches> holder = shared ? released->share_caches() : nullptr;
        const std::weak_ptr<PreviewImageCaches> caches = released->share_caches();
        released->release();
        ASSERT_FALSE(caches.expired());
        EXPECT_TRUE(released->get_channel_caches().empty());
        EXPECT_EQ(caches.lock()->get_source()[0] != nullptr, shared);
        delete released;
        EXPECT_EQ(caches.expired(), !shared);
        holder.reset();
        EXPECT_TRUE(caches.expired());
    }
}

namespace
{

// A handler of the inspect-finished event that notes, when it is deleted, what its preview still held.
struct HeldAtHandlerEnd
{
    bool deleted = false;
    std::size_t storage_items = 0;
    bool timer = false;
};

class WatchedHandler : public Zelk::Events::EventInvokeAdapter<Counter, const ControlNotificationEventArgs>
{
public:
    WatchedHandler(Counter* counter, const FilterPreview* preview, PVNLib::CacheStorage& storage,
                   HeldAtHandlerEnd& held)
        : EventInvokeAdapter(counter, &Counter::on_event), m_preview(preview), m_storage(storage), m_held(held)
    {
    }
    ~WatchedHandler() override
    {
        m_held.deleted = true;
        m_held.storage_items = m_storage.get_item_count();
        m_held.timer = m_preview->has_loading_timer();
    }

private:
    const FilterPreview* m_preview;
    PVNLib::CacheStorage& m_storage;
    HeldAtHandlerEnd& m_held;
};

// While it lives (when asked), allocations are not reported as leaks by LeakSanitizer.
class LeaksAllowed
{
public:
    explicit LeaksAllowed(bool allowed) : m_allowed(allowed)
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_allowed)
            __lsan_disable();
#endif
    }
    ~LeaksAllowed()
    {
#if defined(__SANITIZE_ADDRESS__)
        if (m_allowed)
            __lsan_enable();
#endif
    }
    LeaksAllowed(const LeaksAllowed&) = delete;
    LeaksAllowed& operator=(const LeaksAllowed&) = delete;

private:
    bool m_allowed;
};

} // namespace

// The destructor frees what release left and the inspect events' handlers last: after a release only those
// handlers remain; a preview destroyed unreleased (while an exception unwinds) lets its timer, source caches and
// channel records go before them.
TEST_F(PreviewFixture, DestructionFreesWhatReleaseLeftAndTheInspectHandlersLast)
{
    const double blue[4] = {0, 0, 1, 1};
    for (const bool released : {true, false})
    {
        SCOPED_TRACE(released);
        // A control destroyed unreleased never releases its child controls (its scroll bars): they stay allocated
        // by design, which the leak checker is told for that case.
        const LeaksAllowed leaks(!released);
        auto* doomed = new FilterPreview(&storage, form.get(), cursors);
        doomed->set_image_size(64, 64);
        doomed->set_channels(3, 2, L"Alpha");
        doomed->fill_block(blue, {0, 0, 64, 64}, false);
        doomed->fill_block(blue, {0, 0, 64, 64}, true);
        doomed->set_preview_mode(FilterPreview::PREVIEW_LOADING);
        ASSERT_TRUE(doomed->has_loading_timer());
        ASSERT_GT(storage.get_item_count(), 0u);
        Counter counter;
        HeldAtHandlerEnd held;
        doomed->m_inspect_finished_event.set_handler(new WatchedHandler(&counter, doomed, storage, held));
        if (released)
        {
            doomed->release();
            EXPECT_FALSE(held.deleted);
            EXPECT_NE(doomed->m_inspect_finished_event.get_handler(), nullptr);
            delete doomed;
        }
        else
        {
            try
            {
                const std::unique_ptr<FilterPreview> unwound(doomed);
                throw std::runtime_error("unwinding");
            }
            catch (const std::runtime_error&)
            {
            }
        }
        EXPECT_TRUE(held.deleted);
        EXPECT_EQ(held.storage_items, 0u);
        EXPECT_FALSE(held.timer);
    }
}

TEST_F(PreviewFixture, FetchedPixelsAppearAtEveryZoom)
{
    preview->set_margin(20);
    preview->set_image_size(64, 64);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const BitmapRGBA_F32 red = solid(32, 32, 1, 0, 0);
    const BitmapRGBA_F32 blue = solid(32, 32, 0, 0, 1);
    // Each target covers one rectangle (its channels' blocks).
    preview->fetch_rendered_blocks(FinishedTarget().add(1, {0, 0, 32, 32}, red).target, 0);
    preview->fetch_rendered_blocks(FinishedTarget().add(1, {32, 0, 64, 32}, blue).target, 0);
    preview->scroll_to_start(true);

    QImage one = grab();
    const Zelk::Graphics::IntPoint offset = preview->get_image_offset();
    const int left = 20 + offset.x;
    const int top = 20 + offset.y;
    EXPECT_EQ(rgb_at(one, left + 5, top + 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb_at(one, left + 40, top + 5), (Rgb{0, 0, 255}));
    const RGBColor background = Utils::get_system_color(2000);
    EXPECT_EQ(rgb_at(one, 2, 2), (Rgb{background.red, background.green, background.blue}));

    // Zoom 2: each pixel is a 2 × 2 square, so the red half reaches twice as far.
    preview->set_zoom(2);
    preview->scroll_to_start(true);
    QImage two = grab();
    const Zelk::Graphics::IntPoint offset2 = preview->get_image_offset();
    EXPECT_EQ(rgb_at(two, 20 + offset2.x + 63, 20 + offset2.y + 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb_at(two, 20 + offset2.x + 64, 20 + offset2.y + 5), (Rgb{0, 0, 255}));

    // Zoom -2 reads the reduced level.
    preview->set_zoom(-2);
    preview->scroll_to_start(true);
    QImage half = grab();
    const Zelk::Graphics::IntPoint offset3 = preview->get_image_offset();
    EXPECT_EQ(rgb_at(half, 20 + offset3.x + 15, 20 + offset3.y + 5), (Rgb{255, 0, 0}));
    EXPECT_EQ(rgb_at(half, 20 + offset3.x + 16, 20 + offset3.y + 5), (Rgb{0, 0, 255}));
}

// A block still in progress in a coarse pass shows each rendered pixel as a square of the pass's pixel step (pass 3:
// 4 x 4, aligned in the image); the same block complete, or of a full pass, shows its own pixels. A block in
// progress of a pass without a pixel step is refused with the renderer's message.
TEST_F(PreviewFixture, ABlockInProgressShowsThePassesSquares)
{
    preview->set_margin(20);
    preview->set_image_size(64, 64);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    BitmapRGBA_F32 pixels = solid(8, 8, 0, 0, 1);
    pixels.get_row(4)[4].channels[0] = 1;
    pixels.get_row(4)[4].channels[2] = 0;
    FinishedTarget finished;
    finished.add(1, {0, 0, 8, 8}, pixels);
    PVNLib::RenderingBlock& block = finished.target.get_lead_block();
    preview->scroll_to_start(true);
    const Zelk::Graphics::IntPoint offset = preview->get_image_offset();
    const int left = 20 + offset.x;
    const int top = 20 + offset.y;
    struct Case
    {
        bool complete;
        PVNLib::RenderPass pass;
        Rgb beside; // the pixel right of and below the red one
    };
    for (const Case c : {Case{false, 3, {255, 0, 0}}, Case{true, 3, {0, 0, 255}}, Case{false, 1, {0, 0, 255}}})
    {
        SCOPED_TRACE(c.pass);
        block.set_complete(c.complete);
        preview->fetch_rendered_blocks(finished.target, c.pass);
        const QImage image = grab();
        EXPECT_EQ(rgb_at(image, left + 4, top + 4), (Rgb{255, 0, 0}));
        EXPECT_EQ(rgb_at(image, left + 7, top + 7), c.beside);
        EXPECT_EQ(rgb_at(image, left + 3, top + 3), (Rgb{0, 0, 255}));
    }
    block.set_complete(false);
    EXPECT_THROW(preview->fetch_rendered_blocks(finished.target, 9), Zelk::RuntimeError);
}

TEST_F(PreviewFixture, TheSplitViewShowsTheSourceLeftOfTheDivider)
{
    preview->set_margin(20);
    preview->set_image_size(64, 64);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    const BitmapRGBA_F32 red = solid(64, 64, 1, 0, 0);
    preview->fetch_rendered_blocks(FinishedTarget().add(1, {0, 0, 64, 64}, red).target, 0);
    Zelk::Graphics::BitmapRGBA_U8 green(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            green.get_row(y)[x] = {{0, 255, 0, 255}};
    preview->show_image_block({0, 0, 64, 64}, green);
    preview->set_view_mode(FilterPreview::VIEW_SPLIT);
    const QImage split = grab();
    const int divider = preview->get_divider_x();
    const int top = 20 + preview->get_image_offset().y;
    EXPECT_EQ(rgb_at(split, divider - 3, top + 40), (Rgb{0, 255, 0}));
    EXPECT_EQ(rgb_at(split, divider + 3, top + 40), (Rgb{255, 0, 0}));
    // The divider line: the image rows (the result's red on its column) mixed toward grey by 0.15
    // once, the background below the image half way.
    EXPECT_EQ(rgb_at(split, divider, top + 40), (Rgb{236, 19, 19}));
    const Rgb background = rgb_at(split, divider + 3, top + 64 + 10);
    const auto half_way = [](int value) { return static_cast<int>(std::lrint(value + (128 - value) * 0.5)); };
    EXPECT_EQ(rgb_at(split, divider, top + 64 + 10),
              (Rgb{half_way(background[0]), half_way(background[1]), half_way(background[2])}));
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Choosing another of the channels already rendered repaints the preview with that channel's
// picture (and its label), as choosing a new channel does; choosing the shown one again does not.
TEST_F(PreviewFixture, ChoosingAChannelAlreadyHeldRepaints)
{
    preview->set_margin(20);
    preview->set_image_size(64, 64);
    preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    preview->set_channels(1 | 2, 1, L"Colour");
    const BitmapRGBA_F32 red = solid(64, 64, 1, 0, 0);
    const BitmapRGBA_F32 green = solid(64, 64, 0, 1, 0);
    FinishedTarget finished;
    finished.add(1, {0, 0, 64, 64}, red).add(2, {0, 0, 64, 64}, green);
    preview->fetch_rendered_blocks(finished.target, 0);
    QWidget* view = preview->get_handle().get_view()->get_native_view();
    PaintCounter paints;
    view->installEventFilter(&paints);
    QTest::qWait(50);
    for (const auto& [channel, caption] :
         {std::pair{std::uint64_t{2}, L"Height"}, std::pair{std::uint64_t{1}, L"Colour"}})
    {
        paints.count = 0;
        preview->set_channels(1 | 2, channel, caption);
        EXPECT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 500)) << channel;
        const Rgb shown =
            rgb_at(grab(), 20 + preview->get_image_offset().x + 5, 20 + preview->get_image_offset().y + 5);
        EXPECT_EQ(shown, channel == 2 ? (Rgb{0, 255, 0}) : (Rgb{255, 0, 0}));
    }
    // The same mask, channel and caption again change nothing: the posted events bring no paint.
    QTest::qWait(50);
    paints.count = 0;
    preview->set_channels(1 | 2, 1, L"Colour");
    QTest::qWait(50);
    EXPECT_EQ(paints.count, 0);
    view->removeEventFilter(&paints);
}

// Without any channel no cache holds the image: a new image size says so, and the zoom and the layout stay.
TEST_F(PreviewFixture, AnImageSizeWithoutChannelsFailsWithoutAPreviewCache)
{
    preview->set_image_size(100, 100);
    preview->set_channels(0, 0, L"");
    const int zoom = preview->get_zoom_factor();
    const int minimum = preview->get_min_zoom_factor();
    EXPECT_THROW(preview->set_image_size(400, 400), Zelk::ArgumentError);
    EXPECT_THROW(preview->get_image_size(), Zelk::ArgumentError);
    EXPECT_EQ(preview->get_zoom_factor(), zoom);
    EXPECT_EQ(preview->get_min_zoom_factor(), minimum);
}

// The divider's "Before" and "After" labels stand at the top whether the zoom label, drawn after them at the top
// centre, shows or not.
TEST_F(PreviewFixture, TheSplitLabelsStayAtTheTopUnderTheZoomLabel)
{
    preview->set_margin(20);
    preview->set_image_size(64, 64);
    preview->set_view_mode(FilterPreview::VIEW_SPLIT);
    preview->set_zoom_label(L"200%");
    const auto band_differs = [&](const QImage& a, const QImage& b, int top, int bottom) {
        const int divider = preview->get_divider_x();
        for (int y = top; y < bottom; ++y)
            for (int x = std::max(0, divider - 40); x < divider + 40 && x < a.width(); ++x)
                if (!(rgb_at(a, x, y) == rgb_at(b, x, y)))
                    return true;
        return false;
    };
    preview->set_zoom_label_visible(false);
    const QImage alone = grab();
    preview->set_zoom_label_visible(true);
    const QImage with_zoom = grab();
    // The zoom label covers the top row; the row below it is the same with and without it.
    EXPECT_TRUE(band_differs(alone, with_zoom, 0, 20));
    EXPECT_FALSE(band_differs(alone, with_zoom, 27, 40));
}

TEST_F(PreviewFixture, ToolsActOnPressesWheelsAndGestures)
{
    preview->set_image_size(400, 400);
    preview->set_zoom(1);
    // The right button pans with any tool.
    preview->set_mouse_mode(FilterPreview::MOUSE_ZOOM);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, RIGHT);
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_HAND_PRESSED);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_UP, 100, 100, LEFT); // another button: nothing
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_HAND_PRESSED);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_UP, 100, 100, RIGHT);
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_IDLE);

    // A left click of the zoom tool zooms in one step.
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, LEFT);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_UP, 100, 100, LEFT);
    EXPECT_EQ(preview->get_zoom_factor(), 2);

    // The wheel zooms out below 0 unless inverted.
    send_wheel(*preview, -1, 100, 100);
    EXPECT_EQ(preview->get_zoom_factor(), 1);
    preview->set_invert_wheel_zoom(true);
    send_wheel(*preview, -1, 100, 100);
    EXPECT_EQ(preview->get_zoom_factor(), 2);

    // A pinch of 0.3 from its start is one step in.
    send_magnify(*preview, 0.3, true, 100, 100);
    EXPECT_EQ(preview->get_zoom_factor(), 4);
    send_magnify(*preview, -0.1, false, 100, 100);
    EXPECT_EQ(preview->get_zoom_factor(), 4);
}

// A touchpad's continuous scroll pans, also where the scroll view leaves it at the end of its range;
// the notched wheel and the pinch zoom.
TEST_F(PreviewFixture, ContinuousScrollsPanAndOnlyTheWheelZooms)
{
    preview->set_image_size(2000, 2000);
    preview->set_zoom(1);
    preview->set_scroll_point({100, 100});
    send_wheel(*preview, 30, 100, 100, true);
    EXPECT_EQ(preview->get_zoom_factor(), 1);
    EXPECT_EQ(preview->get_scroll_point().y, 70);
    send_wheel(*preview, 500, 100, 100, true);
    EXPECT_EQ(preview->get_zoom_factor(), 1);
    EXPECT_EQ(preview->get_scroll_point().y, 0);
    send_wheel(*preview, -1, 100, 100);
    EXPECT_EQ(preview->get_zoom_factor(), -2);
}

TEST_F(PreviewFixture, InspectingReportsTheFirstAgainAfterLeavingTheView)
{
    preview->set_image_size(400, 400);
    InspectRecorder recorder;
    preview->m_inspect_color_event.set_handler(
        Zelk::Events::make_invoke_adapter(&recorder, &InspectRecorder::on_inspect));
    preview->m_inspect_finished_event.set_handler(
        Zelk::Events::make_invoke_adapter(&recorder, &InspectRecorder::on_finished));
    preview->set_mouse_mode(FilterPreview::MOUSE_INSPECT);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, LEFT);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, 110, 100, LEFT);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, 500, 100, LEFT);
    EXPECT_EQ(recorder.finished, 1);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, 120, 100, LEFT);
    EXPECT_EQ(recorder.firsts, (std::vector<bool>{true, false, true}));
}

TEST_F(PreviewFixture, TheDividerDragStartsBeyondThreeUnitsAndItsScrollingStopsWithTheFocus)
{
    preview->set_image_size(1000, 1000);
    preview->set_view_mode(FilterPreview::VIEW_SPLIT);
    const double divider =
        preview->get_divider_x() / double(preview->get_scale_factor()) - preview->get_scroll_point().x;
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DOWN, divider, 100, LEFT);
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_DIVIDER_PRESSED);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, divider + 2, 100, LEFT);
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_DIVIDER_PRESSED);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, divider + 4, 100, LEFT);
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_DIVIDER_DRAGGING);

    // Dragged past the right edge, the view scrolls by itself.
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_DRAGGED, 450, 100, LEFT);
    ASSERT_TRUE(preview->is_autoscrolling());
    const double before = preview->get_scroll_point().x;
    run_environment(0.1);
    EXPECT_GT(preview->get_scroll_point().x, before);

    // Losing the focus ends the gesture and its scrolling.
    Zelk::NativeEvent lost(Zelk::EC_EVENT_CLASS_CONTROL, Zelk::EC_EVENT_CONTROL_FOCUS_CHANGED);
    lost.set_long(Zelk::EC_PARAM_FOCUSED, 0);
    preview->get_handle().get_view()->send_event(lost);
    EXPECT_FALSE(preview->is_autoscrolling());
    EXPECT_EQ(preview->get_mouse_state(), FilterPreview::STATE_IDLE);
    // The release that follows no longer belongs to a press, and the view stays where it is.
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_UP, 450, 100, LEFT);
    const double stopped = preview->get_scroll_point().x;
    run_environment(0.1);
    EXPECT_EQ(preview->get_scroll_point().x, stopped);

    // A preview released during its scrolling leaves no task behind.
    preview->set_autoscroll(true);
    preview->release();
    EXPECT_FALSE(environment.has_task(ScrollPreviewTask(preview)));
    delete preview;
    preview = nullptr;
    run_environment(0.05);
}

TEST_F(PreviewFixture, PageKeysScrollByTenUnitsOrAPage)
{
    preview->set_image_size(2000, 2000);
    ASSERT_TRUE(preview->set_focus());
    preview->set_scroll_point({100, 100});
    send_key(*form, 0xF72D, Zelk::PMF_SHIFT | Zelk::PMF_COMMAND);
    EXPECT_EQ(preview->get_scroll_point().x, 110);
    send_key(*form, 0xF72D, Zelk::PMF_SHIFT);
    EXPECT_EQ(preview->get_scroll_point().y, 110);
    send_key(*form, 0xF72D, Zelk::PMF_COMMAND);
    EXPECT_EQ(preview->get_scroll_point().x, 110 + preview->get_page_steps().width);
    send_key(*form, 0xF729);
    EXPECT_EQ(preview->get_scroll_point().x, 0);
}

// Screens other than the image keep the image's content size but show no scrollers, on the flags and on the
// screen: the whole control is client area and nothing scrolls until the image comes back.
TEST_F(PreviewFixture, ScreensOtherThanTheImageShowNoScrollers)
{
    struct Case
    {
        int preview_mode, content_state;
    };
    const Case cases[] = {
        {FilterPreview::PREVIEW_LOADING, FilterPreview::CONTENT_IMAGE},
        {FilterPreview::PREVIEW_MESSAGE, FilterPreview::CONTENT_IMAGE},
        {FilterPreview::PREVIEW_CURVE, FilterPreview::CONTENT_IMAGE},
        {FilterPreview::PREVIEW_IMAGE, FilterPreview::CONTENT_TEXT_A},
        {FilterPreview::PREVIEW_IMAGE, FilterPreview::CONTENT_TEXT_B},
    };
    preview->set_image_size(2000, 1500);
    preview->set_zoom(1);
    const ControlRect bounds = preview->get_bounds();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.preview_mode) + " " + std::to_string(c.content_state));
        preview->set_scroll_point({300, 200});
        ASSERT_TRUE(preview->is_scroll_bar_shown(SCROLL_VERTICAL));
        ASSERT_LT(preview->get_client_rect().width(), bounds.width());

        preview->set_preview_mode(c.preview_mode);
        preview->set_content_state(c.content_state);
        // The image with its margins of 60 on each side.
        EXPECT_EQ(preview->get_content_size().width, 2120);
        EXPECT_EQ(preview->get_content_size().height, 1620);
        EXPECT_FALSE(preview->is_scroll_bar_shown(SCROLL_VERTICAL));
        EXPECT_FALSE(preview->is_scroll_bar_shown(SCROLL_HORIZONTAL));
        EXPECT_EQ(preview->get_client_rect().width(), bounds.width());
        EXPECT_EQ(preview->get_client_rect().height(), bounds.height());
        EXPECT_EQ(preview->get_scroll_range().width, 0);
        EXPECT_EQ(preview->get_scroll_range().height, 0);
        preview->set_scroll_point({300, 200});
        EXPECT_EQ(preview->get_scroll_point().x, 0);
        EXPECT_EQ(preview->get_scroll_point().y, 0);

        preview->set_preview_mode(FilterPreview::PREVIEW_IMAGE);
        preview->set_content_state(FilterPreview::CONTENT_IMAGE);
        EXPECT_TRUE(preview->is_scroll_bar_shown(SCROLL_VERTICAL));
        EXPECT_TRUE(preview->is_scroll_bar_shown(SCROLL_HORIZONTAL));
        EXPECT_GT(preview->get_scroll_range().width, 0);
    }
}

TEST_F(PreviewFixture, TheZoomCursorShowsTheLimits)
{
    preview->set_image_size(100, 100);
    preview->set_mouse_mode(FilterPreview::MOUSE_ZOOM);
    preview->set_zoom(16);
    const auto* at_maximum = preview->get_cursor();
    preview->set_zoom(1);
    const auto* zoom = preview->get_cursor();
    EXPECT_NE(zoom, at_maximum);
    preview->set_zoom_out_modifier(true);
    const auto* zoom_out = preview->get_cursor();
    EXPECT_NE(zoom_out, zoom);
    preview->set_zoom(-4); // the minimum of a 100 × 100 image
    EXPECT_EQ(preview->get_cursor(), at_maximum);
    preview->set_interactive(false);
    EXPECT_EQ(preview->get_cursor(), nullptr);
}

// Holding the inspect key while the inspect tool is chosen holds nothing: the hand tool chosen afterwards shows
// its own cursor, not the inspect cursor of a temporary tool left on.
TEST_F(PreviewFixture, TheInspectKeyHoldsNothingWhileTheInspectToolIsChosen)
{
    preview->set_image_size(400, 400);
    preview->set_mouse_mode(FilterPreview::MOUSE_HAND);
    const auto* hand = preview->get_cursor();
    preview->set_mouse_mode(FilterPreview::MOUSE_INSPECT);
    const auto* inspect = preview->get_cursor();
    ASSERT_NE(inspect, hand);
    preview->set_temporary_inspect(true);
    EXPECT_EQ(preview->get_cursor(), inspect);
    preview->set_mouse_mode(FilterPreview::MOUSE_HAND);
    EXPECT_EQ(preview->get_cursor(), hand);
    // With the hand tool chosen the key does hold the inspect tool.
    preview->set_temporary_inspect(true);
    EXPECT_EQ(preview->get_cursor(), inspect);
    preview->set_temporary_inspect(false);
    EXPECT_EQ(preview->get_cursor(), hand);
}

// With the hand tool, an idle move takes the hand cursor, and the resize cursor over the split view's divider;
// a preview that is not interactive keeps the cursor its owner set.
TEST_F(PreviewFixture, IdleMovesOfTheHandToolTakeTheHandOrTheDividerCursor)
{
    preview->set_image_size(400, 400);
    preview->set_mouse_mode(FilterPreview::MOUSE_HAND);
    const auto* hand = preview->get_cursor();
    ASSERT_NE(hand, nullptr);
    const auto* owners = Utils::get_system_cursor(0);
    ASSERT_NE(owners, hand);
    preview->set_interactive(false);
    preview->set_cursor(owners);
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_MOVED, 100, 100, 0);
    EXPECT_EQ(preview->get_cursor(), owners);

    preview->set_interactive(true);
    preview->set_view_mode(FilterPreview::VIEW_SPLIT);
    const double divider =
        preview->get_divider_x() / double(preview->get_scale_factor()) - preview->get_scroll_point().x;
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_MOVED, divider + 5, 120, 0);
    EXPECT_EQ(preview->get_cursor(), Utils::get_system_cursor(3));
    send_mouse(*preview, Zelk::EC_EVENT_MOUSE_MOVED, divider + 40, 120, 0);
    EXPECT_EQ(preview->get_cursor(), hand);
}

// The view itself shows the cursor the tool chose, so that the pointer takes it over the preview also
// before the control has seen the pointer enter; a preview that is not interactive shows the arrow.
TEST_F(PreviewFixture, TheViewShowsTheCursorTheToolChose)
{
    preview->set_image_size(400, 400);
    auto* area = preview->get_handle().get_view()->get_native_view()->findChild<QAbstractScrollArea*>();
    ASSERT_NE(area, nullptr);
    const auto shape = [&] { return area->viewport()->cursor().shape(); };
    preview->set_interactive(false);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
    preview->set_interactive(true);
    preview->set_mouse_mode(FilterPreview::MOUSE_ZOOM);
    EXPECT_EQ(shape(), Qt::BitmapCursor);
    preview->set_interactive(false);
    EXPECT_EQ(shape(), Qt::ArrowCursor);
}

// Copies source pixels into the destination rectangle cut to the destination and to the clip's
// bounds in pixels; a negative source point starts at the source's corner.
TEST(FilterPreviewCopyPixels, CopiesWithinTheDestinationAndTheClipFromTheSourcePoint)
{
    Zelk::Graphics::BitmapRGBA_U8 source(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                source.get_row_data(y)[x * 4 + c] = static_cast<std::uint8_t>(10 * y + x + 1);
    const auto value = [](const Zelk::Graphics::BitmapRGBA_U8& bitmap, int x, int y) {
        return int(bitmap.get_row_data(y)[x * 4]);
    };
    struct Case
    {
        const char* name;
        Controls::Region clip;
        Zelk::Graphics::IntRect rect;
        Zelk::Graphics::IntPoint source_point;
        // Pixel (x, y) of the 6 x 6 destination and the source value expected there (0: untouched).
        std::vector<std::array<int, 3>> expected;
    };
    const Case cases[] = {
        {"whole", Controls::Region(0, 0, 3, 3), {1, 1, 5, 5}, {0, 0}, {{1, 1, 1}, {4, 4, 34}, {0, 0, 0}, {5, 5, 0}}},
        {"negative source point", Controls::Region(0, 0, 3, 3), {1, 1, 5, 5}, {-3, -2}, {{1, 1, 1}, {2, 1, 2}}},
        {"clip in points at scale 2",
         Controls::Region(1, 1, 2, 2),
         {0, 0, 4, 4},
         {0, 0},
         {{1, 1, 0}, {2, 2, 23}, {3, 3, 34}, {3, 1, 0}}},
        {"past the destination", Controls::Region(0, 0, 10, 10), {4, 4, 8, 8}, {1, 1}, {{4, 4, 12}, {5, 5, 23}}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Zelk::Graphics::BitmapRGBA_U8 destination(6, 6);
        for (int y = 0; y < 6; ++y)
            std::fill_n(destination.get_row_data(y), 6 * 4, std::uint8_t(0));
        Controls::FilterPreview::copy_pixels(source, destination, 2, test.clip, test.rect, test.source_point);
        for (const auto& [x, y, expected] : test.expected)
            EXPECT_EQ(value(destination, x, y), expected) << x << ", " << y;
    }
}
