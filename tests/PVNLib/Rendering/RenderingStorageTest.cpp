#include "PVNLib/Rendering/RenderingStorage.h"
#include "PVNLib/Rendering/RenderingWorkerEvents.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace PVNLib;

namespace
{

using Item = RenderingStorage::QueueItem;

// A storage without blocks that records the calls of the base.
class QueueStorage : public RenderingStorage
{
public:
    QueueStorage(int32_t kind, bool prepare_every_item = false) : RenderingStorage(kind, prepare_every_item) {}
    ~QueueStorage() override { prepare_destruction(); }

    RenderTarget get_render_target(const QueueItem& item) const override { return RenderTarget(); }
    RenderTarget get_mutable_render_target(const QueueItem& item) override { return RenderTarget(); }
    void item_starting(const QueueItem& item) override {}
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override
    {
        ++cleanups;
        if (fail_cleanup)
            throw Zelk::StateError(L"cleanup failed");
    }
    void do_rebuild_queue(int32_t mode, uint64_t value) override
    {
        rebuilds.push_back(value);
        set_queue(rebuilt);
    }
    void rebuild_queue() override
    {
        RenderingStorage::rebuild_queue();
        ++queue_rebuilds;
    }

    std::vector<Item> rebuilt;
    std::vector<uint64_t> rebuilds;
    int queue_rebuilds = 0;
    int cleanups = 0;
    bool fail_cleanup = false;
};

struct StorageHolder
{
    explicit StorageHolder(int32_t kind, bool prepare_every_item = false)
        : storage(new QueueStorage(kind, prepare_every_item))
    {
    }
    ~StorageHolder()
    {
        storage->fail_cleanup = false;
        storage->release();
    }
    QueueStorage* operator->() const { return storage.get(); }
    QueueStorage& operator*() const { return *storage; }
    std::unique_ptr<QueueStorage> storage;
};

Item block(int32_t x, int32_t y = 0, int32_t pass = 0)
{
    Item item;
    item.origin_x = x;
    item.origin_y = y;
    item.pass = pass;
    return item;
}

std::vector<int32_t> queue_origins(const RenderingStorage& storage)
{
    std::vector<int32_t> origins;
    for (const Item& item : storage.get_queue())
        origins.push_back(item.origin_x);
    return origins;
}

template <class Error, class Call>
void expect_message(Call&& call, const std::wstring& message)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception";
    }
    catch (const Error& error)
    {
        EXPECT_EQ(error.get_message(), message);
    }
}

template <class Error, class Call>
void expect_message_start(Call&& call, const std::wstring& start)
{
    try
    {
        call();
        ADD_FAILURE() << "no exception";
    }
    catch (const Error& error)
    {
        EXPECT_EQ(error.get_message().substr(0, start.size()), start);
    }
}

TEST(RenderingStorageTest, ReturnQueueItemPositions)
{
    struct Case
    {
        uint32_t position;
        std::vector<int32_t> expected;
    };
    for (const Case& test :
         {Case{0, {1, 2, 3, 0}}, Case{1, {1, 0, 2, 3}}, Case{3, {1, 2, 3, 0}}, Case{10, {1, 2, 3, 0}}})
    {
        StorageHolder storage(0);
        storage->set_queue({block(0), block(1), block(2), block(3)});
        const Item* item = storage->get_next_item(RestartMode::none, 0);
        ASSERT_NE(item, nullptr);
        storage->return_queue_item(Item(*item), test.position);
        EXPECT_EQ(queue_origins(*storage), test.expected) << "position " << test.position;
        EXPECT_TRUE(storage->get_in_progress().empty());
    }
}

