// Restarts, stops and aborts of the rendering manager while its workers render.
#include "RenderingManagerFixture.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace PVNLib;
using namespace RenderingManagerTesting;

namespace
{

TEST(RenderingManagerTest, RestartUpdateAndStopKeepEveryItemAccountedFor)
{
    ManagerFixture fixture(4, 0x101, 96, 96, 16);
    fixture.map->work = 20000;
    fixture.manager->start_rendering();
    // Restart while the first item renders: the restart waits for its result.
    fixture.manager->restart_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.reports >= 6; }));
    fixture.manager->update_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.reports >= 12; }));
    fixture.manager->restart_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.reports >= 16; }));

    fixture.manager->stop_rendering();
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 0);
    EXPECT_TRUE(fixture.storage->get_in_progress().empty());
    EXPECT_TRUE(fixture.manager->is_rendering_complete());
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    // Nothing more arrives after a stop.
    const int reports = fixture.reports;
    fixture.pump([] { return false; }, 0.05);
    EXPECT_EQ(fixture.reports, reports);

    fixture.completed.clear();
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(fixture.storage->get_completed().size(), fixture.storage->size());
    for (const auto& entry : fixture.completed)
        EXPECT_EQ(entry.second, 1);
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    EXPECT_LE(fixture.storage->get_max_active(), 4);
    EXPECT_LE(fixture.max_counter, 4);
    fixture.expect_image();
}

TEST(RenderingManagerTest, RestartWaitsForEveryBusyWorkerBeforeHandingOutAgain)
{
    ManagerFixture fixture(2, 0x100, 64, 64, 16);
    fixture.map->stall_next = true;
    fixture.manager->start_rendering();
    StallRelease stall(*fixture.map);
    ASSERT_TRUE(stall.stalled());

    // New work while both workers are busy: the other worker's result aborts both workers, and the abort waits
    // until the stalled one has left its render, which a thread of the test lets go a little later.
    fixture.manager->update_rendering();
    std::thread releaser([&fixture] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fixture.map->stall_released = true;
    });
    // The 20 s only guard against a hang.
    const bool reported = fixture.pump([&] { return fixture.reports >= 1; }, 20.0);
    const bool released_first = stall.released();
    releaser.join();
    EXPECT_TRUE(reported);
    EXPECT_TRUE(released_first) << "the restart handed work out while a worker was still rendering";

    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(fixture.storage->get_completed().size(), fixture.storage->size());
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    EXPECT_LE(fixture.storage->get_max_active(), 2);
    fixture.expect_image();
}

TEST(RenderingManagerTest, AbortDrainsResultsAndRefusesNestedStops)
{
    ManagerFixture fixture(4, 0x100);
    fixture.map->work = 20000;
    bool stopping = false;
    std::vector<std::wstring> refusals;
    fixture.on_complete_hook = [&](const RenderCompleteEventArgs&) {
        if (!stopping)
            return;
        try
        {
            fixture.manager->stop_rendering();
        }
        catch (const Zelk::StateError& error)
        {
            refusals.push_back(error.get_message());
        }
    };
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.reports >= 2; }));
    ASSERT_GT(fixture.manager->get_rendering_threads_counter(), 0);
    stopping = true;
    fixture.manager->stop_rendering();
    stopping = false;
    // The stop dispatched every result of the items in flight and handed out nothing new.
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 0);
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    EXPECT_TRUE(fixture.storage->get_in_progress().empty());
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.front(),
              Zelk::Strings::format(L"Unable to stop rendering manager %p while its workers are being aborted.",
                                    static_cast<void*>(fixture.manager.get())));
}

TEST(RenderingManagerTest, HandlersCannotReleaseOrRestartTheManager)
{
    ManagerFixture fixture(2, 0x100);
    const void* address = fixture.manager.get();
    std::vector<std::wstring> refusals;
    fixture.on_complete_hook = [&](const RenderCompleteEventArgs&) {
        for (auto call : {std::function<void()>([&] { fixture.manager->release(); }),
                          std::function<void()>([&] { fixture.manager->restart_rendering(); }),
                          std::function<void()>([&] { fixture.manager->start_rendering(); })})
            try
            {
                call();
            }
            catch (const Zelk::StateError& error)
            {
                refusals.push_back(error.get_message());
            }
    };
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    ASSERT_EQ(refusals.size(), 3 * fixture.storage->size());
    EXPECT_EQ(refusals[0], Zelk::Strings::format(
                               L"Unable to release rendering manager %p from inside its own event handler.", address));
    EXPECT_EQ(refusals[1], Zelk::Strings::format(
                               L"Unable to restart rendering manager %p from inside its own event handler.", address));
    EXPECT_EQ(refusals[2], refusals[1]);
    EXPECT_EQ(fixture.storage->get_completed().size(), fixture.storage->size());
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
}

