// Loading and saving a large document with the XML serializer.
#include "PVNLib/Core/Serialization.h"

#include "Zelk_IO/MemoryStream.h"

#include <benchmark/benchmark.h>

using namespace PVNLib::Serialization;

namespace
{

// Measures XML saving and loading separately over the same generated data. make_schema describes a
// Library holding Entry items, each with a Color, and make_document builds a tree with the same
// names and types, so a change to one has to be repeated in the other. Both benchmarks build the
// schema and the document before their timed loops. Saving writes to a new memory stream in each
// pass, while loading rereads one stream that was filled beforehand.
Schema make_schema()
{
    Schema root(L"Library", ITEM_REQUIRED_UNIQUE);
    root.add_parameter(L"version", TYPE_UNSIGNED, PARAMETER_REQUIRED);
    Schema& entry = root.add_item(L"Entry", ITEM_NORMAL);
    entry.add_parameter(L"id", TYPE_ID, PARAMETER_REQUIRED);
    entry.add_parameter(L"name", TYPE_STRING, PARAMETER_REQUIRED);
    entry.add_parameter(L"size", TYPE_REAL, PARAMETER_REQUIRED);
    entry.add_parameter(L"count", TYPE_INTEGER, PARAMETER_REQUIRED);
    entry.add_parameter(L"hidden", TYPE_BOOLEAN, PARAMETER_OPTIONAL);
    entry.add_parameter(L"thumbnail", TYPE_BLOB, PARAMETER_OPTIONAL);
    Schema& color = entry.add_item(L"Color", ITEM_UNIQUE);
    for (const wchar_t* channel : {L"red", L"green", L"blue", L"alpha"})
        color.add_parameter(channel, TYPE_REAL, PARAMETER_REQUIRED);
    return root;
}

DataItem make_document(int entries)
{
    DataItem root(L"Library");
    root.add_parameter(TYPE_UNSIGNED, L"version").set_unsigned(10008);
    const Blob thumbnail(96, 0x5A);
    for (int i = 0; i < entries; ++i)
    {
        DataItem& entry = root.add_item(L"Entry");
        // The angle brackets and the ampersand are markup characters in XML, so each id makes the
        // serializer deal with escaping as well as plain text.
        entry.add_parameter(TYPE_ID, L"id").set_id(L"entry <" + std::to_wstring(i) + L"> & more");
        entry.add_parameter(TYPE_STRING, L"name")
            .set_string(Zelk::LocalizedString(L"Filter number " + std::to_wstring(i)));
        entry.add_parameter(TYPE_REAL, L"size").set_real(i * 0.37);
        // Entry 0 stores 0 and the later ones negative numbers, so signs are covered too.
        entry.add_parameter(TYPE_INTEGER, L"count").set_integer(-i);
        entry.add_parameter(TYPE_BOOLEAN, L"hidden").set_boolean(i % 2 == 0);
        entry.add_parameter(TYPE_BLOB, L"thumbnail").set_blob(thumbnail);
        DataItem& color = entry.add_unique_item(L"Color");
        for (const wchar_t* channel : {L"red", L"green", L"blue", L"alpha"})
            color.add_parameter(TYPE_REAL, channel).set_real(0.25);
    }
    return root;
}

void BM_XMLSave(benchmark::State& state)
{
    const Schema schema = make_schema();
    const DataItem document = make_document(static_cast<int>(state.range(0)));
    XMLSerializer serializer(schema);
    std::int64_t bytes = 0;
    for (auto _ : state)
    {
        // Created inside the loop, so its set-up and growth count towards the save time.
        Zelk::IO::MemoryStream stream;
        serializer.write(stream, document);
        bytes += static_cast<std::int64_t>(stream.get_size());
        stream.release();
    }
    state.SetBytesProcessed(bytes);
}

void BM_XMLLoad(benchmark::State& state)
{
    const Schema schema = make_schema();
    XMLSerializer serializer(schema);
    Zelk::IO::MemoryStream stream;
    serializer.write(stream, make_document(static_cast<int>(state.range(0))));
    for (auto _ : state)
    {
        // Writing, and then each read, moves the position, so every pass has to rewind first.
        stream.seek(0, Zelk::IO::Stream::seek_from_start);
        benchmark::DoNotOptimize(serializer.read(stream, false));
    }
    // Every pass reads the same stream, so its size times the passes gives the total.
    state.SetBytesProcessed(static_cast<std::int64_t>(stream.get_size()) * state.iterations());
    stream.release();
}

} // namespace

// The argument is the number of entries: at 10 parameters each, Color's four included, 20000
// entries hold 200000.
BENCHMARK(BM_XMLSave)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLLoad)->Arg(20000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
