// The environment import without a window: the levels and their progress reports, the turn of every row, and the manager's run on its worker with progress, completion, cancellation and release.
#include "Application/Environment/EnvironmentLevels.h"
#include "Application/Environment/ImportManager.h"

#include "Application/ApplicationTestSupport.h"
#include "support/ControlEvents.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

namespace
{

using namespace ParvaneApplicationTest;
using Bitmap = Zelk::Graphics::BitmapRGB_F32;
constexpr std::int32_t LEVELS = 11;

Bitmap make_panorama(std::int32_t width, std::int32_t height, unsigned seed)
{
    Bitmap picture(width, height);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(0.0f, 4.0f);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x)
            for (float& channel : picture.get_row(y)[x].channels)
                channel = value(random);
    return picture;
}

TEST(EnvironmentLevels, EachRowOfEachLevelIsReportedInOrder)
{
    const Bitmap source = make_panorama(24, 12, 7);
    Bitmap single(24, 12 * LEVELS);
    std::vector<std::uint32_t> reports;
    PVN::compute_environment_levels(source, single, nullptr, [&](std::uint32_t done, std::uint32_t total) {
        EXPECT_EQ(total, 12u * LEVELS);
        reports.push_back(done);
    });
    // Level k's row i reports k * height + i: from 0 up to all rows but one.
    ASSERT_EQ(reports.size(), 12u * LEVELS);
    for (std::size_t index = 0; index < reports.size(); ++index)
        EXPECT_EQ(reports[index], index) << index;
    // The widest lobe smooths the most: level 0 varies less along a row than the narrowest level.
    const auto spread = [&](std::int32_t level) {
        float low = 1e9f, high = -1e9f;
        for (std::int32_t x = 0; x < 24; ++x)
        {
            const float value = single.get_row(level * 12 + 6)[x].channels[1];
            low = std::min(low, value);
            high = std::max(high, value);
        }
        return high - low;
    };
    EXPECT_LT(spread(0), spread(LEVELS - 1));

    Bitmap wrong(24, 12);
    EXPECT_THROW(PVN::compute_environment_levels(source, wrong, nullptr, {}), Zelk::ArgumentError);
}

TEST(EnvironmentLevels, AnAbortedContextStopsTheLevels)
{
    const Bitmap source = make_panorama(16, 8, 3);
    Bitmap target(16, 8 * LEVELS);
    Zelk::Threading::ExecutionContext context;
    context.activate();
    context.abort();
    int reports = 0;
    EXPECT_THROW(
        PVN::compute_environment_levels(source, target, &context, [&](std::uint32_t, std::uint32_t) { ++reports; }),
        Zelk::Threading::ExecutionContext::Aborted);
    EXPECT_EQ(reports, 0);
}

TEST(EnvironmentLevels, TheBrightColumnOfTheFirstLevelComesFirst)
{
    // Level rows of 5 pixels, level height 2: the first row's first pixel above 0 is at 1 (green 1), the
    // second row's first pixel above that is at 3 (green 2).
    Bitmap target(5, 2 * LEVELS);
    for (std::int32_t y = 0; y < target.get_height(); ++y)
        for (std::int32_t x = 0; x < 5; ++x)
        {
            auto& pixel = target.get_row(y)[x];
            pixel.channels[0] = static_cast<float>(y * 10 + x);
            pixel.channels[1] = pixel.channels[2] = 0.0f;
        }
    target.get_row(0)[1].channels[1] = 1.0f;
    target.get_row(1)[3].channels[1] = 2.0f;
    target.get_row(0)[0].channels[0] = -1.0f;
    target.get_row(1)[0].channels[0] = -1.0f;
    // Red alone is weighted too: keep the first row's other red values from winning.
    for (std::int32_t y : {0, 1})
        for (std::int32_t x = 1; x < 5; ++x)
            target.get_row(y)[x].channels[0] = 0.0f;
    EXPECT_EQ(PVN::choose_environment_first_column(target, 2), 3);
    // A column outside the rows moves nothing.
    for (std::int32_t outside : {-1, 5, 7})
    {
        PVN::rotate_environment_rows(target, outside);
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(target.get_row(2)[x].channels[0], static_cast<float>(20 + x)) << outside << "," << x;
    }
    PVN::rotate_environment_rows(target, 3);
    for (std::int32_t y = 2; y < target.get_height(); ++y)
    {
        const float expected[5] = {3, 4, 0, 1, 2};
        for (std::int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(target.get_row(y)[x].channels[0], static_cast<float>(y * 10) + expected[x]) << y << "," << x;
    }
    // A dark first level keeps column 0.
    Bitmap dark(4, LEVELS);
    for (std::int32_t y = 0; y < LEVELS; ++y)
        for (std::int32_t x = 0; x < 4; ++x)
            for (float& channel : dark.get_row(y)[x].channels)
                channel = 0.0f;
    EXPECT_EQ(PVN::choose_environment_first_column(dark, 1), 0);
}

class ImportManagerTest : public ApplicationFixture
{
protected:
    struct Recorder
    {
        void on_progress(const PVN::ImportProgressEventArgs& arguments)
        {
            ++progress;
            last_done = arguments.event.m_done;
            total = arguments.event.m_total;
        }
        void on_complete(const PVN::ImportCompleteEventArgs& arguments)
        {
            completed = true;
            cancelled = arguments.cancelled;
        }
        void on_exception(const PVN::ImportExceptionEventArgs& arguments)
        {
            failure = arguments.exception.get_message();
        }

        int progress = 0;
        std::uint32_t last_done = 0;
        std::uint32_t total = 0;
        bool completed = false;
        bool cancelled = false;
        std::wstring failure;
    };

    void bind(PVN::ImportManager& manager)
    {
        manager.m_on_progress.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_progress));
        manager.m_on_complete.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_complete));
        manager.m_on_exception.set_handler(Zelk::Events::make_invoke_adapter(&recorder, &Recorder::on_exception));
    }
    void wait_for_end(double seconds)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!recorder.completed && recorder.failure.empty() && std::chrono::steady_clock::now() < limit)
            ParvaneTest::run_environment(application->get_environment(), 0.02);
    }

    Recorder recorder;
};

