// Fuzz target: the online library's structure store. The first byte picks the
// file: even, the input is "LibraryStructure.xml" alone; odd, a valid
// structure file comes with the input as "Library.xml". A store that read its
// files writes them, and a fresh store must read what it wrote.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "PVNLib/Library/LibraryStructure.h"

namespace
{

// The ids link up: the filter names family 100, that family names category 10, and that category
// names group 1. With a fuzzed library file beside it, the lookups in touch therefore have
// matching records to find.
const std::string VALID_STRUCTURE =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<LibraryStructure><CategoriesListRevision value=\"3\"/>"
    "<ContentRevision value=\"4\"/><Groups><Group id=\"1\" name-en=\"Effects\" filter_type=\"1\" order=\"5\"/>"
    "</Groups><Categories><Category name-en=\"Wood\" id=\"10\" group=\"1\"/></Categories><Families>"
    "<Family id=\"100\" category=\"10\" rank=\"2\" download_count=\"7\" award_status=\"true\" editor_pick=\"false\" "
    "author_filters_count=\"2\" author_prizewinner_status=\"false\"/></Families><Filters>"
    "<Filter family_id=\"100\" version=\"1\" client_version=\"3\" name-en=\"F\" author_stamp=\"ann\" "
    "viewed=\"false\"/></Filters></LibraryStructure>";

// Follows the links from family to category to group and queries the counters and view states by
// the ids the store itself holds. Results are dropped, since a fuzzed file may name a category or
// group that does not exist.
void touch(const PVNLib::LibraryStructure& store)
{
    for (const auto& [id, family] : store.get_families())
    {
        (void)store.get_family_filters(id);
        (void)store.get_stat_counter(id, PVNLib::LibraryStructure::STAT_USAGE);
        (void)store.get_stat_counter(id, PVNLib::LibraryStructure::STAT_EYE);
        (void)store.find_category(family.m_category);
    }
    for (const auto& [id, category] : store.get_categories())
        (void)store.find_group(category.m_group);
    for (const auto& [key, filter] : store.get_filters())
        (void)store.get_view_state(key.m_family_id, key.m_version, 0);
    (void)store.has_days_passed_since_first_download(PVNLib::LibraryStructure::get_current_day(), 3);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Without a first byte there is no choice to read, and size - 1 would wrap around.
    if (size == 0)
        return 0;
    // Files of the previous input must go first: the even case writes no library file, so an old
    // one would be loaded with it.
    ParvaneFuzz::clear_scratch_folder();
    const bool library = (data[0] & 1) != 0;
    std::wstring structure_path, library_path;
    if (library)
    {
        structure_path = ParvaneFuzz::write_scratch_file("LibraryStructure.xml",
                                                         reinterpret_cast<const std::uint8_t*>(VALID_STRUCTURE.data()),
                                                         VALID_STRUCTURE.size());
        library_path = ParvaneFuzz::write_scratch_file("Library.xml", data + 1, size - 1);
    }
    else
    {
        structure_path = ParvaneFuzz::write_scratch_file("LibraryStructure.xml", data + 1, size - 1);
        // Only the path is formed here, in the same folder; no file exists there until
        // save_library.
        library_path = structure_path.substr(0, structure_path.rfind(L'/')) + L"/Library.xml";
    }
    // Lives outside the lambda so that the second round can see it; it stays false when load
    // throws.
    bool read = false;
    ParvaneFuzz::expect_clear_error([&] {
        PVNLib::LibraryStructure store(structure_path, library_path);
        read = store.load(L"");
        // Runs even when load returned false, so a store that rejected its files must still answer
        // lookups.
        touch(store);
        if (read)
        {
            store.save_structure();
            store.save_library();
        }
    });
    if (read)
    {
        ParvaneFuzz::expect_clear_error([&] {
            // Shares only the two paths with the first store, so whatever it holds comes from the
            // saved files.
            PVNLib::LibraryStructure again(structure_path, library_path);
            if (!again.load(L""))
            {
                std::fprintf(stderr, "fuzz: the structure the store wrote could not be read back\n");
                std::abort();
            }
            touch(again);
        });
    }
    return 0;
}
