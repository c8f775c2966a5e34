#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Fetching/FetchingTask.h"
#include "Application/Documents/Fetching/FilterPreviewImageSink.h"
#include "Application/Documents/Fetching/IPreviewImageSink.h"
#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "../DocumentRender.h"
#include "../DocumentTestServices.h"

#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/ImageBlock.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/MemoryStream.h"

#include "Controls/Form.h"
#include "Controls/Preview/FilterPreview.h"

// Qt's headers come after the engine's, whose members Qt's keywords would rename.
#include "support/PreviewCursorImages.h"
#include "support/QtTestApplication.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using PVN::FetchingManager;
using Origin = std::pair<int, int>;

// Records what the fetching thread copies; a gate can hold a copy, a count of failures can make copies fail.
class RecordingSink : public PVN::IPreviewImageSink
{
public:
    void fetch_image_block(const PVNLib::ImageBlock& block) override
    {
        copy({block.get_rect().left, block.get_rect().top}, false);
    }
    void fill_image_rect(const double (&)[4], const Zelk::Graphics::IntRect& rect) override
    {
        copy({rect.left, rect.top}, true);
    }
    void release_thread_cells() override
    {
        if (std::this_thread::get_id() == m_ui_thread)
            ++ui_releases;
        else if (release_failures_left.load() > 0)
        {
            --release_failures_left;
            throw Zelk::RuntimeError(L"The cells could not be given up.");
        }
    }
    Zelk::Graphics::IntRect get_visible_image_rect() override { return visible; }

    std::vector<Origin> copies()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_copies;
    }
    int fills()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fills;
    }
    // The next copy waits until `open` is called.
    void close_gate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gate_closed = true;
        m_waiting = false;
    }
    void wait_until_held()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting; });
    }
    void open_gate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gate_closed = false;
        m_changed.notify_all();
    }

    Zelk::Graphics::IntRect visible{0, 0, 0, 0};
    std::atomic<int> failures_left{0};
    // Copies that meet a cell another thread is filling.
    std::atomic<int> skips_left{0};
    // Releases of the fetching thread's cells that fail.
    std::atomic<int> release_failures_left{0};
    // Cells given up by the thread that made the sink, the user-interface thread of the tests.
    int ui_releases = 0;

private:
    void copy(const Origin& origin, bool fill)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_gate_closed)
        {
            m_waiting = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_gate_closed; });
        }
        if (failures_left.load() > 0)
        {
            --failures_left;
            throw Zelk::RuntimeError(L"The cell could not be copied.");
        }
        if (skips_left.load() > 0)
        {
            --skips_left;
            throw PVNLib::RenderingSkipped();
        }
        m_copies.push_back(origin);
        if (fill)
            ++m_fills;
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Origin> m_copies;
    int m_fills = 0;
    bool m_gate_closed = false;
    bool m_waiting = false;
    const std::thread::id m_ui_thread = std::this_thread::get_id();
};

// A picture exchange (not one solid colour) of the size.
std::unique_ptr<PVNLib::DataExchange> make_picture_exchange(PVNLib::CacheStorage* storage, int width, int height)
{
    Zelk::Graphics::BitmapRGBA_U8 bitmap;
    bitmap.reset(width, height, Zelk::Graphics::PixelFormat::RGBA_U8, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 4 * width; ++x)
            bitmap.get_row_data(y)[x] = static_cast<std::uint8_t>(x + y);
    Zelk::IO::MemoryStream stream;
    Zelk::Graphics::write_png(bitmap, stream, 2, 1, 1);
    stream.seek(0, 0);
    auto exchange = std::make_unique<PVNLib::DataExchange>(storage, false, 2.2);
    exchange->set_image(stream);
    stream.release();
    return exchange;
}

class FetchingManagerTest : public ::testing::Test
{
protected:
    ~FetchingManagerTest() override
    {
        if (manager)
            manager->release();
        if (exchange)
            exchange->release();
    }

