// Fuzz target: the filter library's bookkeeping files. A library folder with
// a structure and one library filter is put back in the scratch folder; the
// first input byte picks the file the rest replaces (favourites, saved
// searches, history, new filters, user storages, positions, cached infos),
// then a filter storage loads the folder, its categories are walked and the
// storage is released, which writes its files again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "FuzzCategories.h"
#include "FolderSnapshot.h"
#include "FuzzSupport.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;

const char* const FILES[] = {
    "Favorites.xml",
    "Search.xml",
    "Recent.xml",
    "System/NewFilters.xml",
    "System/UserStorages.xml",
    "System/Positions.xml",
    "System/CachedInfos.xml",
};

// The library folder every input starts from: built once in the scratch folder by the library's own writers,
// then held in memory and put back after each input.
const ParvaneFuzz::FolderSnapshot& fixture()
{
    static const ParvaneFuzz::FolderSnapshot* const snapshot = [] {
        const fs::path path = ParvaneFuzz::scratch_folder();
        fs::create_directories(path / "System" / "Library");
        // A relative storage folder in "UserStorages.xml" is taken from the working folder: keep such folders in
        // the scratch folder.
        if (::chdir(path.c_str()) != 0)
            std::abort();
        const std::wstring system = Zelk::Strings::from_utf8((path / "System").string());
        PVNLib::LibraryStructure structure(system + L"/LibraryStructure.xml", system + L"/Library.xml");
        structure.put_group({Zelk::LocalizedString(L"Texture Filters"), 2, PVNLib::FilterType(2), 1});
        structure.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
        structure.set_filter_info(5, 1, 10, Zelk::LocalizedString(L"Bark"), L"ann", 10);
        structure.save_structure();
        structure.save_library();
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        if (source.load(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml", version) !=
            PVNLib::FILTER_READ_OK)
            std::abort();
        PVNLib::LibraryFilterInfo::save_as_library_file(source, 5, 1, system + L"/Library");
        return new ParvaneFuzz::FolderSnapshot(path.string());
    }();
    return *snapshot;
}

// The thumbnails' memory, one for the process as in the application (making one writes a file).
PVNLib::CacheStorage& cache_storage()
{
    static PVNLib::CacheStorage* const storage =
        new PVNLib::CacheStorage(1u << 24, fs::temp_directory_path().wstring());
    return *storage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fixture().restore(ParvaneFuzz::scratch_folder());
    const std::size_t choice = data[0] % (sizeof FILES / sizeof FILES[0]);
    ParvaneFuzz::write_scratch_file(FILES[choice], data + 1, size - 1);

    const std::wstring folder = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder());
    Zelk::OS::Environment environment;
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::FilterStorage storage(environment, folder, L"", &cache_storage(), false);
        ParvaneFuzz::expect_clear_error([&] {
            storage.load(true);
            ParvaneFuzz::walk_categories(storage.get_library_root());
            ParvaneFuzz::walk_categories(storage.get_user_root());
            ParvaneFuzz::walk_categories(storage.get_favorites_root());
            ParvaneFuzz::walk_categories(storage.get_search_root());
            ParvaneFuzz::walk_categories(storage.get_recent_root());
            ParvaneFuzz::walk_categories(storage.get_new_filters_root());
        });
        storage.release();
    });
    return 0;
}