TEST(RenderingManagerTest, BusyManagerRefusesReleaseStorageChangesAndOddResults)
{
    ManagerFixture fixture(2, 0x0);
    const void* address = fixture.manager.get();
    fixture.map->hold = true;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.map->held.load(); }));
    ASSERT_EQ(fixture.manager->get_rendering_threads_counter(), 1);

    expect_message<Zelk::StateError>([&] { fixture.manager->release(); },
                                     Zelk::Strings::format(L"Unable to release rendering manager %p because of "
                                                           L"rendering is still in progress (rendering threads "
                                                           L"counter = %d).",
                                                           address, 1));
    expect_message<Zelk::StateError>(
        [&] { fixture.manager->set_rendering_storage(nullptr); },
        Zelk::Strings::format(L"Unable to set rendering storage while rendering is in progress (rendering manager %p).",
                              address));
    expect_message<Zelk::StateError>(
        [&] { fixture.manager->set_data_exchange(nullptr); },
        Zelk::Strings::format(L"Unable to set data exchange while rendering is in progress (rendering manager %p).",
                              address));

    // A result code outside 0 to 2 is refused before the counter changes.
    const Item running = *fixture.storage->get_in_progress().begin();
    fixture.manager->get_environment().post_event(
        RenderingCompleteEvent(&fixture.manager->get_worker(0),
                               RenderingStartEvent(&fixture.manager->get_environment(), fixture.manager.get(),
                                                   &fixture.manager->get_renderer(), running),
                               static_cast<RenderResult>(7)));
    expect_message<Zelk::StateError>(
        [&] { fixture.manager->get_environment().process_slave_pass(&fixture.master); },
        Zelk::Strings::format(L"Unexpected rendering result 7 for queue item with origin (%i;%i) in rendering "
                              L"manager %p.",
                              running.origin_x, running.origin_y, address));
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 1);

    fixture.map->hold = false;
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_LE(fixture.storage->get_max_active(), 1);
    fixture.expect_image();
}

// An item in flight that the storage no longer holds anywhere: the manager and its storage disagree.
TEST(RenderingManagerTest, AnItemInFlightThatTheStorageLostIsOutOfSynchronization)
{
    ManagerFixture fixture(1, 0x0);
    RenderingStorage& storage = *fixture.storage;
    fixture.map->hold = true;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump([&] { return fixture.map->held.load(); }));
    const Item running = *storage.get_in_progress().begin();
    const std::vector<Item> queued(storage.get_queue().begin(), storage.get_queue().end());
    storage.complete_queue_item(running);
    storage.clear_queue();
    expect_message<Zelk::StateError>(
        [&] { fixture.manager->is_rendering_complete(); },
        Zelk::Strings::format(L"Rendering manager %p is out of synchronization with rendering storage %p('%ls').",
                              static_cast<void*>(fixture.manager.get()), static_cast<void*>(&storage),
                              Zelk::describe_object(&storage).c_str()));

    // The storage takes the item back, and the render ends as usual.
    storage.clear_completed();
    std::vector<Item> items{running};
    items.insert(items.end(), queued.begin(), queued.end());
    storage.set_queue(items);
    ASSERT_NE(storage.get_next_item(RestartMode::none, 0), nullptr);
    fixture.map->hold = false;
    ASSERT_TRUE(fixture.pump_until_complete());
    EXPECT_EQ(storage.get_completed().size(), fixture.storage->size());
}

// Items one at a time, each added as it comes (the thumbnails' way), and a worker that stands still: the stop
// aborts it and returns only once it has left its render, which a thread of the test lets go a little later;
// the stopped item and the one behind it wait among the requests, and the next start renders each once.
TEST(RenderingManagerTest, StopWaitsForTheRenderingWorkerAndKeepsItsItemForTheNextStart)
{
    ManagerFixture fixture(2, 0x0);
    RenderingManager& manager = *fixture.manager;
    GridStorage storage(64, 16, 16, 0x0, fixture.map, 1);
    manager.set_rendering_storage(&storage);
    for (int32_t x : {0, 16})
        ASSERT_TRUE(storage.add_queue_item(x, 0, nullptr, fixture.map, 0, nullptr, 0));
    fixture.map->stall_next = true;
    manager.update_rendering();
    StallRelease stall(*fixture.map);
    ASSERT_TRUE(stall.stalled());

    std::thread releaser([&fixture] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        fixture.map->stall_released = true;
    });
    manager.stop_rendering();
    const bool released_first = stall.released();
    releaser.join();
    EXPECT_TRUE(released_first) << "the stop returned while the worker was still rendering";
    EXPECT_EQ(manager.get_rendering_threads_counter(), 0);
    EXPECT_TRUE(storage.get_in_progress().empty());
    std::vector<int32_t> waiting;
    for (const Item& request : storage.get_requests())
        waiting.push_back(request.origin_x);
    std::sort(waiting.begin(), waiting.end());
    EXPECT_EQ(waiting, (std::vector<int32_t>{0, 16}));
    // Nothing more arrives after the stop.
    const int reports = fixture.reports;
    fixture.pump([] { return false; }, 0.02);
    EXPECT_EQ(fixture.reports, reports);

    manager.update_rendering();
    ASSERT_TRUE(fixture.pump([&] { return storage.get_completed().size() == 2 && manager.is_rendering_complete(); }));
    EXPECT_EQ(storage.starts, (std::map<Origin, int>{{{0, 0}, 2}, {{16, 0}, 1}}));
    EXPECT_EQ(fixture.completed, (std::map<Origin, int>{{{0, 0}, 1}, {{16, 0}, 1}}));
    EXPECT_TRUE(storage.block(0, 0).is_complete());
    manager.set_rendering_storage(fixture.storage.get());
    storage.release();
}

} // namespace