    // The manager copies into the recording sink, or into the one given.
    void make(bool picture, int width = 300, int height = 200, PVN::IPreviewImageSink* target = nullptr)
    {
        exchange = picture ? make_picture_exchange(services.get_cache_storage(), width, height)
                           : ParvaneTest::make_white_exchange(services.get_cache_storage(), width, height);
        manager = std::make_unique<FetchingManager>(&services.get_environment(), target != nullptr ? target : &sink,
                                                    exchange.get());
        manager->on_fetch_complete.subscribe(
            Zelk::Events::make_invoke_adapter(this, &FetchingManagerTest::on_complete));
        manager->on_fetch_exception.subscribe(
            Zelk::Events::make_invoke_adapter(this, &FetchingManagerTest::on_exception));
    }
    // A 400 x 300 preview of a 600 x 400 picture in the form, shown.
    Controls::FilterPreview* show_preview(Controls::Form& form)
    {
        const std::wstring cursors =
            ParvaneTest::write_preview_cursor_images(std::filesystem::path(services.temp_folder()) / "cursors");
        form.set_bounds({20, 20, 420, 320});
        form.show(Controls::SHOW_NORMAL);
        auto* preview = new Controls::FilterPreview(services.get_cache_storage(), &form, cursors);
        preview->set_bounds({0, 0, 400, 300});
        preview->set_image_size(600, 400);
        return preview;
    }
    // Runs the user-interface environment until the manager is idle or reported a failure.
    void run()
    {
        if (!manager->is_idle())
            services.get_environment().run();
    }
    // The cells in fetch order: those meeting the visible rectangle, then the rest, each in row order.
    std::vector<Origin> expected_order(const Zelk::Graphics::IntRect& visible, const std::vector<Origin>& skip = {})
    {
        const auto cache = exchange->get_working_image_cache();
        const auto size = cache->get_wrap_size();
        const auto cell = cache->get_cell_size();
        std::vector<Origin> shown;
        std::vector<Origin> hidden;
        for (int y = 0; y < size.height; y += cell.height)
            for (int x = 0; x < size.width; x += cell.width)
            {
                if (std::find(skip.begin(), skip.end(), Origin{x, y}) != skip.end())
                    continue;
                (PVN::ProgressiveQueue::overlaps(cache->get_cell_rect(x, y), visible) ? shown : hidden)
                    .push_back({x, y});
            }
        shown.insert(shown.end(), hidden.begin(), hidden.end());
        return shown;
    }

    void on_complete(const PVN::FetchCompleteEventArgs&)
    {
        ++completions;
        if (manager->is_idle())
            services.get_environment().stop();
    }
    void on_exception(const PVN::FetchExceptionEventArgs& arguments)
    {
        ++exceptions;
        ui_releases_at_report = sink.ui_releases;
        last_exception = arguments.exception.get_message();
        services.get_environment().stop();
    }

    ParvaneTest::DocumentTestServices services;
    RecordingSink sink;
    std::unique_ptr<PVNLib::DataExchange> exchange;
    std::unique_ptr<FetchingManager> manager;
    int completions = 0;
    int exceptions = 0;
    int ui_releases_at_report = 0;
    std::wstring last_exception;
};

TEST_F(FetchingManagerTest, VisibleCellsComeFirstAndCompletedCellsStayDone)
{
    make(true, 600, 400);
    struct Case
    {
        const char* what;
        Zelk::Graphics::IntRect visible;
    };
    const Case cases[] = {{"right half", {300, 0, 600, 400}},
                          {"a corner", {0, 300, 90, 400}},
                          {"nothing", {0, 0, 0, 0}},
                          {"everything", {0, 0, 600, 400}}};
    for (const Case& c : cases)
    {
        sink.visible = c.visible;
        const std::size_t before = sink.copies().size();
        manager->start();
        run();
        const std::vector<Origin> copies = sink.copies();
        EXPECT_EQ(std::vector<Origin>(copies.begin() + static_cast<std::ptrdiff_t>(before), copies.end()),
                  expected_order(c.visible))
            << c.what;
    }
    EXPECT_EQ(sink.fills(), 0);
    // A refresh of an idle manager is a start; a finished manager copies nothing twice within one run.
    EXPECT_TRUE(manager->is_idle());
    EXPECT_EQ(manager->get_completed_count(), expected_order({}).size());
}