TEST_F(ImportManagerTest, ImportsASmallPanoramaIntoTheUserEnvironments)
{
    const Bitmap source = make_panorama(32, 16, 11);
    PVN::ImportManager manager(&application->get_environment(), application->get_environment_storage());
    Zelk::ReleaseGuard guard(manager);
    bind(manager);
    manager.start(&source, Zelk::LocalizedString(L"Test Sky"));
    wait_for_end(60);
    ASSERT_TRUE(recorder.completed) << Zelk::Strings::narrow(recorder.failure);
    EXPECT_FALSE(recorder.cancelled);
    EXPECT_EQ(recorder.progress, 16 * LEVELS);
    EXPECT_EQ(recorder.total, 16u * LEVELS);
    EXPECT_EQ(recorder.last_done, 16u * LEVELS - 1);
    PVNLib::MainEnvironmentStorage& storage = application->get_environment_storage();
    ASSERT_FALSE(manager.get_environment_id().empty());
    ASSERT_TRUE(storage.has_environment(manager.get_environment_id()));
    const PVNLib::EnvironmentStorage::EnvironmentInfo info = storage.get_environment(manager.get_environment_id());
    EXPECT_FALSE(info.m_factory);
    EXPECT_EQ(info.m_name.get_value(), L"Test Sky");
    guard.release();
}

// The worker may finish an import before the abort reaches it (a loaded machine runs the interface thread late):
// that run completes whole, with its environment stored, and the case is tried again until an abort lands.
TEST_F(ImportManagerTest, CancelledBeforeStartOrMidwayReportsCancelled)
{
    const Bitmap small = make_panorama(16, 8, 5);
    const Bitmap large = make_panorama(400, 200, 5);
    for (bool midway : {false, true})
    {
        bool cancelled = false;
        for (int attempt = 0; attempt < 5 && !cancelled; ++attempt)
        {
            recorder = Recorder();
            PVN::ImportManager manager(&application->get_environment(), application->get_environment_storage());
            Zelk::ReleaseGuard guard(manager);
            bind(manager);
            manager.start(midway ? &large : &small, Zelk::LocalizedString(L"Cancelled"));
            if (midway)
                while (recorder.progress == 0)
                    ParvaneTest::run_environment(application->get_environment(), 0.01);
            manager.abort();
            wait_for_end(30);
            EXPECT_TRUE(recorder.completed) << midway;
            EXPECT_TRUE(recorder.failure.empty());
            cancelled = recorder.cancelled;
            // Cancelled: nothing stored; finished first: the whole environment stored.
            EXPECT_EQ(manager.get_environment_id().empty(), cancelled) << midway;
            guard.release();
        }
        EXPECT_TRUE(cancelled) << midway;
    }
}

TEST_F(ImportManagerTest, ReleaseWaitsForTheImportUnlessAbortedFirst)
{
    // Released during the import, the manager waits for the import's end: the environment is added. Aborted
    // first, the import ends at its next check and adds nothing.
    const Bitmap small = make_panorama(24, 12, 9);
    const Bitmap large = make_panorama(600, 300, 9);
    for (bool aborted : {false, true})
    {
        recorder = Recorder();
        auto manager = std::make_unique<PVN::ImportManager>(&application->get_environment(),
                                                            application->get_environment_storage());
        bind(*manager);
        manager->start(aborted ? &large : &small, Zelk::LocalizedString(L"Released"));
        while (recorder.progress == 0)
            ParvaneTest::run_environment(application->get_environment(), 0.001);
        if (aborted)
            manager->abort();
        manager->release();
        EXPECT_EQ(manager->get_environment_id().empty(), aborted);
        manager.reset();
        // Its late events reach no handler.
        ParvaneTest::run_environment(application->get_environment(), 0.05);
        if (aborted)
        {
            EXPECT_FALSE(recorder.completed);
        }
    }
}

// A failure on the worker thread (here the storage refusing a nameless environment) reaches the owner with
// its message on the UI thread, and no completion follows.
TEST_F(ImportManagerTest, AStorageFailureOnTheWorkerReachesTheOwnerWithItsMessage)
{
    const Bitmap source = make_panorama(4, 2, 11);
    PVN::ImportManager manager(&application->get_environment(), application->get_environment_storage());
    Zelk::ReleaseGuard guard(manager);
    bind(manager);
    manager.start(&source, Zelk::LocalizedString(L""));
    wait_for_end(60);
    EXPECT_EQ(recorder.failure, L"Empty environment name.");
    EXPECT_FALSE(recorder.completed);
    EXPECT_EQ(recorder.progress, 2 * LEVELS);
    guard.release();
}

TEST_F(ImportManagerTest, AStartWithoutPictureIsReported)
{
    PVN::ImportManager manager(&application->get_environment(), application->get_environment_storage());
    Zelk::ReleaseGuard guard(manager);
    bind(manager);
    manager.start(nullptr, Zelk::LocalizedString(L"None"));
    EXPECT_EQ(recorder.failure, L"Cannot get source bitmap.");
    EXPECT_THROW(manager.get_target_bitmap(), Zelk::StateError);
    guard.release();
}

} // namespace
