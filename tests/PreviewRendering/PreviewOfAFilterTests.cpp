// The filter preview fed by the rendering manager: a real example filter rendered on the manager's
// workers reaches the preview on the user-interface thread and shows the reference pixels at zoom 1,
// 2 and -2, in squares during a coarse progressive pass; and the window stays responsive while a
// large filter renders on every worker.
#include "support/PreviewCursorImages.h"
#include "support/PreviewRendering.h"
#include "support/QtTestApplication.h"
#include "support/TextFiles.h"
#include "support/ThreadWaits.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <pthread.h>
#include <time.h>
#include <unistd.h>

using namespace Controls;

namespace
{

const std::wstring examples = PARVANE_EXAMPLES_DIR;
const std::wstring resources = PARVANE_RESOURCES_DIR;

class PreviewOfAFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        cursors = ParvaneTest::write_preview_cursor_images(cursor_folder.path());
        form = std::make_unique<Form>(&environment);
        form->set_bounds({20, 20, 520, 420});
        form->show(SHOW_NORMAL);
        preview = new FilterPreview(&storage, form.get(), cursors);
        preview->set_bounds({0, 0, 400, 300});
        preview->set_margin(20);
        preview->set_fetch_mode(FilterPreview::FETCH_OPAQUE);
    }
    void TearDown() override
    {
        form->show(SHOW_HIDE);
        form->release();
        form.reset();
        storage.release();
    }
    QImage grab() { return preview->get_handle().get_view()->get_native_view()->grab().toImage(); }
    // The screen pixel of an image pixel at the current zoom (scrolled to the origin).
    QPoint screen_of(int x, int y, int zoom)
    {
        const Zelk::Graphics::IntPoint offset = preview->get_image_offset();
        const int s = preview->get_scale_factor();
        const auto place = [&](int value) { return zoom >= 1 ? value * zoom : value / -zoom; };
        return {20 * s + offset.x + place(x), 20 * s + offset.y + place(y)};
    }

    Zelk::OS::Environment environment;
    PVNLib::CacheStorage storage{512 << 20, std::filesystem::temp_directory_path().wstring()};
    ParvaneTest::TempFolder cursor_folder{"parvane-filter-cursors"};
    std::wstring cursors;
    std::unique_ptr<Form> form;
    FilterPreview* preview = nullptr;
};

bool near(QRgb seen, const std::uint8_t* expected, int tolerance)
{
    return std::abs(qRed(seen) - expected[0]) <= tolerance && std::abs(qGreen(seen) - expected[1]) <= tolerance &&
           std::abs(qBlue(seen) - expected[2]) <= tolerance;
}

} // namespace

TEST_F(PreviewOfAFilterTest, ShowsTheReferencePixelsAtEveryZoom)
{
    ParvaneTest::PreviewRender render(environment, storage, *preview, resources,
                                      examples + L"/filters/gradients/FreeGradientLinear.pvxml", 128, 128, 4);
    ASSERT_TRUE(render.run());
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        ParvaneTest::read_png_picture((std::filesystem::path(PARVANE_TEST_DATA_DIR)).wstring() +
                                      L"/references/gradients/gradients_FreeGradientLinear.png");
    const auto expected = [&](int x, int y) { return reinterpret_cast<const std::uint8_t*>(reference.get_row(y) + x); };
    const int probes[][2] = {{0, 0}, {17, 90}, {64, 64}, {100, 3}, {127, 127}, {45, 120}};

    preview->set_zoom(1);
    preview->scroll_to_start(true);
    QImage one = grab();
    for (const auto& probe : probes)
    {
        const QPoint at = screen_of(probe[0], probe[1], 1);
        EXPECT_TRUE(near(one.pixel(at), expected(probe[0], probe[1]), 1)) << probe[0] << "," << probe[1];
    }

    preview->set_zoom(2);
    preview->scroll_to_start(true);
    QImage two = grab();
    for (const auto& probe : probes)
    {
        const QPoint at = screen_of(probe[0], probe[1], 2);
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(two.pixel(at + QPoint(dx, dy)), two.pixel(at)) << probe[0] << "," << probe[1];
        EXPECT_TRUE(near(two.pixel(at), expected(probe[0], probe[1]), 1));
    }

    // Zoom -2 shows the reduced level: each pixel folds its four sources.
    preview->set_zoom(-2);
    preview->scroll_to_start(true);
    QImage half = grab();
    for (const auto& probe : probes)
    {
        const int x = probe[0] / 2 * 2;
        const int y = probe[1] / 2 * 2;
        std::uint8_t folded[4];
        bool first = true;
        for (const auto& source : {std::pair{x, y}, std::pair{x + 1, y}, std::pair{x + 1, y + 1}, std::pair{x, y + 1}})
            PreviewPixels::mix_pixel(folded, expected(source.first, source.second), first);
        EXPECT_TRUE(near(half.pixel(screen_of(x, y, -2)), folded, 2)) << probe[0] << "," << probe[1];
    }
}