TEST_F(FetchingManagerTest, ASolidColourSourceIsFilledNotRead)
{
    make(false);
    manager->start();
    run();
    EXPECT_EQ(static_cast<std::size_t>(sink.fills()), expected_order({}).size());
    EXPECT_EQ(completions, sink.fills());
}

TEST_F(FetchingManagerTest, ARefreshReordersTheRestWhenTheCellInProgressCompletes)
{
    make(true, 600, 400);
    sink.visible = {0, 0, 0, 0};
    sink.close_gate();
    manager->start();
    sink.wait_until_held();
    // The view moves while the first cell is being copied.
    sink.visible = {500, 300, 600, 400};
    manager->request_refresh();
    sink.open_gate();
    run();
    const std::vector<Origin> copies = sink.copies();
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.front(), Origin(0, 0));
    EXPECT_EQ(std::vector<Origin>(copies.begin() + 1, copies.end()), expected_order(sink.visible, {{0, 0}}));
}

TEST_F(FetchingManagerTest, AbortsDropWorkAndLateResults)
{
    make(true, 600, 400);
    // Abort of an idle manager: nothing happens.
    manager->abort();
    EXPECT_FALSE(manager->is_aborted());

    sink.close_gate();
    manager->start();
    sink.wait_until_held();
    EXPECT_THROW(manager->set_data_exchange(exchange.get()), Zelk::StateError);
    // The held copy finishes after the abort: its result belongs to the aborted run.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        sink.open_gate();
    });
    manager->abort();
    opener.join();
    EXPECT_TRUE(manager->is_idle());
    EXPECT_TRUE(manager->is_aborted());
    manager->set_data_exchange(exchange.get());
    // A new start: the old result, if it arrives now, is not recorded.
    sink.visible = {0, 0, 600, 400};
    const std::uint64_t generation = manager->get_generation();
    manager->start();
    EXPECT_GT(manager->get_generation(), generation);
    run();
    EXPECT_EQ(manager->get_completed_count(), expected_order({}).size());
    EXPECT_EQ(completions, static_cast<int>(expected_order({}).size()));
}

TEST_F(FetchingManagerTest, FailedCopiesAreRetriedFiveTimesThenReported)
{
    make(true, 100, 100);
    sink.failures_left = 5;
    manager->start();
    run();
    EXPECT_EQ(exceptions, 0);
    EXPECT_TRUE(manager->is_idle());
    EXPECT_EQ(completions, static_cast<int>(expected_order({}).size()));

    const int before = completions;
    sink.failures_left = 6;
    manager->start();
    run();
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(last_exception, L"The cell could not be copied.");
    // The user-interface thread gave up its cells before the report, once.
    EXPECT_EQ(ui_releases_at_report, 1);
    EXPECT_EQ(sink.ui_releases, 1);
    // Failed copies raise no completion; the manager stays busy until the next abort or start.
    EXPECT_EQ(completions, before);
    EXPECT_FALSE(manager->is_idle());
    manager->abort();
    EXPECT_TRUE(manager->is_idle());
}

// A copy whose cells cannot be given up afterwards still counts: the next cell follows and the fetch ends, where
// a lost result would leave the manager busy for good.
TEST_F(FetchingManagerTest, ACellReleaseThatFailsAfterACopyLetsTheFetchGoOn)
{
    make(true, 600, 400);
    ASSERT_GT(expected_order({}).size(), 3u);
    sink.release_failures_left = 3;
    manager->start();
    run();
    EXPECT_EQ(sink.release_failures_left.load(), 0);
    EXPECT_EQ(exceptions, 0) << Zelk::Strings::to_utf8(last_exception);
    EXPECT_TRUE(manager->is_idle());
    EXPECT_EQ(completions, static_cast<int>(expected_order({}).size()));
}

