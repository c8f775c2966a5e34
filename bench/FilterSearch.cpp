// A browser search over the text index of 10,000 filters: the whole answer to one query, from
// parsing to the keys of the best 50 documents.
#include "PVNLib/Search/FilterSearchIndex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

using namespace PVNLib::FilterSearch;

namespace
{

// The index is filled once per process, by whichever benchmark first calls filled_index, and both
// then search that same index. Its texts come from phrase, which derives them from the filter's
// number alone, so every run searches the same documents. Filling happens before the timed loops,
// which hold nothing but the search calls.
constexpr int filter_count = 10000;

const wchar_t* const words[] = {L"tile",  L"seamless", L"stone",  L"marble",  L"glow",  L"plasma", L"cloud",
                                L"noise", L"brick",    L"wood",   L"metal",   L"rust",  L"water",  L"fire",
                                L"ice",   L"grass",    L"sand",   L"rock",    L"glass", L"paper",  L"fabric",
                                L"light", L"shadow",   L"colour", L"pattern", L"frame", L"border", L"text"};
constexpr std::uint32_t word_count = sizeof(words) / sizeof(words[0]);

// A small deterministic mix of words per filter.
std::wstring phrase(std::uint32_t seed, int length)
{
    std::wstring text;
    for (int i = 0; i < length; ++i)
    {
        // Unsigned arithmetic wraps, so overflow is well defined here. The word is picked from the
        // upper 16 bits because the low bits of such a generator repeat after short periods. Seed
        // 1 becomes 1015568748, whose upper half is 15496, and 15496 % 28 = 12 gives "water"; the
        // next step gives "brick", so filter 1 is named "water brick".
        seed = seed * 1664525u + 1013904223u;
        if (!text.empty())
            text += L' ';
        text += words[(seed >> 16) % word_count];
    }
    return text;
}

TextIndex& filled_index()
{
    static TextIndex index;
    // Initialising a static local runs the lambda a single time, and the writer is closed before
    // the index is handed out.
    static const bool filled = [] {
        TextIndex::Writer writer(index);
        for (int i = 1; i <= filter_count; ++i)
        {
            IndexDocument document;
            document.id = std::to_wstring(i);
            document.offline_id = L"Library_" + std::to_wstring(i) + L"-1";
            document.name = phrase(static_cast<std::uint32_t>(i), 2);
            // The remainder spreads the filters over 97 author names, "Author 0" to "Author 96".
            document.author = L"Author " + std::to_wstring(i % 97);
            document.keywords = phrase(static_cast<std::uint32_t>(i) * 7u, 4);
            document.description = phrase(static_cast<std::uint32_t>(i) * 13u, 24);
            document.last_modified = static_cast<std::uint64_t>(i);
            writer.add(document);
        }
        writer.optimize();
        writer.close();
        return true;
    }();
    benchmark::DoNotOptimize(filled);
    return index;
}

void BM_SearchOneWord(benchmark::State& state)
{
    TextIndex& index = filled_index();
    // The word list holds "tile" but not "tiles", so the query is an inflected form of an indexed
    // word, as "glowing" is of "glow" in the other benchmark.
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search(L"tiles"));
}
BENCHMARK(BM_SearchOneWord)->Unit(benchmark::kMillisecond);

void BM_SearchThreeWords(benchmark::State& state)
{
    TextIndex& index = filled_index();
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search(L"seamless stone glowing"));
}
BENCHMARK(BM_SearchThreeWords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
