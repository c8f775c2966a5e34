#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PVNLib;

namespace
{

using Item = RenderingStorage::QueueItem;
using Origin = std::pair<int32_t, int32_t>;

int32_t read_metadata(const MetadataStack* states, uint64_t key)
{
    if (states != nullptr)
        for (const MetadataEntry& entry : states->entries)
        {
            if (entry.key == 0)
                break;
            if (entry.key == key)
            {
                int32_t value = 0;
                std::memcpy(&value, entry.value, sizeof(value));
                return value;
            }
        }
    return -1;
}

// A map whose colour encodes the pixel it samples. It can burn time per sample and hold every render until
// released (or aborted).
class ProbeMap : public Map
{
public:
    ProbeMap(ComponentManager* manager, const ComponentCreateParams& params)
        : Map(manager, params, get_class_interface_description())
    {
    }
    ~ProbeMap() override { prepare_destruction(); }

    const ClassInfo& get_class_info() const override { return get_class_info_static(); }
    static const ClassInfo& get_class_info_static()
    {
        static const ClassInfo info(L"RenderingManagerProbeMap", L"Rendering Manager Probe Map", L"Test",
                                    PLACEMENT_MAPS, true, CLASS_TYPE_MAP);
        return info;
    }
    static ComponentInterfaceDescription get_class_interface_description() { return {}; }
    static void create_component_schema(Serialization::Schema& item) { FilterComponent::create_component_schema(item); }
    static void create_defaults_schema(Serialization::Schema&) {}

    void initialize(Renderer& renderer, const SampleFlowValues& flow_values) override
    {
        Map::initialize(renderer, flow_values);
        channels.store(renderer.get_channels());
        initializations.fetch_add(1);
        initialized.store(true, std::memory_order_release);
    }

