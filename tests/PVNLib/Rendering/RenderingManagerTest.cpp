#include "RenderingManagerFixture.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Imaging/RenderingBlock.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace RenderingManagerTesting;

namespace
{

TEST(RenderingManagerTest, ZeroThreadsAreRefused)
{
    Zelk::OS::Environment master;
    expect_message<Zelk::ArgumentError>(
        [&] {
            RenderingManager manager(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, nullptr,
                                     0, false, true);
        },
        L"Invalid threads count for rendering manager.");
}

TEST(RenderingManagerTest, WorkerThreadsCarryTheManagersName)
{
    for (uint32_t threads : {1u, 3u})
    {
        ManagerFixture fixture(threads, 0x100);
        for (uint32_t index = 0; index < threads; ++index)
        {
            const std::string expected =
                threads == 1
                    ? Zelk::Strings::format("RenderingMgr %p", static_cast<void*>(fixture.manager.get()))
                    : Zelk::Strings::format("RenderingMgr %p %u", static_cast<void*>(fixture.manager.get()), index);
            EXPECT_EQ(Zelk::Threading::get_thread_name(fixture.manager->get_worker(index).get_owner_thread()),
                      expected);
        }
        for (int32_t mode : {0, 1, 2})
            EXPECT_NO_THROW(fixture.manager->set_threads_priority(mode));
    }
}

TEST(RenderingManagerTest, RendersEveryItemOnceWithAtMostOneItemPerWorker)
{
    struct Case
    {
        uint32_t threads;
        uint32_t flags;
    };
    for (const Case& test :
         {Case{1, 0x100}, Case{2, 0x100}, Case{4, 0x100}, Case{4, 0x101}, Case{3, 0x0}, Case{8, 0x101}})
    {
        SCOPED_TRACE(testing::Message() << test.threads << " threads, flags " << test.flags);
        ManagerFixture fixture(test.threads, test.flags);
        fixture.map->work = 2000;
        fixture.manager->start_rendering();
        // A progressive storage starts on one worker and spreads at the first result; a parallel one gives
        // every worker an item at once; any other renders one item at a time.
        const int32_t at_start = test.flags == 0x100 ? static_cast<int32_t>(test.threads) : 1;
        EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), at_start);
        // The renderer's caches count the workers that render at once: all of them for parallel items.
        EXPECT_EQ(fixture.manager->get_renderer().get_rendering_threads(),
                  (test.flags & 0x100) != 0 ? test.threads : 1u);
        ASSERT_TRUE(fixture.pump_until_complete());

        EXPECT_EQ(fixture.completed.size(), fixture.storage->size());
        for (const auto& entry : fixture.completed)
            EXPECT_EQ(entry.second, 1);
        // Every item handed to a worker was reported back exactly once.
        EXPECT_EQ(fixture.total_starts(), fixture.reports);
        EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 0);
        const int32_t limit = (test.flags & 0x100) != 0 ? static_cast<int32_t>(test.threads) : 1;
        EXPECT_LE(fixture.storage->get_max_active(), limit);
        EXPECT_LE(fixture.max_counter, limit);
        EXPECT_EQ(fixture.storage->get_completed().size(), fixture.storage->size());
        fixture.expect_image();
    }
}

// Several passes of each block queued at once: a worker that finishes never takes a pass of a block that
// another worker is still rendering.
TEST(RenderingManagerTest, ParallelWorkersNeverRenderOneBlockTwiceAtOnce)
{
    ManagerFixture fixture(4, 0x100);
    fixture.storage->passes_per_block = 3;
    fixture.map->work = 2000;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(fixture.storage->overlapping_starts, 0);
    EXPECT_EQ(fixture.storage->get_completed().size(), fixture.storage->size() * 3);
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
}

