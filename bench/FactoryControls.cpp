// Factory filters against the same graphs with their controls' values written into the components: every
// example filter whose table (resources/FactoryLibrary/Controls/*.txt) gives it controls, rendered through the
// rendering manager from a 1024 x 1024 16-bit source image of a data exchange, preset 0, with one worker. Each
// iteration renders the filter as shipped, then the copy whose controls (not inside a group) are disconnected
// with their values written into the points they drove: a map control holding a plain value (no image) as
// the control's read hands it out, a value control (slider, angle, integer slider, checkbox, colour) as the
// point reads it through the control; curve controls stay. The two alternate (A B A B) on a loaded machine.
// Reports the processor time of the whole process per render of each ("cpu_shipped_s", "cpu_written_s"), their
// ratio and whether the two last pictures agree bit for bit ("same_picture"); the filter is loaded again
// before every render, so that each render fills its caches afresh as the command-line renderer does.
//
// --benchmark_filter=Threshold (a regular expression over "BM_FactoryFilter/<filter>") picks filters; the
// table of ratios over all of them: --benchmark_min_time=0.1 --benchmark_repetitions=5
// --benchmark_report_aggregates_only=true (the median row of each).
#include "SmoothSource.h"

#include "PVNLib/Core/Remapper.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentInterfaceDescription.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Controls/ColorMapControlComponent.h"
#include "PVNLib/Graph/Controls/CurveControlComponent.h"
#include "PVNLib/Graph/Controls/GrayscaleMapControlComponent.h"
#include "PVNLib/Graph/CurvePresets.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Rendering/RenderingContext.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/MemoryStream.h"

#include "ManagerRendering.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace PVNLib;
namespace G = Zelk::Graphics;

namespace
{

constexpr int32_t image_side = 1024;
constexpr int32_t block_side = 256;

// The source picture, encoded once.
const std::vector<std::uint8_t>& source_png()
{
    static const std::vector<std::uint8_t> bytes = smooth_png(image_side);
    return bytes;
}

// The filters (paths under examples/filters) whose tables give them controls.
std::vector<std::string> filters_with_controls()
{
    std::set<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(PARVANE_RESOURCES_DIR "/FactoryLibrary/Controls"))
    {
        std::ifstream table(entry.path());
        std::string line;
        std::string filter;
        while (std::getline(table, line))
        {
            std::istringstream words(line);
            std::string keyword;
            words >> keyword;
            if (keyword == "filter")
                words >> filter;
            else if (keyword == "control")
                found.insert(filter);
        }
    }
    return {found.begin(), found.end()};
}

// The colour a map control's read hands out while it holds a plain value: alpha 1 unless enabled, clamped
// into [0, 1] unless HDR.
RGBAColor held_color(const MapControlComponent& control)
{
    RGBAColor color;
    if (const auto* colour = dynamic_cast<const ColorMapControlComponent*>(&control))
    {
        color = colour->get_color();
        if (!colour->is_alpha_enabled())
            color.a = 1.0;
    }
    else
    {
        const double grey = dynamic_cast<const GrayscaleMapControlComponent&>(control).get_map_value().get_value();
        color = {grey, grey, grey, 1.0};
    }
    if (!control.get_image_settings().is_hdr_enabled())
        color = {Remapper::clamp_unit(color.r), Remapper::clamp_unit(color.g), Remapper::clamp_unit(color.b),
                 Remapper::clamp_unit(color.a)};
    return color;
}

// The value a value control gives the point it drives, written into the point once the control is gone.
void write_point_value(ConnectionPoint& point)
{
    switch (point.get_type())
    {
    case CONNECTION_POINT_BOOL:
    {
        const bool value = point.get_bool_value();
        point.connect(nullptr);
        point.set_bool_value(value);
        break;
    }
    case CONNECTION_POINT_UNSIGNED:
    case CONNECTION_POINT_LIST:
    case CONNECTION_POINT_CURVE: // an integer slider picks the curve preset by its index
    {
        const uint32_t value = point.get_unsigned_value();
        point.connect(nullptr);
        point.set_unsigned_value(value);
        break;
    }
    case CONNECTION_POINT_COLOR:
    {
        const RGBAColor value = point.get_color_value();
        point.connect(nullptr);
        point.set_color_value(value);
        break;
    }
    default:
    {
        const bool big = point.has_extended_values();
        const double value = big ? point.get_big_value() : point.get_real_value();
        point.connect(nullptr);
        if (big)
            point.set_big_value(value);
        else
            point.set_real_value(value);
        break;
    }
    }
}

// Disconnects every control outside a group (but map controls showing an image and curve controls) and writes
// its value into the points it drove; the number of points written.
int write_controls(ComponentManager& components)
{
    int written = 0;
    const ComponentManager::Components all = components.get_components();
    for (const auto& [name, component] : all)
    {
        auto* control = dynamic_cast<ControlComponent*>(component);
        if (control == nullptr || control->get_proxy_connection_point() != nullptr ||
            dynamic_cast<CurveControlComponent*>(control) != nullptr)
            continue;
        auto* map_control = dynamic_cast<MapControlComponent*>(control);
        if (map_control != nullptr && map_control->get_image_settings().is_image_loaded())
            continue;
        const std::vector<ConnectionPoint*> driven(control->get_outgoing_connections().begin(),
                                                   control->get_outgoing_connections().end());
        for (ConnectionPoint* point : driven)
        {
            if (map_control == nullptr)
                write_point_value(*point);
            else
            {
                const RGBAColor color = held_color(*map_control);
                point->connect(nullptr);
                if (point->get_type() == CONNECTION_POINT_COLOR)
                    point->set_color_value(color);
                else if (point->has_extended_values())
                    point->set_big_value((color.r + color.g + color.b) * color.a / 3.0);
                else
                    point->set_real_value((color.r + color.g + color.b) * color.a / 3.0);
            }
            ++written;
        }
    }
    return written;
}