    void compute_sample(SampleRecord& record, SamplingContext&, const MetadataStack* states, uint64_t) override
    {
        const int32_t x = read_metadata(states, PIXEL_COLUMN_METADATA_KEY);
        const int32_t y = read_metadata(states, PIXEL_ROW_METADATA_KEY);
        samples.fetch_add(1, std::memory_order_relaxed);
        if (!initialized.load(std::memory_order_acquire))
            unprepared_samples.fetch_add(1, std::memory_order_relaxed);
        if (hold.load(std::memory_order_acquire))
        {
            held.store(true, std::memory_order_release);
            Zelk::Threading::ExecutionContext& context = get_renderer().get_execution_context();
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (hold.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
            {
                context.check_aborted();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        // The first sample after stall_next is set stands still without looking at aborts, like a worker that
        // gets no processor, until the test lets it go.
        if (stall_next.exchange(false))
        {
            stalled.store(true, std::memory_order_release);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!stall_released.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        double value = 0.0;
        for (uint32_t step = work.load(std::memory_order_relaxed); step > 0; --step)
            value = value * 0.5 + static_cast<double>(step & 7) * 0.125;
        record.red = x / 1024.0;
        record.green = y / 1024.0;
        record.blue = value * 0.0;
        record.alpha = 1.0;
        record.checksum = 1;
    }

    std::atomic<uint64_t> samples{0};
    std::atomic<uint64_t> unprepared_samples{0};
    std::atomic<bool> initialized{false};
    std::atomic<int> initializations{0};
    // The export channels of the last render.
    std::atomic<uint64_t> channels{0};
    std::atomic<uint32_t> work{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    std::atomic<bool> stall_next{false};
    std::atomic<bool> stalled{false};
    std::atomic<bool> stall_released{false};
};

const bool probe_registered = ComponentRegistrar<ProbeMap>::register_class();

// A tiled image of standalone blocks, one item per block, all rendered in the final pass.
class GridStorage : public RenderingStorage
{
public:
    GridStorage(int32_t width, int32_t height, int32_t cell, uint32_t flags, RenderableComponent* source,
                int32_t kind = 0, bool prepare_every_item = false)
        : RenderingStorage(kind, prepare_every_item), m_flags(flags), m_source(source)
    {
        for (int32_t y = 0; y < height; y += cell)
            for (int32_t x = 0; x < width; x += cell)
                m_blocks[{x, y}] = std::make_unique<RenderingBlock>(
                    RenderingBlock::Rectangle{x, y, std::min(x + cell, width), std::min(y + cell, height)}, false,
                    false);
    }
    ~GridStorage() override { prepare_destruction(); }

    uint32_t get_rendering_flags(uint64_t& value) const override { return m_flags; }
    RenderTarget get_render_target(const QueueItem& item) const override
    {
        RenderTarget target;
        target.add(1, m_blocks.at({item.origin_x, item.origin_y}).get());
        return target;
    }
    // Renders of the blocks from a given column on fail, with a plain or a workflow error.
    RenderTarget get_mutable_render_target(const QueueItem& item) override
    {
        // The item that prepares the components starts its render only once another item samples.
        if (delay_preparing_item.load() && item.prepare_components)
        {
            auto* probe = dynamic_cast<ProbeMap*>(m_source);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (probe != nullptr && probe->samples.load() == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        const int32_t fail_from = fail_column.load();
        if (fail_from >= 0 && item.origin_x >= fail_from)
        {
            if (workflow_failure.load())
                throw RenderWorkflowException(L"Probe workflow failure.", L"probe");
            throw Zelk::RuntimeError(L"Probe failure.");
        }
        t_rendering = true;
        const int32_t now = m_active.fetch_add(1) + 1;
        int32_t seen = m_max_active.load();
        while (now > seen && !m_max_active.compare_exchange_weak(seen, now))
        {
        }
        return get_render_target(item);
    }
    void item_starting(const QueueItem& item) override
    {
        // The item is in progress already; another in-progress item of its block writes the same cells.
        for (const QueueItem& running : get_in_progress())
            if (&running != &item && !(running == item) && running.is_identical(item))
                ++overlapping_starts;
        ++starts[{item.origin_x, item.origin_y}];
        m_blocks.at({item.origin_x, item.origin_y})->reset();
    }
    int32_t get_start_pass() const override { return 0; }
    int32_t get_end_pass() const override { return 0; }
    void cleanup() override
    {
        cleanups.fetch_add(1);
        if (t_rendering)
        {
            t_rendering = false;
            m_active.fetch_sub(1);
        }
    }
    void do_rebuild_queue(int32_t mode, uint64_t value) override
    {
        clear_completed();
        std::vector<QueueItem> items;
        for (const auto& entry : m_blocks)
            for (int32_t pass = 0; pass < passes_per_block; ++pass)
            {
                QueueItem item;
                item.origin_x = entry.first.first;
                item.origin_y = entry.first.second;
                item.source = m_source;
                item.preset = preset;
                // The grid renders in one pass: the others end at once, but still start on a worker.
                item.pass = pass;
                item.ignore_invalid_pass = pass > 0;
                items.push_back(item);
            }
        set_queue(items);
    }
    bool is_result_exception(const Zelk::Exception& exception) const override
    {
        return accept_workflow && dynamic_cast<const RenderWorkflowException*>(&exception) != nullptr;
    }
    void item_ended_with_payload(const QueueItem& item, const Zelk::Exception* payload) override
    {
        ++payloads;
        remove_queue_item(item);
    }

    const RenderingBlock& block(int32_t x, int32_t y) const { return *m_blocks.at({x, y}); }
    std::size_t size() const { return m_blocks.size(); }
    int32_t get_max_active() const { return m_max_active.load(); }

    std::map<Origin, int> starts;
    int overlapping_starts = 0;
    // Items queued per block (passes of one block are distinct items with one output place).
    int32_t passes_per_block = 1;
    std::atomic<int> cleanups{0};
    std::atomic<int32_t> fail_column{-1};
    std::atomic<bool> workflow_failure{false};
    std::atomic<bool> delay_preparing_item{false};
    bool accept_workflow = false;
    int payloads = 0;
    Preset* preset = nullptr;

private:
    static thread_local bool t_rendering;
    uint32_t m_flags;
    RenderableComponent* m_source;
    std::map<Origin, std::unique_ptr<RenderingBlock>> m_blocks;
    std::atomic<int32_t> m_active{0};
    std::atomic<int32_t> m_max_active{0};
};

thread_local bool GridStorage::t_rendering = false;

// A manager that notes on which thread each item's preset is applied (presets themselves live in the filter
// library, which these tests do without).
class PresetRecordingManager : public RenderingManager
{
public:
    using RenderingManager::RenderingManager;
    ~PresetRecordingManager() override { prepare_destruction(); }

    void apply_preset(Preset* preset) override
    {
        preset_threads.push_back(std::this_thread::get_id());
        in_flight_at_apply.push_back(get_rendering_threads_counter());
    }

    std::vector<std::thread::id> preset_threads;
    std::vector<int32_t> in_flight_at_apply;
};

// A manager on this thread's environment with a probe map in a blank filter and a grid storage.
class ManagerFixture
{
public:
    ManagerFixture(uint32_t threads, uint32_t flags, int32_t width = 64, int32_t height = 64, int32_t cell = 16)
    {
        EXPECT_TRUE(probe_registered);
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        curve_presets.add_unique_item(L"Index");
        manager = std::make_unique<PresetRecordingManager>(
            &master, nullptr, nullptr, static_cast<DataExchange*>(nullptr), nullptr, &curve_presets, threads, false,
            true);
        manager->create_blank_filter();
        RenderingSettings settings = manager->get_settings(false);
        settings.output_width = width;
        settings.output_height = height;
        settings.size = width;
        manager->set_settings(settings);
        map = dynamic_cast<ProbeMap*>(
            manager->get_component_manager().create_component(L"RenderingManagerProbeMap", L"probe"));
        storage = std::make_unique<GridStorage>(width, height, cell, flags, map);
        manager->set_rendering_storage(storage.get());
        manager->m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ManagerFixture::on_complete));
        manager->m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &ManagerFixture::on_exception));
    }

    ~ManagerFixture()
    {
        if (map != nullptr)
            map->hold = false;
        if (manager->get_rendering_threads_counter() != 0)
            manager->stop_rendering();
        manager->release();
        manager.reset();
        storage->release();
        ComponentDefaults::remove_instance();
    }

    // Dispatches the manager's results on this thread until the condition holds; false after the time limit.
    bool pump(const std::function<bool()>& done, double seconds = 30.0)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!manager->get_environment().process_slave_pass(&master))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool pump_until_complete(double seconds = 30.0)
    {
        return pump([this] { return manager->is_rendering_complete(); }, seconds);
    }

    void on_complete(RenderCompleteEventArgs& arguments)
    {
        ++reports;
        // The items still in flight besides the reporting one.
        max_counter = std::max(max_counter, manager->get_rendering_threads_counter());
        if (arguments.result == 0)
            ++completed[{arguments.item.origin_x, arguments.item.origin_y}];
        if (on_complete_hook)
            on_complete_hook(arguments);
    }
    void on_exception(RenderExceptionEventArgs& arguments)
    {
        ++reports;
        exceptions.push_back(arguments.exception.get_message());
    }

    int total_starts() const
    {
        int total = 0;
        for (const auto& entry : storage->starts)
            total += entry.second;
        return total;
    }

    // Every pixel of every block holds the colour of its own global pixel.
    void expect_image() const
    {
        for (const auto& entry : storage->starts)
        {
            const RenderingBlock& block = storage->block(entry.first.first, entry.first.second);
            ASSERT_TRUE(block.is_complete());
            const auto& rectangle = block.get_rectangle();
            for (int32_t y = 0; y < block.get_height(); ++y)
            {
                const auto* row = reinterpret_cast<const float*>(block.get_low_precision_bitmap().get_row_data(y));
                for (int32_t x = 0; x < block.get_width(); ++x)
                {
                    ASSERT_FLOAT_EQ(row[4 * x], (rectangle.x0 + x) / 1024.0f);
                    ASSERT_FLOAT_EQ(row[4 * x + 1], (rectangle.y0 + y) / 1024.0f);
                }
            }
        }
    }

    Zelk::OS::Environment master;
    Serialization::DataItem curve_presets{L"CurvePresets"};
    std::unique_ptr<PresetRecordingManager> manager;
    ProbeMap* map = nullptr;
    std::unique_ptr<GridStorage> storage;
    std::map<Origin, int> completed;
    std::vector<std::wstring> exceptions;
    int reports = 0;
    int32_t max_counter = 0;
    std::function<void(RenderCompleteEventArgs&)> on_complete_hook;
};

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
                threads == 1 ? Zelk::Strings::format("RenderingMgr %p", static_cast<void*>(fixture.manager.get()))
                             : Zelk::Strings::format("RenderingMgr %p %u", static_cast<void*>(fixture.manager.get()),
                                                     index);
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
    for (const Case& test : {Case{1, 0x100}, Case{2, 0x100}, Case{4, 0x100}, Case{4, 0x101}, Case{3, 0x0},
                             Case{8, 0x101}})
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

TEST(RenderingManagerTest, RestartDoesNotWaitForAWorkerThatGetsNoProcessor)
{
    ManagerFixture fixture(2, 0x100, 64, 64, 16);
    fixture.map->stall_next = true;
    fixture.manager->start_rendering();
    const auto stall_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fixture.map->stalled.load() && std::chrono::steady_clock::now() < stall_deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    ASSERT_TRUE(fixture.map->stalled.load());
    // Lets the stalled worker go after a while, so that a manager that waits for it ends the test.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!fixture.map->stall_released.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        fixture.map->stall_released = true;
    });