TEST(RenderingStorageTest, OrderCheckHoldsBackIdenticalItems)
{
    StorageHolder storage(0);
    // b and a2 differ from a only by the pass: identical for the conflict test.
    storage->set_queue({block(0, 0, 2), block(1, 0, 2), block(0, 0, 1)});
    const Item a = *storage->get_next_item(RestartMode::none, 0);
    EXPECT_EQ(a.origin_x, 0);
    storage->queue_order_check_begin();
    const Item* b = storage->get_next_item(RestartMode::none, 0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->origin_x, 1);
    EXPECT_EQ(storage->get_next_item(RestartMode::none, 0), nullptr);
    ASSERT_EQ(storage->get_queue().size(), 1u);
    EXPECT_TRUE(storage->get_queue().front().order_check_mark);
    storage->queue_order_check_end();
    EXPECT_FALSE(storage->get_queue().front().order_check_mark);
    const Item* a2 = storage->get_next_item(RestartMode::none, 0);
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->pass, 1);
    EXPECT_EQ(storage->get_in_progress().size(), 3u);

    expect_message<Zelk::StateError>([&] { storage->queue_order_check_end(); },
                                     Zelk::Strings::format(L"queue_order_check_begin() wasn't called before "
                                                           L"queue_order_check_end() call in the rendering storage %p",
                                                           static_cast<void*>(storage.storage.get())));
    storage->queue_order_check_begin();
    expect_message<Zelk::StateError>(
        [&] { storage->queue_order_check_begin(); },
        Zelk::Strings::format(L"Previous queue order checking hasn't been finished for the rendering storage %p",
                              static_cast<void*>(storage.storage.get())));
}

TEST(RenderingStorageTest, ManyFiltersStorageParksTheQueueInRequests)
{
    StorageHolder storage(1);
    EXPECT_TRUE(storage->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 1));
    storage->clear_queue();
    EXPECT_FALSE(storage->is_queue_empty()); // the request still waits
    EXPECT_TRUE(storage->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 2));
    EXPECT_TRUE(storage->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 3));
    storage->clear_queue();
    std::vector<uint64_t> tags;
    for (const Item& item : storage->get_requests())
        tags.push_back(item.tag);
    EXPECT_EQ(tags, (std::vector<uint64_t>{1, 2, 3}));
    EXPECT_TRUE(storage->get_queue().empty());

    const Item* next = storage->get_next_item(RestartMode::none, 0);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->tag, 1u);
    EXPECT_TRUE(next->prepare_components);
    EXPECT_EQ(storage->queue_rebuilds, 1);
    EXPECT_TRUE(storage->get_requests().empty());
    EXPECT_EQ(storage->get_queue().size(), 2u);
    uint64_t flags_value = 7;
    EXPECT_EQ(storage->get_rendering_flags(flags_value), 0u);
    EXPECT_EQ(flags_value, 7u);
    expect_message<Zelk::StateError>(
        [&] { storage->clear_queue(); },
        Zelk::Strings::format(
            L"Cannot clear the rendering queue while the rendering is still in progress (rendering storage %p('%ls')).",
            static_cast<void*>(storage.storage.get()), Zelk::describe_object(storage.storage.get()).c_str()));
}

TEST(RenderingStorageTest, AddAndRemoveItems)
{
    StorageHolder storage(1);
    FilterInfo* filter = reinterpret_cast<FilterInfo*>(uintptr_t(0x1000));
    EXPECT_TRUE(storage->add_queue_item(1, 2, filter, nullptr, 0, nullptr, 5));
    EXPECT_FALSE(storage->add_queue_item(1, 2, filter, nullptr, 0, nullptr, 5)); // already queued
    EXPECT_EQ(storage->get_queue().size(), 1u);

    const Item item = *storage->get_next_item(RestartMode::none, 0);
    EXPECT_FALSE(storage->add_queue_item(1, 2, filter, nullptr, 0, nullptr, 5)); // in progress
    storage->complete_queue_item(item);
    EXPECT_TRUE(storage->is_completed(item));
    // An equal completed item renders again.
    EXPECT_TRUE(storage->add_queue_item(1, 2, filter, nullptr, 0, nullptr, 5));
    EXPECT_FALSE(storage->is_completed(item));
    storage->remove_queue_item(item);
    EXPECT_TRUE(storage->get_queue().empty());
    expect_message<Zelk::StateError>(
        [&] { storage->remove_queue_item(item); },
        Zelk::Strings::format(L"Specified queue item could not be found in rendering storage %p(%ls)",
                              static_cast<void*>(storage.storage.get()),
                              Zelk::describe_object(storage.storage.get()).c_str()));

    StorageHolder single(0);
    expect_message<Zelk::StateError>([&] { single->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 0); },
                                     L"Invalid rendering storage kind.");
}