TEST_F(FetchingManagerTest, ACopyWithoutAPreviewNamesTheManager)
{
    make(true, 100, 100);
    const PVN::FetchingStartEvent start(&services.get_environment(), manager.get(), exchange.get(), nullptr, {}, 0);
    try
    {
        PVN::FetchingTask::copy_cell(start);
        FAIL() << "a copy without a preview went through";
    }
    catch (const Zelk::StateError& error)
    {
        EXPECT_EQ(error.get_message(),
                  L"Filter preview not set for fetching manager " + Zelk::describe_object(manager.get()) + L".");
    }
}

// A cell another thread is filling is no failed copy, however long the fill lasts: it comes back until the fill
// is over, and every cell is copied with nothing reported.
TEST_F(FetchingManagerTest, ACellAnotherThreadFillsComesBackUntilItCanBeCopied)
{
    make(true, 100, 100);
    sink.skips_left = 4 * PVN::FetchingTask::MAX_RETRIES;
    manager->start();
    run();
    EXPECT_EQ(exceptions, 0) << Zelk::Strings::to_utf8(last_exception);
    EXPECT_EQ(sink.skips_left.load(), 0);
    EXPECT_TRUE(manager->is_idle());
    EXPECT_EQ(sink.copies().size(), expected_order({}).size());
}

// Starts, aborts and refreshes from the user-interface thread while the fetching thread copies.
TEST(FetchingManagerThreads, StartAbortAndRefreshStress)
{
    ParvaneTest::DocumentTestServices services;
    RecordingSink sink;
    auto exchange = make_picture_exchange(services.get_cache_storage(), 640, 480);
    auto manager = std::make_unique<FetchingManager>(&services.get_environment(), &sink, exchange.get());
    Zelk::OS::Environment& ui = services.get_environment();
    // One pass of the user-interface environment at a time.
    class Stopper : public Zelk::OS::Task
    {
    public:
        explicit Stopper(int* passes) : m_passes(passes) {}
        bool equals(const Zelk::OS::Task& other) const override
        {
            return dynamic_cast<const Stopper*>(&other) != nullptr;
        }
        bool process(Zelk::OS::Environment& environment) override
        {
            if (--*m_passes <= 0)
                environment.stop();
            return false;
        }
        bool is_notification_required() const override { return true; }
        Stopper* clone() const override { return new Stopper(*this); }

    private:
        int* m_passes;
    };
    int passes = 0;
    ui.add_task(Stopper(&passes), L"stopper");
    for (int round = 0; round < 200; ++round)
    {
        sink.visible = {round % 640, (round * 7) % 480, round % 640 + 64, (round * 7) % 480 + 64};
        switch (round % 4)
        {
        case 0:
            manager->start();
            break;
        case 1:
            manager->request_refresh();
            break;
        case 2:
            manager->abort();
            break;
        default:
            manager->start();
            manager->abort();
            manager->start();
            break;
        }
        passes = 1 + round % 3;
        ui.run();
    }
    manager->abort();
    manager->start();
    passes = 1000000;
    manager->on_fetch_complete.subscribe(nullptr);
    while (!manager->is_idle())
    {
        passes = 1;
        ui.run();
    }
    EXPECT_TRUE(manager->is_idle());
    ui.remove_named_task(L"stopper");
    manager->release();
    exchange->release();
}

// A preview's sink whose copies wait at a gate: the test closes the preview while the fetching thread holds
// a copy.
class GatedPreviewSink : public PVN::IPreviewImageSink
{
public:
    explicit GatedPreviewSink(Controls::FilterPreview* preview) : m_inner(preview) {}

    void fetch_image_block(const PVNLib::ImageBlock& block) override
    {
        pass_gate();
        m_inner.fetch_image_block(block);
    }
    void fill_image_rect(const double (&color)[4], const Zelk::Graphics::IntRect& rect) override
    {
        pass_gate();
        m_inner.fill_image_rect(color, rect);
    }
    void release_thread_cells() override { m_inner.release_thread_cells(); }
    Zelk::Graphics::IntRect get_visible_image_rect() override { return m_inner.get_visible_image_rect(); }

