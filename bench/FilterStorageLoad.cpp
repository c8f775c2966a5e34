// Loading a library of 10,000 library filters in 200 categories: warm (every filter from "CachedInfos.xml")
// and cold (every filter header read from its file, then the cache written).
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Environment.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace PVNLib;

namespace
{

// A Library object lays out a complete filter library in a temporary folder, and both benchmarks
// share the one that get_library makes on first use. load_once is the unit of timing: it opens a
// FilterStorage on that folder, loads it and releases everything again, so no loaded objects carry
// over between iterations. What does carry over is the cache file on disk, and its presence is the
// whole difference between the two cases: the warm benchmark loads once beforehand to create it,
// and the cold one deletes it before each load.
constexpr int FILTERS = 10000;
constexpr int CATEGORIES = 200;

// A small filter with two presets.
const char* const FILTER_TEXT = R"PVXML(<?xml version="1.0" encoding="utf-8"?>
<Filter>
	<Components>
		<Result id="result">
			<Source/>
			<FilterType value="0"/>
			<Advanced value="false"/>
			<Lighting>
				<Height value="0.20000000000000001"/>
				<PBRElevation value="0"/>
				<PBRCustomHeight value="0.20000000000000001"/>
				<Environment>
					<Source value=""/>
					<Brightness value="1"/>
					<Saturation value="1"/>
					<Rotation value="0"/>
					<RotationAxis x="0" y="0" z="0"/>
				</Environment>
				<Ambience>
					<AmbientLight red="0" green="0" blue="0"/>
					<Shadowing value="0"/>
					<CurrentOcclusionSettings>
						<RayDirections value="4"/>
						<TraceDistance value="0.20000000000000001"/>
						<RayJittering value="true"/>
						<RayBounce value="true"/>
						<AvoidStreaks value="true"/>
						<DirectSamples value="0"/>
						<ROQuality value="3"/>
					</CurrentOcclusionSettings>
					<CustomOcclusionSettings>
						<RayDirections value="16"/>
						<TraceDistance value="0.29999999999999999"/>
						<RayJittering value="true"/>
						<RayBounce value="true"/>
						<AvoidStreaks value="true"/>
						<DirectSamples value="1"/>
						<ROQuality value="10"/>
					</CustomOcclusionSettings>
					<ArtisticSettings>
						<BlackPoint value="0"/>
						<Midtones value="0.5"/>
						<WhitePoint value="1"/>
					</ArtisticSettings>
				</Ambience>
			</Lighting>
		</Result>
	</Components>
	<SettingsOverride>
		<Size value="1"/>
		<Variation value="0"/>
		<Seamless value="2"/>
		<ResultBlending value="3"/>
	</SettingsOverride>
	<Presets>
		<DefaultPreset preview_image="GARLIC_OPAQUE">
			<Settings size_factor="2" variation="4" seamless="false" antialiasing="1" map_type="0" edges_only="true"/>
			<Controls/>
		</DefaultPreset>
		<Preset notes-en="Second[br]line">
			<Settings size_factor="4" variation="9" seamless="true" antialiasing="3" map_type="0" edges_only="false" jittering_sampling="5"/>
			<Controls/>
		</Preset>
	</Presets>
	<Locks>
		<Settings size="true" variation="false"/>
	</Locks>
	<Information author="tester" name-en="Minimal" description-en="A result only" major_version="10" minor_version="8"/>
	<ControlsOrder>
		<Automatic value="false"/>
		<Items>
			<Item id="second" order="1"/>
			<Item id="first" order="0"/>
			<Item id="third" order="1"/>
		</Items>
	</ControlsOrder>
	<FilterEditor>
	</FilterEditor>
</Filter>
)PVXML";

class Library
{
public:
    Library()
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string; afterwards it holds the path of the new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "pvn-bench-library-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        m_folder = pattern;
        const std::filesystem::path system = m_folder / "System";
        const std::filesystem::path library = system / "Library";
        std::filesystem::create_directories(library);
        LibraryStructure structure((system / "LibraryStructure.xml").wstring(), (system / "Library.xml").wstring());
        for (int group = 1; group <= 10; ++group)
            structure.put_group(
                {Zelk::LocalizedString(L"Group " + std::to_wstring(group)), group, FilterType(1), group});
        // The remainder deals the categories out evenly over groups 1 to 10: category 1 goes to
        // group 2, category 9 to group 10 and category 10 to group 1, which makes 20 categories
        // per group.
        for (int category = 1; category <= CATEGORIES; ++category)
            structure.put_category(
                {Zelk::LocalizedString(L"Category " + std::to_wstring(category)), category, 1 + category % 10});
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the loop below starts to copy it.
        std::ofstream(library / "Library_1-1.pvxml", std::ios::binary) << FILTER_TEXT;
        for (int id = 1; id <= FILTERS; ++id)
        {
            // Filters are spread in the same way: filter 1 goes to category 2, filter 199 to
            // category 200 and filter 200 to category 1, which makes 50 filters per category.
            structure.set_filter_info(id, 1, 10, Zelk::LocalizedString(L"Filter"), L"author", 1 + id % CATEGORIES);
            // Filter 1 is the file written above and the source of the copies; copying it onto
            // itself would fail.
            if (id > 1)
                std::filesystem::copy_file(library / "Library_1-1.pvxml",
                                           library / ("Library_" + std::to_string(id) + "-1.pvxml"));
        }
        // Both parts are saved here because the benchmarks see the library only through its files,
        // and this structure object ends with the constructor.
        structure.save_structure();
        structure.save_library();
    }
    ~Library()
    {
        std::error_code ignored;
        // The error_code overload reports a failure instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(m_folder, ignored);
    }

    std::wstring folder() const { return m_folder.wstring(); }
    std::filesystem::path cache_file() const { return m_folder / "System" / "CachedInfos.xml"; }

private:
    std::filesystem::path m_folder;
};

Library& get_library()
{
    // As a static local, the folder is built on first use and removed at normal program exit, not
    // between benchmarks.
    static Library library;
    return library;
}

void load_once(const std::wstring& folder)
{
    Zelk::OS::Environment environment;
    // The filter storage receives a pointer to this cache storage, so the inner block releases and
    // destroys it before the cache storage is released.
    CacheStorage cache_storage(1u << 26, std::filesystem::temp_directory_path().wstring());
    {
        FilterStorage storage(environment, folder, L"", &cache_storage, false);
        storage.load(true);
        benchmark::DoNotOptimize(storage.get_library_filters_count());
        storage.release();
    }
    cache_storage.release();
}

void BM_LoadWarm(benchmark::State& state)
{
    Library& library = get_library();
    // This load stands outside the loop and is not timed, but it runs again whenever the benchmark
    // library calls this function anew to settle the iteration count.
    load_once(library.folder()); // makes the cache
    for (auto _ : state)
        load_once(library.folder());
}
BENCHMARK(BM_LoadWarm)->Unit(benchmark::kMillisecond);

void BM_LoadCold(benchmark::State& state)
{
    Library& library = get_library();
    for (auto _ : state)
    {
        // Removing a file that does not exist is no error for this call, so the first iteration
        // also works when no load has made the cache yet.
        std::filesystem::remove(library.cache_file());
        load_once(library.folder());
    }
}
// The count is fixed at two because each iteration reads the headers of all 10,000 filters.
BENCHMARK(BM_LoadCold)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
