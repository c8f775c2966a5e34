// Fuzz target: a library package folder's bookkeeping files, read by the lite
// filter storage. A package with a structure of two categories and three
// filter files is put back in the scratch folder; the first input byte picks
// the file the rest replaces (library structure, library, cached infos,
// transaction list), then a lite storage loads the package, its roots are
// walked, the package is compared with itself, and the storage is released,
// which writes the transaction list again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzCategories.h"
#include "FolderSnapshot.h"
#include "FuzzSupport.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorageLite.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;

const char* const FILES[] = {"LibraryStructure.xml", "Library.xml", "CachedInfos.xml", "Transaction/Transaction.xml"};

// The package every input starts from: built once in the scratch folder by the library's own writers, then
// held in memory and put back before each input.
const ParvaneFuzz::FolderSnapshot& fixture()
{
    static const ParvaneFuzz::FolderSnapshot* const snapshot = [] {
        const fs::path path = ParvaneFuzz::scratch_folder();
        fs::create_directories(path / "Library");
        fs::create_directories(path / "Thumbnails");
        fs::create_directories(path / "Transaction");
        const std::wstring package = Zelk::Strings::from_utf8(path.string());
        PVNLib::LibraryStructure structure(package + L"/LibraryStructure.xml", package + L"/Library.xml");
        structure.put_group({Zelk::LocalizedString(L"Texture Filters"), 2, PVNLib::FilterType(2), 1});
        structure.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
        structure.put_category({Zelk::LocalizedString(L"Stone"), 11, 2});
        structure.set_filter_info(5, 1, 10, Zelk::LocalizedString(L"Bark"), L"ann", 10);
        structure.set_filter_info(6, 2, 10, Zelk::LocalizedString(L"Slate"), L"bob", 11);
        structure.save_structure();
        structure.save_library();
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        if (source.load(PARVANE_TEST_DATA_DIR L"/PVNLib/filters/minimal_filter.pvxml", version) !=
            PVNLib::FILTER_READ_OK)
            std::abort();
        PVNLib::LibraryFilterInfo::save_as_library_file(source, 5, 1, package + L"/Library");
        PVNLib::LibraryFilterInfo::save_as_library_file(source, 6, 2, package + L"/Library");
        PVNLib::LibraryFilterInfo::save_as_library_file(source, 7, 1, package + L"/Library");
        return new ParvaneFuzz::FolderSnapshot(path.string());
    }();
    return *snapshot;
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
        PVNLib::FilterStorageLite storage(environment, folder, folder + L"/Transaction", 1);
        ParvaneFuzz::expect_clear_error([&] {
            storage.load(true, true);
            for (std::uint32_t index = 0; index < storage.get_roots_count(); ++index)
                ParvaneFuzz::walk_categories(storage.get_root(index));
            storage.compare_with(storage);
        });
        storage.release();
    });
    return 0;
}