TEST(RenderingStorageTest, ProgressCountsCompletedAgainstAllItems)
{
    StorageHolder storage(0);
    EXPECT_EQ(storage->get_progress(), (std::pair<double, uint64_t>{0.0, 0}));
    std::vector<Item> items;
    for (int32_t x = 0; x < 8; ++x)
        items.push_back(block(x));
    storage->set_queue(items);
    for (int i = 0; i < 3; ++i)
        storage->complete_queue_item(Item(*storage->get_next_item(RestartMode::none, 0)));
    storage->get_next_item(RestartMode::none, 0);
    EXPECT_EQ(storage->get_progress(), (std::pair<double, uint64_t>{0.375, 3}));
    // Operations that would change targets under a running item are refused.
    const std::wstring in_progress = Zelk::Strings::format(
        L"The operation could not be performed while the rendering is still in progress (rendering storage %p('%ls')).",
        static_cast<void*>(storage.storage.get()), Zelk::describe_object(storage.storage.get()).c_str());
    expect_message<Zelk::StateError>([&] { storage->rebuild_queue(); }, in_progress);
    expect_message<Zelk::StateError>([&] { storage->clear_completed(); }, in_progress);
    expect_message<Zelk::StateError>([&] { storage->remove_queue_item(block(0)); }, in_progress);
    expect_message<Zelk::StateError>([&] { storage->get_next_item(RestartMode::restart, 0); }, in_progress);
}

TEST(RenderingStorageTest, RestartRebuildsAndMarksComponentPreparation)
{
    for (bool every : {false, true})
    {
        StorageHolder storage(0, every);
        storage->rebuilt = {block(0), block(1), block(2)};
        const Item* first = storage->get_next_item(PVNLib::RestartMode::restart, 42);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(storage->rebuilds, (std::vector<uint64_t>{42}));
        EXPECT_TRUE(first->prepare_components);
        for (const Item& item : storage->get_queue())
            EXPECT_EQ(item.prepare_components, every);
        // Mode 1 only asks for a rebuild of the subclass's queue, which is refused while an item renders.
        EXPECT_THROW(storage->get_next_item(PVNLib::RestartMode::resume, 0), Zelk::StateError);
        storage->complete_queue_item(Item(*first));
        storage->get_next_item(PVNLib::RestartMode::resume, 0);
        EXPECT_EQ(storage->queue_rebuilds, 1);
        storage->get_next_item(RestartMode::none, 0);
        expect_message<Zelk::StateError>(
            [&] { storage->get_next_item(RestartMode::none, 0); },
            Zelk::Strings::format(L"Empty rendering queue %ls.", Zelk::describe_object(storage.storage.get()).c_str()));
    }
}

TEST(RenderingStorageTest, WaitingForInputImages)
{
    StorageHolder storage(1);
    storage->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 1);
    storage->add_queue_item(0, 0, nullptr, nullptr, 0, nullptr, 2);
    const Item item = *storage->get_next_item(RestartMode::none, 0);
    const auto parked = storage->wait_for_input_images(item);
    EXPECT_TRUE(parked.second);
    EXPECT_EQ(parked.first->tag, 1u);
    EXPECT_TRUE(storage->get_in_progress().empty());
    storage->input_images_ready(item);
    ASSERT_EQ(storage->get_queue().size(), 2u);
    EXPECT_EQ(storage->get_queue().back().tag, 1u);
    EXPECT_TRUE(storage->get_queue().back().images_requested);

    const std::wstring name = Zelk::describe_object(storage.storage.get());
    expect_message<Zelk::StateError>(
        [&] { storage->input_images_ready(item); },
        Zelk::Strings::format(L"Missing item in waiting-for-input-images queue (rendering storage %ls).",
                              name.c_str()));
    // One item at a time: the next is handed out once the first has completed.
    storage->complete_queue_item(Item(*storage->get_next_item(RestartMode::none, 0)));
    const Item again = *storage->get_next_item(RestartMode::none, 0);
    EXPECT_TRUE(again.images_requested);
    expect_message<Zelk::ArgumentError>(
        [&] { storage->wait_for_input_images(again); },
        Zelk::Strings::format(L"Queue item has already been checked for missing images (rendering storage %ls).",
                              name.c_str()));
    const std::wstring missing =
        Zelk::Strings::format(L"Missing queue item in in-progress queue (rendering storage %ls).", name.c_str());
    expect_message<Zelk::StateError>([&] { storage->complete_queue_item(block(9)); }, missing);
    expect_message<Zelk::StateError>([&] { storage->return_queue_item(block(9), 0); }, missing);
    expect_message<Zelk::StateError>([&] { storage->wait_for_input_images(block(9)); }, missing);
}