    // New work while both workers are busy: the other worker's result restarts the render.
    fixture.manager->update_rendering();
    const auto begin = std::chrono::steady_clock::now();
    const bool reported = fixture.pump([&] { return fixture.reports >= 1; }, 5.0);
    const bool waited = fixture.map->stall_released.load();
    const auto elapsed = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(waited) << "the restart waited for the stalled worker";
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    // Nothing new is handed out until the stalled item has reported.
    fixture.pump([] { return false; }, 0.02);
    EXPECT_EQ(fixture.manager->get_rendering_threads_counter(), 1);

    fixture.map->stall_released = true;
    watchdog.join();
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
    fixture.on_complete_hook = [&](RenderCompleteEventArgs&) {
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
    fixture.on_complete_hook = [&](RenderCompleteEventArgs&) {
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
    fixture.manager->get_environment().post_event(RenderingCompleteEvent(
        &fixture.manager->get_worker(0),
        RenderingStartEvent(&fixture.manager->get_environment(), fixture.manager.get(),
                            &fixture.manager->get_renderer(), running),
        7));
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

TEST(RenderingManagerTest, FailedItemsGoBackAndAreDumpedToTheLog)
{
    ManagerFixture fixture(2, 0x100, 64, 16, 16);
    fixture.storage->fail_column = 48;
    testing::internal::CaptureStderr();
    fixture.manager->start_rendering();
    const bool settled = fixture.pump([&] {
        return fixture.manager->get_rendering_threads_counter() == 0 && fixture.storage->get_completed().size() == 3;
    });
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(settled);
    ASSERT_FALSE(fixture.exceptions.empty());
    EXPECT_EQ(fixture.exceptions.front(), L"Probe failure.");
    // The failed item waits in the queue; the worker that failed got nothing more.
    ASSERT_EQ(fixture.storage->get_queue().size(), 1u);
    EXPECT_EQ(fixture.storage->get_queue().front().origin_x, 48);
    EXPECT_FALSE(fixture.manager->is_rendering_complete());
    EXPECT_EQ(fixture.total_starts(), fixture.reports);
    EXPECT_NE(log.find("[PVNLib::RenderingManager] Failed rendering block dump:\nBlock origin: 48;0\n"),
              std::string::npos);
    EXPECT_NE(log.find("Progressive pass: 0\n\n"), std::string::npos);
}

TEST(RenderingManagerTest, AcceptedWorkflowFailuresBecomeResultsWithoutDump)
{
    ManagerFixture fixture(1, 0x0, 64, 16, 16);
    fixture.storage->fail_column = 32;
    fixture.storage->workflow_failure = true;
    fixture.storage->accept_workflow = true;
    testing::internal::CaptureStderr();
    fixture.manager->start_rendering();
    const bool complete = fixture.pump_until_complete();
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(complete);
    // The two failing blocks ended with their exception as payload and were dropped by the storage.
    EXPECT_EQ(fixture.storage->payloads, 2);
    EXPECT_EQ(fixture.storage->get_completed().size(), 2u);
    EXPECT_EQ(fixture.exceptions.size(), 2u);
    EXPECT_EQ(log.find("Failed rendering block dump"), std::string::npos);
}

TEST(RenderingManagerTest, MissingImagesWithoutALoaderFailTheItem)
{
    ManagerFixture fixture(1, 0x0);
    RenderingStorage& storage = *fixture.storage;
    storage.get_next_item(2, 0);
    const Item item = *storage.get_in_progress().begin();
    fixture.manager->get_environment().post_event(MissingInputImagesEvent(
        &fixture.manager->get_worker(0),
        RenderingStartEvent(&fixture.manager->get_environment(), fixture.manager.get(),
                            &fixture.manager->get_renderer(), item),
        {L"image"}));
    fixture.manager->get_environment().process_slave_pass(&fixture.master);
    ASSERT_EQ(fixture.exceptions.size(), 1u);
    EXPECT_EQ(fixture.exceptions[0],
              Zelk::Strings::format(L"Missing input images of queue item with origin (%i;%i) cannot be loaded "
                                    L"without an image loader (rendering manager %p).",
                                    item.origin_x, item.origin_y, static_cast<void*>(fixture.manager.get())));
    EXPECT_TRUE(storage.get_in_progress().empty());
    EXPECT_TRUE(storage.get_waiting_for_images().empty());
    EXPECT_EQ(storage.get_queue().size(), fixture.storage->size());
    storage.clear_queue();
}

TEST(RenderingManagerTest, PresetImageEventsOfTheCurrentGenerationReachTheSubscribers)
{
    ManagerFixture fixture(1, 0x0);
    RenderingManager& manager = *fixture.manager;
    std::vector<std::wstring> seen;
    struct Subscriber
    {
        std::vector<std::wstring>* seen;
        void process(PresetImagesLoadingProcessEventArgs& arguments)
        {
            seen->push_back(Zelk::Strings::format(L"process %ls %ls %d/%d", arguments.image_id.c_str(),
                                                  arguments.image_file.c_str(), arguments.done, arguments.total));
        }
        void error(PresetImagesLoadingErrorEventArgs& arguments) { seen->push_back(L"error " + arguments.image_id); }
        void limitation(PresetImagesLoadingLimitationEventArgs& arguments)
        {
            seen->push_back(Zelk::Strings::format(L"limitation %d ", arguments.code) + arguments.image_id);
        }
        void complete(PresetImagesLoadingCompleteEventArgs& arguments)
        {
            std::wstring text = Zelk::Strings::format(L"complete %u", static_cast<unsigned>(arguments.images.size()));
            for (const auto& [id, file] : arguments.images)
                text += L" " + id + L"=" + file;
            seen->push_back(text);
        }
    } subscriber{&seen};
    manager.m_preset_images_loading_process_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::process));
    manager.m_preset_images_loading_error_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::error));
    manager.m_preset_images_loading_limitation_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::limitation));
    manager.m_preset_images_loading_complete_event.subscribe(
        Zelk::Events::make_invoke_adapter(&subscriber, &Subscriber::complete));

    // Nothing to load: the completion comes at once.
    manager.request_images_loading(true);
    ASSERT_EQ(seen, (std::vector<std::wstring>{L"complete 0"}));

    auto dispatch = [&] { manager.get_environment().process_slave_pass(&fixture.master); };
    const int32_t old_generation = manager.get_generation();
    manager.unload_filter();
    fixture.map = nullptr;  // went with the filter
    manager.create_blank_filter();
    ASSERT_NE(manager.get_generation(), old_generation);
    // Answers to older requests, and to other requesters, are dropped.
    manager.get_environment().post_event(FileProcessingCompleteEvent(&manager, old_generation, 0, true, {}));
    manager.get_environment().post_event(
        FileProcessingProcessEvent(&manager, old_generation, 0, 1, 2, L"old", L"/old.png"));
    manager.get_environment().post_event(
        FileProcessingCompleteEvent(fixture.storage.get(), manager.get_generation(), 0, true, {}));
    dispatch();
    EXPECT_EQ(seen.size(), 1u);

    manager.get_environment().post_event(
        FileProcessingProcessEvent(&manager, manager.get_generation(), 0, 1, 2, L"sky", L"/sky.png"));
    manager.get_environment().post_event(FileProcessingCompleteEvent(&manager, manager.get_generation(), 0, true, {},
                                                                     {{L"sky", L"/sky.png"}}));
    dispatch();
    EXPECT_EQ(seen,
              (std::vector<std::wstring>{L"complete 0", L"process sky /sky.png 1/2", L"complete 1 sky=/sky.png"}));

    // An image that is not in the to-load list cannot be given up; the error event is then not raised.
    manager.get_environment().post_event(FileProcessingErrorEvent(
        &manager, manager.get_generation(), 0, Zelk::RuntimeError(L"unreadable"), L"sky", L"/sky.png"));
    expect_message<Zelk::ArgumentError>(dispatch, L"Image id 'sky' is not in current to-load list");
    // Nor can an image that the loading refused; the limitation event is then not raised either.
    manager.get_environment().post_event(
        FileProcessingLimitationEvent(&manager, manager.get_generation(), 0, 3, L"sky", L"/sky.png"));
    expect_message<Zelk::ArgumentError>(dispatch, L"Image id 'sky' is not in current to-load list");
    EXPECT_EQ(seen.size(), 3u);
}