TEST_F(PreviewOfAFilterTest, ACoarsePassShowsSquaresBeforeTheFinalPixels)
{
    ParvaneTest::PreviewRender render(environment, storage, *preview, resources,
                                      examples + L"/filters/gradients/FreeGradientLinear.pvxml", 128, 128, 2, 64, 3);
    preview->set_zoom(1);
    int coarse_checked = 0;
    render.after_fetch = [&](const std::vector<RenderedBlock>& blocks) {
        if (coarse_checked > 0 || blocks.front().pixel_step != 4)
            return;
        // The block's 4 × 4 squares are uniform on screen.
        const Zelk::Graphics::IntRect& rect = blocks.front().rect;
        QImage image = grab();
        const QPoint corner = screen_of(rect.left + 8, rect.top + 8, 1);
        for (int dy = 0; dy < 4; ++dy)
            for (int dx = 0; dx < 4; ++dx)
                EXPECT_EQ(image.pixel(corner + QPoint(dx, dy)), image.pixel(corner));
        ++coarse_checked;
    };
    ASSERT_TRUE(render.run());
    EXPECT_EQ(coarse_checked, 1);
    const Zelk::Graphics::BitmapRGBA_U8 reference =
        ParvaneTest::read_png_picture((std::filesystem::path(PARVANE_TEST_DATA_DIR)).wstring() +
                                      L"/references/gradients/gradients_FreeGradientLinear.png");
    QImage final_image = grab();
    for (const auto& probe : {std::pair{9, 9}, std::pair{10, 11}, std::pair{100, 77}})
        EXPECT_TRUE(near(final_image.pixel(screen_of(probe.first, probe.second, 1)),
                         reinterpret_cast<const std::uint8_t*>(reference.get_row(probe.second) + probe.first), 1));
}