TEST(RenderingManagerTest, ParallelItemsAllSeePreparedComponents)
{
    // Only the first item of a rebuilt queue asks for preparation; another worker's item may reach the renderer
    // before it does.
    for (uint32_t threads : {2u, 4u})
    {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ManagerFixture fixture(threads, 0x100);
        ASSERT_FALSE(fixture.storage->get_prepare_every_item());
        fixture.map->work = 2000;
        fixture.storage->delay_preparing_item = true;
        for (int run = 0; run < 3; ++run)
        {
            // Every run of a rebuilt queue prepares the components again, once.
            fixture.completed.clear();
            fixture.map->samples = 0;
            const int initializations = fixture.map->initializations.load();
            fixture.manager->start_rendering();
            ASSERT_TRUE(fixture.pump_until_complete());
            EXPECT_TRUE(fixture.exceptions.empty())
                << (fixture.exceptions.empty() ? std::string() : Zelk::Strings::to_utf8(fixture.exceptions[0]));
            EXPECT_EQ(fixture.completed.size(), fixture.storage->size());
            EXPECT_GE(fixture.map->initializations.load(), initializations + 1) << "run " << run;
            fixture.expect_image();
        }
        EXPECT_TRUE(fixture.map->initialized.load());
        EXPECT_EQ(fixture.map->unprepared_samples.load(), 0u);
    }
}

TEST(RenderingManagerTest, ItemPresetsRenderTheChannelTheyWereStoredWith)
{
    // The storage's export channels are not what the preset asks for.
    const uint64_t storage_channels = 1 | 2 | 1024;
    for (uint32_t map_type : {0u, 1u})
    {
        Preset preset;
        preset.get_settings().m_map_type = map_type;
        ManagerFixture fixture(1, 0x0, 32, 32, 16);
        fixture.storage->set_export_channels(storage_channels);
        fixture.storage->preset = &preset;
        fixture.manager->start_rendering();
        ASSERT_TRUE(fixture.pump_until_complete()) << map_type;
        EXPECT_EQ(fixture.map->channels.load(), 1u) << map_type;
        EXPECT_TRUE(fixture.exceptions.empty());
    }
    // Other channels reach the renderer, which finds no block for them in a target of the final image (MapType 4
    // is the Normal channel, bit 7; MapType 17 is Emission, bit 17).
    const std::vector<std::pair<uint32_t, std::wstring>> refused = {{4, L"channel 128."}, {17, L"channel 131072."}};
    for (const auto& entry : refused)
    {
        const uint32_t map_type = entry.first;
        const std::wstring name = entry.second;
        Preset preset;
        preset.get_settings().m_map_type = map_type;
        ManagerFixture fixture(1, 0x0, 32, 32, 16);
        fixture.storage->set_export_channels(storage_channels);
        fixture.storage->preset = &preset;
        fixture.manager->start_rendering();
        ASSERT_TRUE(fixture.pump([&] { return !fixture.exceptions.empty(); }, 10.0)) << map_type;
        EXPECT_NE(fixture.exceptions.front().find(name), std::wstring::npos)
            << std::string(fixture.exceptions.front().begin(), fixture.exceptions.front().end());
        fixture.manager->stop_rendering();
    }
}

TEST(RenderingManagerTest, ItemPresetsAreAppliedByTheWorkerThatRendersThem)
{
    Preset preset; // the final image
    ManagerFixture fixture(2, 0x0);
    fixture.storage->preset = &preset;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    const std::vector<std::thread::id> threads = fixture.manager->get_preset_threads();
    ASSERT_EQ(threads.size(), fixture.storage->size());
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    fixture.expect_image();

    // Several items at once cannot each change the filter.
    ManagerFixture parallel(2, 0x100);
    parallel.storage->preset = &preset;
    expect_message<Zelk::StateError>([&] { parallel.manager->start_rendering(); },
                                     L"Unable to reload rendering manager content in the multithreading mode.");
    EXPECT_TRUE(parallel.manager->get_preset_threads().empty());
    EXPECT_EQ(parallel.manager->get_rendering_threads_counter(), 0);
    EXPECT_TRUE(parallel.storage->get_in_progress().empty());
    EXPECT_EQ(parallel.storage->get_queue().size(), parallel.storage->size());
}