// The loader may answer before or after the other items finish, with a missing file or with an unexpected
// error: every case renders the parked item, without the image.
TEST(RenderingManagerTest, ParkedItemsComeBackWhenTheLoaderIsDone)
{
    for (const bool loader_last : {false, true})
    {
        // The manager's image store is a loader whose owner environment is processed on this thread too. With
        // the loader last the image is a named pipe, which reading refuses with an unexpected error (not a
        // regular file) that must answer the waiting item as well.
        const std::string fifo = "/tmp/parvane-parked-" + std::to_string(::getpid()) + ".png";
        ::unlink(fifo.c_str());
        if (loader_last)
        {
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        }
        struct MissingConverter : DataExchangeStorageBase::ImageIDConverter
        {
            std::wstring path;
            std::wstring convert(const std::wstring&) override { return path; }
        } converter;
        converter.path = loader_last ? Zelk::Strings::from_utf8(fifo) : L"/nonexistent/parvane/sky.png";
        Zelk::OS::Environment master;
        Zelk::OS::Environment owner(&master);
        CacheStorage cache_storage(16u << 20, L"/tmp");
        auto loader = std::make_unique<DataExchangeStorage>(&owner, &cache_storage, &converter, false, 1.0);
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        Serialization::DataItem curve_presets(L"CurvePresets");
        curve_presets.add_unique_item(L"Index");
        auto manager = std::make_unique<RenderingManager>(&master, nullptr, nullptr,
                                                          static_cast<DataExchange*>(nullptr), loader.get(),
                                                          &curve_presets, 1, false, true);
        manager->create_blank_filter();
        RenderingSettings settings = manager->get_settings(false);
        settings.output_width = settings.output_height = 32;
        settings.size = 32;
        manager->set_settings(settings);
        auto* map = dynamic_cast<ProbeMap*>(
            manager->get_component_manager().create_component(L"RenderingManagerProbeMap", L"probe"));
        GridStorage storage(32, 32, 16, 0x0, map);
        manager->set_rendering_storage(&storage);

        // A request of nobody's keeps the loader busy: the manager's request queues behind it and starts only
        // when the owner environment hears that the first one ended.
        loader->add_request(DataExchangeStorage::ImageRequest{{L"other"}, false, nullptr, nullptr, 0, 0});
        storage.get_next_item(2, 0);
        const Item item = *storage.get_in_progress().begin();
        manager->get_environment().post_event(MissingInputImagesEvent(
            &manager->get_worker(0),
            RenderingStartEvent(&manager->get_environment(), manager.get(), &manager->get_renderer(), item),
            {L"sky"}));
        const auto pump = [&](bool with_owner, const std::function<bool()>& done) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!done() && std::chrono::steady_clock::now() < deadline)
            {
                bool worked = manager->get_environment().process_slave_pass(&master);
                if (with_owner)
                    worked |= owner.process_slave_pass(&master);
                if (!worked)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            return done();
        };
        if (loader_last)
        {
            // Every other item finishes while the parked one still waits: the render must not stop for it.
            EXPECT_TRUE(pump(false, [&] {
                return storage.get_completed().size() + 1 == storage.size() && storage.is_queue_empty() &&
                       storage.get_in_progress().empty();
            }));
            EXPECT_EQ(storage.get_waiting_for_images().size(), 1u);
            EXPECT_FALSE(manager->is_rendering_complete());
        }
        EXPECT_TRUE(pump(true, [&] { return manager->is_rendering_complete(); })) << loader_last;
        // The parked item rendered after the loading ended, with whatever images there were.
        EXPECT_EQ(storage.get_completed().size(), storage.size()) << loader_last;
        bool requested = false;
        for (const Item& done : storage.get_completed())
            if (done.origin_x == item.origin_x && done.origin_y == item.origin_y)
                requested = done.images_requested;
        EXPECT_TRUE(requested) << loader_last;

        manager->release();
        manager.reset();
        storage.release();
        loader->release();
        loader.reset();
        cache_storage.release();
        ComponentDefaults::remove_instance();
        ::unlink(fifo.c_str());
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

TEST(RenderingManagerTest, ItemPresetsAreAppliedOnTheCreatorThreadBeforeTheHandOver)
{
    Preset preset;  // the final image
    ManagerFixture fixture(2, 0x0);
    fixture.storage->preset = &preset;
    fixture.manager->start_rendering();
    ASSERT_TRUE(fixture.pump_until_complete());
    ASSERT_EQ(fixture.manager->preset_threads.size(), fixture.storage->size());
    for (std::size_t index = 0; index < fixture.storage->size(); ++index)
    {
        EXPECT_EQ(fixture.manager->preset_threads[index], std::this_thread::get_id());
        // No worker renders while a preset changes the filter.
        EXPECT_EQ(fixture.manager->in_flight_at_apply[index], 0);
    }
    fixture.expect_image();

    // Several items at once cannot each change the filter.
    ManagerFixture parallel(2, 0x100);
    parallel.storage->preset = &preset;
    expect_message<Zelk::StateError>([&] { parallel.manager->start_rendering(); },
                                     L"Unable to reload rendering manager content in the multithreading mode.");
    EXPECT_TRUE(parallel.manager->preset_threads.empty());
    EXPECT_EQ(parallel.manager->get_rendering_threads_counter(), 0);
    EXPECT_TRUE(parallel.storage->get_in_progress().empty());
    EXPECT_EQ(parallel.storage->get_queue().size(), parallel.storage->size());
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
    RenderingCompleteEvent complete(nullptr, start, 1, &error);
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