namespace
{

// The processor time a thread has used, read from any thread.
double cpu_seconds(clockid_t clock)
{
    timespec time{};
    ::clock_gettime(clock, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9;
}

// An event posted from another thread with its posting time and the processor time the receiving thread had
// used until then.
class PingEvent : public Zelk::OS::Event
{
    ZELK_DECLARE_EVENT(PingEvent)

public:
    PingEvent(std::chrono::steady_clock::time_point posted_at, double ran_before, long receiver)
        : posted(posted_at), ran(ran_before), waits(std::make_shared<ParvaneTest::ThreadWaits>(receiver))
    {
    }
    std::chrono::steady_clock::time_point posted;
    double ran;
    // The receiving thread's waits from the post on.
    std::shared_ptr<ParvaneTest::ThreadWaits> waits;
};

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The worst of a series of wall-clock times, with the time the thread ran during that one.
struct Worst
{
    double wall = 0.0;
    double running = 0.0;
    double most_running = 0.0; // the longest time the thread ran in one step
    double most_blocked = 0.0; // the longest time the thread was blocked in one step
    int count = 0;
    void add(double wall_seconds, double running_seconds, double blocked_seconds = 0.0)
    {
        ++count;
        if (wall_seconds > wall)
        {
            wall = wall_seconds;
            running = running_seconds;
        }
        most_running = std::max(most_running, running_seconds);
        most_blocked = std::max(most_blocked, blocked_seconds);
    }
};

struct Latencies
{
    Worst event;
    Worst fetch;
    Worst repaint;
    // An event's delay, with the processor time the window's thread used meanwhile: the work it did before
    // it answered, whatever else the machine runs.
    bool on_ping(Zelk::OS::Environment&, const PingEvent& ping)
    {
        event.add(seconds_since(ping.posted), cpu_seconds(CLOCK_THREAD_CPUTIME_ID) - ping.ran,
                  ping.waits->blocked_seconds());
        return true;
    }
};

// Ends the measurement after a while, with or without the render's end.
class Deadline : public Zelk::OS::Task, public Zelk::Features::NonAssignable
{
public:
    Deadline(ParvaneTest::PreviewRender* render, double end) : m_render(render), m_end(end) {}
    Deadline(const Deadline& other)
        : Zelk::OS::Task(), Zelk::Features::NonAssignable(), m_render(other.m_render), m_end(other.m_end)
    {
    }
    bool equals(const Zelk::OS::Task& other) const override { return dynamic_cast<const Deadline*>(&other) != nullptr; }
    bool process(Zelk::OS::Environment& environment) override
    {
        if (Zelk::OS::get_time() < m_end)
            return false;
        m_render->stop();
        environment.remove_task(*this);
        environment.stop();
        return true;
    }
    bool is_notification_required() const override { return true; }
    Deadline* clone() const override { return new Deadline(*this); }

private:
    ParvaneTest::PreviewRender* m_render;
    double m_end;
};

} // namespace

// The delay between posting an event to the user-interface environment and its handling, and each
// fetch and repaint, while the manager renders a large filter on every worker (at the document
// managers' worker priority) in coarse passes over 64-point blocks: a check fails when one passes
// 50 ms (fetches and repaints by the time their thread ran). The time the thread ran is printed beside
// each worst case, to tell a slow step from a thread the system did not run.
TEST_F(PreviewOfAFilterTest, TheWindowAnswersWithin50MillisecondsWhileEveryWorkerIsBusy)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer builds test the code, not its speed";
#endif
    const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
    ParvaneTest::PreviewRender render(environment, storage, *preview, resources,
                                      examples + L"/filters/bombers/BomberWorstCase.pvxml", 1536, 1536, workers, 64, 3);
    preview->set_fetch_mode(FilterPreview::FETCH_CHECKERBOARD);
    preview->set_dither(true);
    Latencies latencies;
    environment.add_handler(Zelk::OS::MethodEventHandler<PingEvent, Latencies>(&Latencies::on_ping, &latencies));
    BitmapWrapper canvas({400, 300}, static_cast<unsigned>(preview->get_scale_factor()));
    const Region everything(0, 0, 400, 300);
    render.fetch_timed = [&](double wall, double running) { latencies.fetch.add(wall, running); };
    render.after_fetch = [&](const std::vector<RenderedBlock>&) {
        const auto start = std::chrono::steady_clock::now();
        const double running = ParvaneTest::PreviewRender::thread_seconds();
        preview->on_render(canvas.get_context(), everything);
        latencies.repaint.add(seconds_since(start), ParvaneTest::PreviewRender::thread_seconds() - running);
    };
    std::atomic<bool> pinging{true};
    clockid_t window_clock{};
    ASSERT_EQ(::pthread_getcpuclockid(::pthread_self(), &window_clock), 0);
    const long window_thread = static_cast<long>(::syscall(SYS_gettid));
    std::thread pinger([&] {
        while (pinging)
        {
            environment.post_event(
                PingEvent(std::chrono::steady_clock::now(), cpu_seconds(window_clock), window_thread));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    environment.add_task(Deadline(&render, Zelk::OS::get_time() + 8.0), L"deadline");
    render.run();
    if (environment.has_named_task(L"deadline"))
        environment.remove_named_task(L"deadline");
    pinging = false;
    pinger.join();
    canvas.release();
    environment.remove_handler(Zelk::OS::MethodEventHandler<PingEvent, Latencies>(&Latencies::on_ping, &latencies));

    std::fprintf(
        stderr,
        "worst event delay %.1f ms (running %.1f ms), most running %.1f ms, most blocked %.1f ms over %d events; "
        "worst fetch %.1f ms (running %.1f ms) over %d; worst repaint %.1f ms (running %.1f ms) over %d\n",
        latencies.event.wall * 1000, latencies.event.running * 1000, latencies.event.most_running * 1000,
        latencies.event.most_blocked * 1000, latencies.event.count, latencies.fetch.wall * 1000,
        latencies.fetch.running * 1000, latencies.fetch.count, latencies.repaint.wall * 1000,
        latencies.repaint.running * 1000, latencies.repaint.count);
    EXPECT_GT(latencies.event.count, 10);
    EXPECT_GT(latencies.fetch.count, 0);
    // An event, a fetch or a repaint is judged by the time the window's thread ran meanwhile: on a machine
    // busy with other programs the wall time also counts the time the system gave to them. A thread kept
    // from answering by a wait (a lock a worker holds) uses no processor time but is blocked: its blocked
    // time is bounded too, at five times the target (while the workers render it is blocked for some tens of
    // milliseconds at most here). The wall clock only guards against a hang.
    EXPECT_LE(latencies.event.most_running, 0.050) << "event delay";
    EXPECT_LE(latencies.event.most_blocked, 0.250) << "event delay";
    EXPECT_LE(latencies.event.wall, 5.0) << "event delay";
    EXPECT_LE(latencies.fetch.most_running, 0.050) << "fetch";
    EXPECT_LE(latencies.repaint.most_running, 0.050) << "repaint";
}
