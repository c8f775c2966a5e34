// Loading and saving a large filter through the component manager and the XML serializer.
#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Graph/ComponentDefaults.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Graph/NoteComponent.h"

#include "Zelk_IO/MemoryStream.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace PVNLib;
using namespace PVNLib::Serialization;

namespace
{

// Both benchmarks start from the item tree that make_filter builds for a given number of notes.
// The load path turns that tree into XML text once, then each iteration parses the text and builds
// a ComponentManager from the parsed root. The save path builds one manager before the timing,
// then each iteration saves it into a new root, adds the Information item and serializes the root
// with a schema made for that manager. The curve presets go to each manager by pointer, so they
// are declared before it and outlive it.
DataItem make_curve_presets()
{
    DataItem presets(L"CurvePresets");
    presets.add_unique_item(L"Index");
    return presets;
}

// A filter of the root and `notes` notes with texts in two languages.
DataItem make_filter(int notes)
{
    DataItem filter(L"Filter");
    DataItem& components = filter.add_unique_item(L"Components");
    components.add_unique_item(L"Result").add_parameter(TYPE_ID, L"id").set_id(L"result");
    for (int i = 0; i < notes; ++i)
    {
        DataItem& note = components.add_item(NoteComponent::get_class_info_static().get_class_name());
        // The loop counter keeps the ids distinct: 500 notes run from "note 0" to "note 499".
        note.add_parameter(TYPE_ID, L"id").set_id(L"note " + std::to_wstring(i));
        Zelk::LocalizedString text(L"A note about component " + std::to_wstring(i));
        note.add_parameter(TYPE_STRING, L"text").set_string(text);
    }
    filter.add_unique_item(L"GroupNames");
    DataItem& information = filter.add_unique_item(L"Information");
    information.add_parameter(TYPE_ID, L"author").set_id(L"bench");
    information.add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Large"));
    information.add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(10);
    information.add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(8);
    return filter;
}

std::string write_text(const Schema& schema, const DataItem& root)
{
    Zelk::IO::MemoryStream stream;
    XMLSerializer(schema).write(stream, root);
    std::string text(stream.get_size(), '\0');
    // Writing leaves the position after the last byte, so the stream is rewound before the text is
    // read back into a string already sized to hold it.
    stream.seek(0, Zelk::IO::Stream::seek_from_start);
    stream.read(text.size(), text.data());
    stream.release();
    return text;
}

struct Environment
{
    Environment()
    {
        // Each benchmark function has its own static Environment, so this constructor can run
        // twice in one process; the check keeps the instance that the first one installed.
        if (!ComponentDefaults::has_instance())
            ComponentDefaults::install_instance(std::make_unique<ComponentDefaults>(L"/tmp/ComponentDefaults.xml"));
    }
};

void BM_LoadFilter(benchmark::State& state)
{
    static Environment environment;
    const DataItem presets = make_curve_presets();
    // Building and writing the filter happens before the loop, so only parsing, component creation
    // and release are timed.
    const std::string text = write_text(get_filter_schema(), make_filter(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        Zelk::IO::MemoryStream stream(const_cast<char*>(text.data()), static_cast<int64_t>(text.size()));
        std::unique_ptr<DataItem> root = XMLSerializer(get_filter_schema()).read(stream, false);
        stream.release();
        TheComponentDispatcher dispatcher;
        ComponentManager manager(dispatcher, &presets, *root);
        benchmark::DoNotOptimize(manager.get_components().size());
        manager.release();
        dispatcher.release();
    }
    // Items are notes: the Result component is built too but not counted, so a filter of 500 notes
    // counts as 500 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SaveFilter(benchmark::State& state)
{
    static Environment environment;
    const DataItem presets = make_curve_presets();
    TheComponentDispatcher dispatcher;
    ComponentManager manager(dispatcher, &presets, make_filter(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        DataItem root(L"Filter");
        manager.save(root);
        // This call creates Information, and the next three fetch it with get_item, so it has to
        // come first. The values equal those in make_filter.
        root.add_unique_item(L"Information").add_parameter(TYPE_ID, L"author").set_id(L"bench");
        root.get_item(L"Information").add_parameter(TYPE_STRING, L"name").set_string(Zelk::LocalizedString(L"Large"));
        root.get_item(L"Information").add_parameter(TYPE_UNSIGNED, L"major_version").set_unsigned(10);
        root.get_item(L"Information").add_parameter(TYPE_UNSIGNED, L"minor_version").set_unsigned(8);
        std::unique_ptr<Schema> schema = create_filter_schema(dispatcher, manager);
        benchmark::DoNotOptimize(write_text(*schema, root).size());
    }
    manager.release();
    dispatcher.release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_LoadFilter)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFilter)->Arg(500)->Arg(4000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
