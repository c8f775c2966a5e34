/*
 * Test harness that renders a small tiled image through a real manager and records what happens.
 * The fixture wires a preset-recording manager to a probe map, the colour source, and to a grid
 * storage that supplies the blocks and queue items. A test starts rendering on the manager and
 * then calls one of the pump methods, which run the manager's callbacks on the calling thread.
 * Those callbacks fill plain counters and lists that the test reads afterwards together with the
 * storage's own records.
 */
#pragma once

#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"
#include "RenderingManagerGridStorage.h"
#include "RenderingManagerProbeMap.h"

#include "Zelk_Core/Environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace RenderingManagerTesting
{

using namespace PVNLib;

// A manager that notes on which thread each item's preset is applied. The presets of most tests are empty records
// that the filter need not take (presets themselves live in the filter library): only with `forward` set does
// the manager apply them.
class PresetRecordingManager : public RenderingManager
{
public:
    using RenderingManager::RenderingManager;
    // Called here because the mutex, the vector and the apply_preset override cease to exist once
    // this destructor finishes.
    ~PresetRecordingManager() override { prepare_destruction(); }

    // The lock covers only the recording and is released before the base call, so forwarded work
    // never runs under it. Repeated calls from one thread leave repeated entries.
    void apply_preset(Preset* preset) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            preset_threads.push_back(std::this_thread::get_id());
        }
        if (forward)
            RenderingManager::apply_preset(preset);
    }

    std::vector<std::thread::id> get_preset_threads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return preset_threads;
    }

    // Read outside the lock, so set it before rendering starts.
    bool forward = false;

private:
    std::mutex mutex;
    std::vector<std::thread::id> preset_threads;
};

// A manager on this thread's environment with a probe map in a blank filter and a grid storage.
class ManagerFixture
{
public:
    // Order matters: the probe map is created inside the blank filter, and the storage needs its
    // pointer as the source of each item. Blocks at the right and bottom edges are clipped: width
    // 40 with cell 16 gives columns 16, 16 and 8 wide.
    ManagerFixture(uint32_t threads, uint32_t flags, int32_t width = 64, int32_t height = 64, int32_t cell = 16)
    {
        EXPECT_TRUE(probe_registered);
        ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
        curve_presets.add_unique_item(L"Index");
        manager =
            std::make_unique<PresetRecordingManager>(&master, nullptr, nullptr, static_cast<DataExchange*>(nullptr),
                                                     nullptr, &curve_presets, threads, false, true);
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

    // The manager goes before the storage is released, because it was given a raw pointer to that
    // storage. The shared defaults are removed last.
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
        // The condition is tested before the deadline, so one that already holds returns true
        // without dispatching anything, even with a limit of zero.
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            // Sleeps only when the pass reports nothing processed; otherwise the condition is
            // checked again at once.
            if (!manager->get_environment().process_slave_pass(&master))
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool pump_until_complete(double seconds = 30.0)
    {
        return pump([this] { return manager->is_rendering_complete(); }, seconds);
    }

    void on_complete(const RenderCompleteEventArgs& arguments)
    {
        ++reports;
        // The items still in flight besides the reporting one.
        max_counter = std::max(max_counter, manager->get_rendering_threads_counter());
        // Other results raise only the report count. Items of one block share an origin, so two
        // done items at (16, 0) give a count of 2.
        if (arguments.result == PVNLib::RenderResult::done)
            ++completed[{arguments.item.origin_x, arguments.item.origin_y}];
        // Runs last, so the hook sees counters that already include this report.
        if (on_complete_hook)
            on_complete_hook(arguments);
    }
    void on_exception(const RenderExceptionEventArgs& arguments)
    {
        ++reports;
        exceptions.push_back(arguments.exception.get_message());
    }

    // Restarts count too: 16 blocks with one started twice give 17.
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
                    // Four floats per pixel, the first two holding the position. In a block with
                    // x0 = 16, local x = 3 must read 19 / 1024.
                    ASSERT_FLOAT_EQ(row[4 * x], (rectangle.x0 + x) / 1024.0f);
                    ASSERT_FLOAT_EQ(row[4 * x + 1], (rectangle.y0 + y) / 1024.0f);
                }
            }
        }
    }

    // The manager keeps using pointers to this and to the presets below, so both are declared
    // before it and outlive it.
    Zelk::OS::Environment master;
    Serialization::DataItem curve_presets{L"CurvePresets"};
    std::unique_ptr<PresetRecordingManager> manager;
    ProbeMap* map = nullptr;
    std::unique_ptr<GridStorage> storage;
    std::map<Origin, int> completed;
    std::vector<std::wstring> exceptions;
    int reports = 0;
    int32_t max_counter = 0;
    std::function<void(const RenderCompleteEventArgs&)> on_complete_hook;
};

// Error is named by the caller and Call is deduced. Types derived from Error match as well; any
// unrelated exception passes through to the test.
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

} // namespace RenderingManagerTesting