// One variant of a filter: its own manager and storage over the shared exchange.
struct Variant
{
    Variant(const std::wstring& path, bool write_controls, CacheStorage& caches, DataExchange& exchange,
            const Serialization::DataItem& curve_presets)
        : write(write_controls)
    {
        Version version;
        loaded = filter.load(path, version) == FILTER_READ_OK;
        if (!loaded)
            return;
        manager = std::make_unique<RenderingManager>(&master, &caches, nullptr, &exchange, nullptr, &curve_presets, 1,
                                                     false, true);
        RenderingSettings settings = manager->get_settings(false);
        settings.output_width = image_side;
        settings.output_height = image_side;
        settings.size = image_side;
        manager->set_settings(settings);
        reload();
        Preset& preset = filter.get_preset(0);
        const uint64_t channels = ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
            static_cast<int32_t>(preset.get_settings().m_map_type));
        storage = std::make_unique<PVNBench::BlockStorage>(image_side, block_side, nullptr, channels);
        storage->set_export_channels(channels);
        manager->set_rendering_storage(storage.get());
        runs = std::make_unique<PVNBench::ManagerRuns>(*manager, master);
    }
    ~Variant()
    {
        if (manager == nullptr)
            return;
        manager->stop_rendering();
        runs.reset();
        manager->release();
        manager.reset();
        storage->release();
    }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;

    void reload()
    {
        manager->reload_filter(&filter);
        manager->apply_preset(&filter.get_preset(0));
        // A reload of the same filter may keep its components, whose controls are then written already.
        if (write)
            points_written += write_controls(manager->get_component_manager());
    }

    bool write;
    bool loaded = false;
    // The points written over all reloads.
    int points_written = 0;
    FilterInfo filter;
    Zelk::OS::Environment master;
    std::unique_ptr<RenderingManager> manager;
    std::unique_ptr<PVNBench::BlockStorage> storage;
    std::unique_ptr<PVNBench::ManagerRuns> runs;
};

// Renders the filter as shipped and with its controls written, alternately, for the state's iterations.
void render_pair(benchmark::State& state, const std::wstring& path, CacheStorage& caches, DataExchange& exchange,
                 const Serialization::DataItem& curve_presets)
{
    Variant shipped(path, false, caches, exchange, curve_presets);
    Variant written(path, true, caches, exchange, curve_presets);
    if (!shipped.loaded || !written.loaded)
    {
        state.SkipWithError("the example filter did not load");
        return;
    }
    double cpu[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        Variant* const variants[2] = {&shipped, &written};
        double elapsed = 0.0;
        bool failed = false;
        for (int v = 0; v < 2; ++v)
        {
            state.PauseTiming();
            variants[v]->reload();
            state.ResumeTiming();
            const double start = process_cpu_seconds();
            const double seconds = variants[v]->runs->render();
            cpu[v] += process_cpu_seconds() - start;
            failed = failed || seconds < 0.0;
            elapsed += seconds;
        }
        if (failed)
        {
            state.SkipWithError("render failed");
            return;
        }
        state.SetIterationTime(elapsed);
    }
    const auto renders = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["points_written"] = written.points_written;
    // 1 when the last renders of the two gave the same picture, bit for bit.
    state.counters["same_picture"] = shipped.storage->same_pixels(*written.storage) ? 1.0 : 0.0;
    state.counters["cpu_shipped_s"] = cpu[0] / renders;
    state.counters["cpu_written_s"] = cpu[1] / renders;
    state.counters["ratio"] = cpu[1] > 0.0 ? cpu[0] / cpu[1] : 0.0;
}

void BM_FactoryFilter(benchmark::State& state, const std::string& relative)
{
    ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    // The shipped curve presets, which the filters' curves may name.
    static const CurvePresetsCache curve_presets_file(Zelk::Strings::from_utf8(PARVANE_RESOURCES_DIR));
    const Serialization::DataItem& curve_presets = curve_presets_file.get_presets();
    auto cache_storage = Zelk::SharedObjectRef<CacheStorage>(
        new CacheStorage(uint64_t(4) << 30, std::filesystem::temp_directory_path().wstring()));
    auto exchange = Zelk::SharedObjectRef<DataExchange>(new DataExchange(cache_storage.get(), false, 1.0));
    {
        const auto& png = source_png();
        Zelk::IO::MemoryStream stream(const_cast<std::uint8_t*>(png.data()), static_cast<std::int64_t>(png.size()));
        exchange->set_image(stream);
        stream.release();
    }
    const std::wstring path = std::wstring(PARVANE_EXAMPLES_DIR L"/filters/") + Zelk::Strings::from_utf8(relative);
    try
    {
        render_pair(state, path, *cache_storage, *exchange, curve_presets);
    }
    catch (const Zelk::Exception& error)
    {
        state.SkipWithError(Zelk::Strings::to_utf8(error.get_message()).c_str());
    }
    exchange.reset();
    cache_storage.reset();
    ComponentDefaults::remove_instance();
}

} // namespace

int main(int argc, char** argv)
{
    for (const std::string& filter : filters_with_controls())
        benchmark::RegisterBenchmark(("BM_FactoryFilter/" + filter).c_str(), BM_FactoryFilter, filter)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
