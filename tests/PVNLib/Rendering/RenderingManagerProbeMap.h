// A map for the rendering manager's tests, and the names those tests share.
#pragma once

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentRegistrar.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Rendering/RenderingStorage.h"

#include "Zelk_Core/Threading.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

namespace RenderingManagerTesting
{

using namespace PVNLib;

using Item = RenderingStorage::QueueItem;
using Origin = std::pair<int32_t, int32_t>;

inline int32_t read_metadata(const MetadataStack* states, uint64_t key)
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
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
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

inline const bool probe_registered = ComponentRegistrar<ProbeMap>::register_class();

// The stalled sample of a probe map, once a render reached it: `stalled()` waits for it, and the guard lets the
// worker go after thirty seconds on its own, so that a manager that waits for it ends the test (a call that
// returned before the worker was let go did not wait, however long the machine's load made it); `release()` and the
// destructor let it go at once.
class StallRelease
{
public:
    explicit StallRelease(ProbeMap& map) : m_map(map)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_map.stalled.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (m_map.stalled.load())
            m_watchdog = std::thread([this] {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!m_map.stall_released.load() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                m_map.stall_released = true;
            });
    }
    StallRelease(const StallRelease&) = delete;
    StallRelease& operator=(const StallRelease&) = delete;
    ~StallRelease() { release(); }

    bool stalled() const { return m_map.stalled.load(); }
    // Whether the worker was let go (by the watchdog, when called before release).
    bool released() const { return m_map.stall_released.load(); }
    void release()
    {
        m_map.stall_released = true;
        if (m_watchdog.joinable())
            m_watchdog.join();
    }

private:
    ProbeMap& m_map;
    std::thread m_watchdog;
};

} // namespace RenderingManagerTesting