    void wait_until_held()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    void open_gate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }

private:
    void pass_gate()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }

    PVN::FilterPreviewImageSink m_inner;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_open = false;
};

// A preview closed while the fetching thread copies into it: the copy and the rest of the run go into the caches
// the thread shares, which outlive the control, and nothing reaches the closed control.
TEST_F(FetchingManagerTest, TheFetchingThreadOutlivesAClosedPreviewWithoutTouchingIt)
{
    ZelkQtTests::application();
    Controls::Form form(&services.get_environment());
    Controls::FilterPreview* preview = show_preview(form);
    const std::shared_ptr<Controls::PreviewImageCaches> caches = preview->share_caches();
    GatedPreviewSink gated(preview);
    make(true, 600, 400, &gated);
    manager->start();
    gated.wait_until_held();

    preview->release();
    // The channels' records are the control's and go with its release: the thread never reads them.
    EXPECT_TRUE(preview->get_channel_caches().empty());
    delete preview;
    EXPECT_TRUE(caches->is_owner_closed());
    gated.open_gate();
    run();
    EXPECT_TRUE(manager->is_idle());
    EXPECT_EQ(exceptions, 0) << Zelk::Strings::to_utf8(last_exception);
    EXPECT_GT(completions, 1);
    // The caches the copies went into are whole: the closed control left them to the thread's sink.
    EXPECT_NE(caches->get_source()[0], nullptr);
    manager->release();
    manager.reset();
    form.show(Controls::SHOW_HIDE);
    form.release();
}

// A copy converts with the preview's settings as they are when it runs: a conversion mode chosen while the run's
// first copy waits reaches that copy and the rest, as a run started with that mode would have them.
TEST_F(FetchingManagerTest, ACopyTakesThePreviewsSettingsOfTheMomentItRuns)
{
    ZelkQtTests::application();
    Controls::Form form(&services.get_environment());
    Controls::FilterPreview* preview = show_preview(form);
    const std::shared_ptr<Controls::PreviewImageCaches> caches = preview->share_caches();
    // The first cell's pixels as the source caches hold them.
    const auto first_cell = [&] {
        Zelk::Graphics::BitmapRGBA_U8 pixels;
        pixels.reset(16, 16, Zelk::Graphics::PixelFormat::RGBA_U8, false);
        Controls::PreviewImageCaches::copy_cache_to_bitmap(*caches->get_source()[0], pixels, {0, 0, 16, 16},
                                                           {0, 0, 16, 16}, {0, 0});
        std::vector<std::uint8_t> bytes;
        for (int y = 0; y < 16; ++y)
            bytes.insert(bytes.end(), pixels.get_row_data(y), pixels.get_row_data(y) + 4 * 16);
        return bytes;
    };
    GatedPreviewSink gated(preview);
    make(true, 600, 400, &gated);
    preview->set_fetch_mode(Controls::PreviewPixels::FETCH_CHECKERBOARD);
    manager->start();
    gated.wait_until_held();
    preview->set_fetch_mode(Controls::PreviewPixels::FETCH_GREY);
    gated.open_gate();
    run();
    ASSERT_TRUE(manager->is_idle());
    const std::vector<std::uint8_t> changed = first_cell();

    manager->start();
    run();
    EXPECT_EQ(first_cell(), changed) << "the copies kept the mode of the run's start";
    preview->set_fetch_mode(Controls::PreviewPixels::FETCH_CHECKERBOARD);
    manager->start();
    run();
    EXPECT_NE(first_cell(), changed) << "the two modes give the same pixels";
    EXPECT_EQ(exceptions, 0) << Zelk::Strings::to_utf8(last_exception);
    manager->release();
    manager.reset();
    preview->release();
    delete preview;
    form.show(Controls::SHOW_HIDE);
    form.release();
}

} // namespace
