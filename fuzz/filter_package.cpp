// Fuzz target: a library package folder's bookkeeping files, read by the lite
// filter storage. A package with a structure of two categories and three
// filter files is copied to a scratch folder; the first input byte picks the
// file the rest replaces (library structure, library, cached infos,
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
#include "FuzzSupport.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterStorageLite.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Strings.h"

namespace {

namespace fs = std::filesystem;

const char* const FILES[] = {"LibraryStructure.xml", "Library.xml", "CachedInfos.xml", "Transaction/Transaction.xml"};

// The package every input starts from, made once.
const fs::path& base_folder()
{
    static const fs::path& folder = *[] {
        const auto* path = new fs::path(ParvaneFuzz::scratch_folder() + "-base");
        fs::create_directories(*path / "Library");
        fs::create_directories(*path / "Thumbnails");
        fs::create_directories(*path / "Transaction");
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(base_folder(), ignored);
        });
        const std::wstring package = Zelk::Strings::from_utf8(path->string());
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