TEST(RenderingStorageTest, SetQueueChecksEveryItemFirst)
{
    FilterInfo* filter = reinterpret_cast<FilterInfo*>(uintptr_t(0x1000));
    RenderableComponent* source = reinterpret_cast<RenderableComponent*>(uintptr_t(0x2000));
    StorageHolder single(0);
    single->set_queue({block(7)});
    Item named = block(1);
    named.filter = filter;
    expect_message<Zelk::ArgumentError>(
        [&] {
            single->set_queue({block(0), named});
        },
        L"Preview rendering storage must render single filter.");
    EXPECT_EQ(queue_origins(*single), (std::vector<int32_t>{7}));

    StorageHolder many(1);
    many->set_queue({named});
    named.source = source;
    expect_message<Zelk::ArgumentError>(
        [&] {
            many->set_queue({block(0), named});
        },
        L"Root component must be zero because of filter will be reloaded before rendering.");
    EXPECT_EQ(queue_origins(*many), (std::vector<int32_t>{1}));
}

TEST(RenderingStorageTest, DamagedQueuesAreReportedByChecks)
{
    StorageHolder storage(0);
    storage->set_queue({block(0), block(0)});
    const Item first = *storage->get_next_item(RestartMode::none, 0);
    expect_message_start<Zelk::Helpers::CheckFailed>([&] { storage->get_next_item(RestartMode::none, 0); },
                                                     L"Check failed (result.second): damaged in-progress queue - "
                                                     L"PVN/Source/PVNLib/RenderingManager(");
    storage->complete_queue_item(first);
    storage->get_next_item(RestartMode::none, 0);
    expect_message_start<Zelk::Helpers::CheckFailed>([&] { storage->complete_queue_item(first); },
                                                     L"Check failed (result.second): damaged completed queue - "
                                                     L"PVN/Source/PVNLib/RenderingManager(");
}

TEST(RenderingStorageTest, FlagsReleaseAndUnknownKind)
{
    uint64_t value = 0;
    {
        StorageHolder storage(0);
        EXPECT_EQ(storage->get_rendering_flags(value), 0x101u);
        EXPECT_EQ(storage->get_export_channels(), 1u);
        storage->set_export_channels(6);
        EXPECT_EQ(storage->get_export_channels(), 6u);
    }
    StorageHolder odd(2);
    expect_message<Zelk::RuntimeError>([&] { odd->get_rendering_flags(value); },
                                       L"Unexpected rendering storage kind 2.");
    expect_message<Zelk::RuntimeError>([&] { odd->is_queue_empty(); }, L"Unexpected rendering storage kind 2.");

    // A failing cleanup does not keep the release from completing; its failure comes afterwards.
    auto storage = std::make_unique<QueueStorage>(0);
    storage->fail_cleanup = true;
    expect_message<Zelk::StateError>([&] { storage->release(); }, L"cleanup failed");
    EXPECT_EQ(storage->get_release_count(), 1u);
    EXPECT_EQ(storage->cleanups, 1);
}

TEST(RenderingStorageTest, AbortEventHandsBackOnlyAnItemItAborted)
{
    RenderingAbortEvent nothing_aborted;
    EXPECT_FALSE(nothing_aborted.has_aborted_item());
    expect_message<Zelk::StateError>([&] { nothing_aborted.get_aborted_item(); },
                                     L"Cannot return aborted queue item because of rendering task was not aborted.");

    RenderingAbortEvent aborted;
    aborted.m_item = block(7);
    ASSERT_TRUE(aborted.has_aborted_item());
    EXPECT_EQ(aborted.get_aborted_item().origin_x, 7);
}

} // namespace
