// Fuzz target: the filter library's bookkeeping files. A library folder with
// a structure, one library filter and its cached information is copied to a
// scratch folder; the first input byte picks the file the rest replaces
// (favourites, saved searches, history, new filters, user storages, positions,
// cached infos), then a filter storage loads the folder, its categories are
// walked and the storage is released, which writes its files again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "FuzzCategories.h"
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

namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {
    "Favorites.xml",          "Search.xml",           "Recent.xml",           "System/NewFilters.xml",
    "System/UserStorages.xml", "System/Positions.xml", "System/CachedInfos.xml",
};

// The library folder every input starts from, made once.
const fs::path& base_folder()
{
    static const fs::path& folder = *[] {
        const auto* path = new fs::path(ParvaneFuzz::scratch_folder() + "-base");
        fs::create_directories(*path / "System" / "Library");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(base_folder(), ignored);
        });
        // A relative storage folder in "UserStorages.xml" is taken from the
        // working folder: keep such folders in the scratch folder.
        if (::chdir(ParvaneFuzz::scratch_folder().c_str()) != 0)
            std::abort();
        const std::wstring system = Zelk::Strings::from_utf8((*path / "System").string());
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
        return path;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const fs::path& base = base_folder();
    ParvaneFuzz::clear_scratch_folder();
    fs::copy(base, ParvaneFuzz::scratch_folder(), fs::copy_options::recursive);
    const std::size_t choice = data[0] % (sizeof FILES / sizeof FILES[0]);
    ParvaneFuzz::write_scratch_file(FILES[choice], data + 1, size - 1);

    const std::wstring folder = Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder());
    Zelk::OS::Environment environment;
    PVNLib::CacheStorage cache_storage(1u << 24, fs::temp_directory_path().wstring());
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::FilterStorage storage(environment, folder, L"", &cache_storage, false);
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
    cache_storage.release();
    return 0;
}