// A thumbnail of a preset of a filter that the hand-over loads for it: the worker applies the preset (its variation
// and seamlessness hold), and the thumbnail sampling that the hand-over set after loading the filter stays, where the
// preset would ask for full antialiasing.
TEST(RenderingManagerTest, AThumbnailPresetKeepsTheSamplingSetWhenItsFilterWasLoaded)
{
    FilterInfo info;
    Version version;
    ASSERT_EQ(info.load(std::wstring(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml"), version),
              FILTER_READ_OK);
    Preset& strong = info.get_preset(1); // antialiasing 3, not edges only
    ASSERT_FALSE(strong.get_settings().m_edges_only);
    GridStorage thumbnails(32, 32, 32, 0x0, nullptr, 1);
    ManagerFixture fixture(1, 0x0, 32, 32, 32);
    fixture.manager->forward = true;
    fixture.manager->set_rendering_storage(&thumbnails);
    ASSERT_TRUE(thumbnails.add_queue_item(0, 0, &info, nullptr, 0, &strong, 0));
    fixture.manager->start_rendering();
    fixture.map = nullptr; // went with the blank filter
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_TRUE(fixture.exceptions.empty());
    EXPECT_EQ(thumbnails.get_completed().size(), 1u);
    const std::vector<std::thread::id> threads = fixture.manager->get_preset_threads();
    // The filter's default preset on loading, then the item's preset on the worker.
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_EQ(threads[0], std::this_thread::get_id());
    EXPECT_NE(threads[1], std::this_thread::get_id());
    const RenderingSettings requested = fixture.manager->get_settings(false);
    EXPECT_EQ(requested.variation, 9);
    EXPECT_TRUE(requested.seamless);
    EXPECT_FALSE(requested.full_antialiasing);
    EXPECT_EQ(requested.supersampling_kernel, 2u);

    fixture.manager->set_rendering_storage(fixture.storage.get());
    thumbnails.release();
}

TEST(RenderingManagerTest, ManyFiltersStorageRendersItemsOneAtATimeAsTheyCome)
{
    ManagerFixture fixture(4, 0x0);
    // A storage of the kind that renders thumbnails: items are added one by one.
    GridStorage storage(64, 48, 16, 0x0, fixture.map, 1);
    fixture.manager->set_rendering_storage(&storage);
    fixture.map->work = 20000;
    for (int32_t x : {0, 16})
        ASSERT_TRUE(storage.add_queue_item(x, 0, nullptr, fixture.map, 0, nullptr, 0));
    fixture.manager->update_rendering();
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 1);
    // Items added while rendering join the queue; the running render only notes that there is more.
    for (int32_t x : {32, 48})
        ASSERT_TRUE(storage.add_queue_item(x, 0, nullptr, fixture.map, 0, nullptr, 0));
    fixture.manager->update_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(storage.get_completed().size(), 4u);
    EXPECT_EQ(storage.get_max_active(), 1);
    // No other item was in flight when a result arrived.
    EXPECT_EQ(fixture.max_counter, 0);

    // A stop keeps what was not rendered as requests, and the next start takes them back.
    for (int32_t y : {0, 16})
        ASSERT_TRUE(storage.add_queue_item(0, y + 16, nullptr, fixture.map, 0, nullptr, 1));
    fixture.manager->update_rendering();
    fixture.manager->stop_rendering();
    EXPECT_FALSE(storage.get_requests().empty());
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(storage.get_completed().size(), 6u);
    EXPECT_TRUE(storage.get_requests().empty());
    fixture.manager->set_rendering_storage(fixture.storage.get());
    storage.release();
}

TEST(RenderingManagerTest, WorkerEventsCopyTheirPayloads)
{
    Item item;
    item.origin_x = 3;
    RenderingStartEvent start(nullptr, nullptr, nullptr, item);
    const Zelk::RuntimeError error(L"failure");
    RenderingCompleteEvent complete(nullptr, start, RenderResult::aborted, &error);
    std::unique_ptr<RenderingCompleteEvent> copy(complete.clone());
    ASSERT_NE(copy->m_exception.get(), nullptr);
    EXPECT_NE(copy->m_exception.get(), complete.m_exception.get());
    EXPECT_EQ(copy->m_exception.get()->get_message(), L"failure");
    EXPECT_EQ(copy->m_start.m_item.origin_x, 3);
    RenderingExceptionEvent failed(error, nullptr, start);
    std::unique_ptr<RenderingExceptionEvent> failed_copy(failed.clone());
    EXPECT_NE(failed_copy->m_exception.get(), failed.m_exception.get());
    // Any two rendering tasks are equal: a worker holds one under the name "rendering".
    EXPECT_TRUE(RenderingTask(start).equals(RenderingTask(RenderingStartEvent(nullptr, nullptr, nullptr, Item()))));
}

} // namespace
