// The library structure store: its two files, damaged files, structure updates, statistics and day codes.
#include "../Filters/StorageTestFolder.h"
#include "support/ExceptionMessage.h"

#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <limits>

using namespace PVNLib;
using ParvaneTest::message_of;
using ParvaneTests::StorageTestFolder;
using Family = LibraryStructure::Family;
using FilterKey = LibraryStructure::FilterKey;

namespace
{

// Must stay above GOOD_LIBRARY: constants of one source file are initialised from top to bottom,
// and that one is built from this text. Saved files are compared byte for byte, including the line
// ends.
const std::string HEADER = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";

// A structure file with one group (1), one category (10), the given families and filters.
const std::string REVISIONS = "<CategoriesListRevision value=\"3\"/><ContentRevision value=\"4\"/>";

// The elements stand without line breaks, unlike in a saved file, so loading must not depend on
// the layout. A family has to name category 10 and a filter has to name a family that is passed
// in; otherwise the whole file counts as damaged.
std::string structure_file(const std::string& families, const std::string& filters,
                           const std::string& revisions = REVISIONS)
{
    return HEADER + "<LibraryStructure>" + revisions +
           "<Groups><Group id=\"1\" name-en=\"Effects\" filter_type=\"1\" order=\"5\"/></Groups>"
           "<Categories><Category name-en=\"Wood\" id=\"10\" group=\"1\"/></Categories>"
           "<Families>" +
           families + "</Families><Filters>" + filters + "</Filters></LibraryStructure>";
}

// The defaults give a family that loads: category 10 exists in structure_file, and the rank lies
// in the accepted range from 1 to 3. The damage cases change one of these values at a time.
std::string family_element(int id, int category = 10, int rank = 2)
{
    return "<Family id=\"" + std::to_string(id) + "\" category=\"" + std::to_string(category) + "\" rank=\"" +
           std::to_string(rank) +
           "\" download_count=\"7\" award_status=\"true\" editor_pick=\"false\" author_filters_count=\"2\" "
           "author_prizewinner_status=\"false\"/>";
}

std::string filter_element(int family, int version, bool viewed = false, const std::string& author = "ann")
{
    return "<Filter family_id=\"" + std::to_string(family) + "\" version=\"" + std::to_string(version) +
           "\" client_version=\"3\" name-en=\"F\" author_stamp=\"" + author + "\" viewed=\"" +
           (viewed ? "true" : "false") + "\"/>";
}

// Holds only some of the fields a saved file has, so whatever is absent must be optional. Its run
// count of 9 and its counters 5 and 6 differ from the values of an empty store, which lets a test
// tell whether the file was read.
const std::string GOOD_LIBRARY = HEADER +
                                 "<Library><StoredInfo value=\"AQID\"/><LibraryRunCount value=\"9\"/>"
                                 "<StatsSearch><Request string=\"oak\"/></StatsSearch>"
                                 "<StatsFamilies><Family id=\"100\" usage_count=\"5\" eye_count=\"6\"/></StatsFamilies>"
                                 "</Library>";

// The order of the members matters: the paths are made from the folder, and the store is built
// from the paths. Members are initialised in the order of declaration.
struct Files
{
    StorageTestFolder folder;
    std::wstring structure = folder.file(L"LibraryStructure.xml");
    std::wstring library = folder.file(L"Library.xml");
    LibraryStructure store{structure, library};
};

} // namespace

TEST(LibraryStructureTest, FirstStartWritesEmptyDocuments)
{
    Files files;
    // A missing structure file gives false and an empty store, not an exception.
    EXPECT_FALSE(files.store.load(L""));
    EXPECT_TRUE(files.store.get_categories().empty());
    EXPECT_TRUE(files.store.are_stats_empty());
    // Nothing was changed, yet both files must be written, because neither exists so far.
    files.store.save_structure();
    files.store.save_library();
    EXPECT_EQ(StorageTestFolder::read(files.structure),
              HEADER + "<LibraryStructure>\r\n\t<CategoriesListRevision value=\"0\"/>\r\n"
                       "\t<ContentRevision value=\"0\"/>\r\n\t<Groups/>\r\n\t<Categories/>\r\n\t<Families/>\r\n"
                       "\t<Filters/>\r\n</LibraryStructure>\r\n");
    // There is no StoredInfo element, since the block is empty. The other values are written even
    // when they are 0.
    EXPECT_EQ(StorageTestFolder::read(files.library),
              HEADER + "<Library>\r\n\t<LastRatingSyncTime value=\"0\"/>\r\n\t<LastVoteSyncTime value=\"0\"/>\r\n"
                       "\t<LibraryRunCount value=\"0\"/>\r\n\t<LibraryFirstRunDay value=\"0\"/>\r\n"
                       "\t<DownloadFilterCount value=\"0\"/>\r\n\t<DownloadFilterFirstDay value=\"0\"/>\r\n"
                       "\t<LastBalloonPermissionFormDisplayedDay value=\"0\"/>\r\n"
                       "\t<LastUsagePermissionFormDisplayedDay value=\"0\"/>\r\n"
                       "\t<StatsSearch/>\r\n\t<StatsFamilies/>\r\n</Library>\r\n");
    // Exactly two names: a save must leave no temporary file behind, and a first start must not
    // set anything aside as ".bad".
    EXPECT_EQ(files.folder.list(), (std::vector<std::wstring>{L"Library.xml", L"LibraryStructure.xml"}));
}

TEST(LibraryStructureTest, WritesInKeyOrderAndReadsBack)
{
    Files files;
    LibraryStructure& store = files.store;
    // The records go in out of order on purpose: group 2 before 1, family 200 before 100, version
    // 2 before 1. The file must list them by key, filters by family first and then by version.
    store.put_group({Zelk::LocalizedString(L"Textures"), 2, FilterType(2), 1});
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 5});
    store.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
    store.set_filter_info(200, 2, 3, Zelk::LocalizedString(L"B"), L"bob", 10);
    store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"A"), L"ann & co", 10);
    store.set_filter_info(200, 1, 3, Zelk::LocalizedString(L"C"), L"bob", 10);
    store.set_viewed(200, 1, true);
    // Rated for family 100 only. Family 200 therefore shows in the file what a new family starts
    // with: rank 2, no downloads and all marks false.
    store.update_rating_info(100, 3, 42, true, true, 4, true);
    store.set_categories_list_revision(7);
    // Negative revisions must survive the round trip. The sync time below is too large for 32 bits
    // and checks the same for wide values.
    store.set_content_revision(-8);
    store.set_stored_info({1, 2, 3});
    store.set_last_rating_sync_time(133000000000000000ull);
    store.increment_library_run_count();
    store.increment_usage_count(200);
    store.add_eye_count(100, 9);
    store.add_search_request(L"wood");
    store.add_search_request(L"bark");
    store.save_structure();
    store.save_library();

    // Compares the whole text, so the order of attributes, the tabs and the escaping of the
    // ampersand are fixed too. A change to the format has to be made here as well.
    EXPECT_EQ(StorageTestFolder::read(files.structure),
              HEADER + "<LibraryStructure>\r\n\t<CategoriesListRevision value=\"7\"/>\r\n"
                       "\t<ContentRevision value=\"-8\"/>\r\n\t<Groups>\r\n"
                       "\t\t<Group id=\"1\" name-en=\"Effects\" filter_type=\"1\" order=\"5\"/>\r\n"
                       "\t\t<Group id=\"2\" name-en=\"Textures\" filter_type=\"2\" order=\"1\"/>\r\n\t</Groups>\r\n"
                       "\t<Categories>\r\n\t\t<Category name-en=\"Wood\" id=\"10\" group=\"2\"/>\r\n\t</Categories>\r\n"
                       "\t<Families>\r\n"
                       "\t\t<Family id=\"100\" category=\"10\" rank=\"3\" download_count=\"42\" award_status=\"true\" "
                       "editor_pick=\"true\" author_filters_count=\"4\" author_prizewinner_status=\"true\"/>\r\n"
                       "\t\t<Family id=\"200\" category=\"10\" rank=\"2\" download_count=\"0\" award_status=\"false\" "
                       "editor_pick=\"false\" author_filters_count=\"0\" author_prizewinner_status=\"false\"/>\r\n"
                       "\t</Families>\r\n\t<Filters>\r\n"
                       "\t\t<Filter family_id=\"100\" version=\"1\" client_version=\"3\" name-en=\"A\" "
                       "author_stamp=\"ann &amp; co\" viewed=\"false\"/>\r\n"
                       "\t\t<Filter family_id=\"200\" version=\"1\" client_version=\"3\" name-en=\"C\" "
                       "author_stamp=\"bob\" viewed=\"true\"/>\r\n"
                       "\t\t<Filter family_id=\"200\" version=\"2\" client_version=\"3\" name-en=\"B\" "
                       "author_stamp=\"bob\" viewed=\"false\"/>\r\n"
                       "\t</Filters>\r\n</LibraryStructure>\r\n");
    const std::string library = StorageTestFolder::read(files.library);
    EXPECT_NE(library.find("<StoredInfo value=\"AQID\"/>\r\n\t<LastRatingSyncTime value=\"133000000000000000\"/>"),
              std::string::npos);
    EXPECT_NE(library.find("<StatsSearch>\r\n\t\t<Request string=\"bark\"/>\r\n\t\t<Request string=\"wood\"/>"),
              std::string::npos);
    // The two families each have one kind of counter raised. Both still get a full entry, with 0
    // for the kind that was not touched.
    EXPECT_NE(library.find("<Family id=\"100\" usage_count=\"0\" eye_count=\"9\"/>\r\n\t\t"
                           "<Family id=\"200\" usage_count=\"1\" eye_count=\"0\"/>"),
              std::string::npos);

    // A second store on the same files knows nothing except what they hold, so the values below
    // come from the disk, not from memory.
    LibraryStructure copy(files.structure, files.library);
    ASSERT_TRUE(copy.load(L""));
    EXPECT_EQ(copy.get_categories_list_revision(), 7);
    EXPECT_EQ(copy.get_content_revision(), -8);
    ASSERT_NE(copy.find_group(2), nullptr);
    EXPECT_EQ(copy.find_group(2)->m_filter_type, FilterType(2));
    // find_group answers an unknown id with null, while get_family and get_filter throw.
    EXPECT_EQ(copy.find_group(3), nullptr);
    EXPECT_EQ(copy.get_family(100).m_download_count, 42u);
    EXPECT_EQ(copy.get_filter(100, 1).m_author_stamp, L"ann & co");
    EXPECT_TRUE(copy.get_filter(200, 1).is_viewed());
    std::vector<std::uint8_t> info;
    copy.get_stored_info(info);
    EXPECT_EQ(info, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(copy.get_last_rating_sync_time(), 133000000000000000ull);
    EXPECT_EQ(copy.get_library_run_count(), 1u);
    EXPECT_EQ(copy.get_stat_counter(200, LibraryStructure::STAT_USAGE), 1u);
    EXPECT_EQ(copy.get_stat_counter(100, LibraryStructure::STAT_EYE), 9u);
    EXPECT_EQ(copy.get_search_requests(), (std::set<std::wstring>{L"bark", L"wood"}));
}

TEST(LibraryStructureTest, DuplicatesAndMissingContentRevision)
{
    Files files;
    StorageTestFolder::write(
        files.structure, structure_file(family_element(100, 10, 1) + family_element(100, 10, 3),
                                        filter_element(100, 1, false, "first") + filter_element(100, 1, true, "last"),
                                        "<CategoriesListRevision value=\"3\"/>"));
    ASSERT_TRUE(files.store.load(L""));
    EXPECT_EQ(files.store.get_content_revision(), 0);
    // Duplicates are settled in opposite ways: of two families with one id the first stays, so the
    // rank is 1 and not 3; of two filters with one key the last replaces the first.
    EXPECT_EQ(files.store.get_family(100).m_rank, 1u);
    EXPECT_EQ(files.store.get_filter(100, 1).m_author_stamp, L"last");
    files.store.save_structure();
    // The content revision may be absent and then reads as 0, and a save adds it to the file. The
    // revision of the categories list has no such default: without it the file counts as damaged.
    EXPECT_NE(StorageTestFolder::read(files.structure).find("<ContentRevision value=\"0\"/>"), std::string::npos);
}

// Any damage empties the structure, logs one line, keeps the file as ".bad" and skips "Library.xml", which
// then is not replaced either.
TEST(LibraryStructureTest, DamagedStructureLoadsAsEmpty)
{
    // Each entry breaks one rule. Ranks run from 1 to 3, so 0 and 4 mark the two ends. Groups,
    // categories and families must exist before something refers to them. The version 2147483648
    // is one more than a signed 32-bit number can hold.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"rank 4", structure_file(family_element(100, 10, 4), "")},
        {"rank 0", structure_file(family_element(100, 10, 0), "")},
        {"filter type 3", HEADER + "<LibraryStructure><CategoriesListRevision value=\"1\"/><Groups><Group id=\"1\" "
                                   "name-en=\"G\" filter_type=\"3\" order=\"1\"/></Groups><Categories/><Families/>"
                                   "<Filters/></LibraryStructure>"},
        {"unknown group", HEADER + "<LibraryStructure><CategoriesListRevision value=\"1\"/><Groups/><Categories>"
                                   "<Category name-en=\"Wood\" id=\"10\" group=\"1\"/></Categories><Families/>"
                                   "<Filters/></LibraryStructure>"},
        {"unknown category", structure_file(family_element(100, 11), "")},
        {"unknown family", structure_file(family_element(100), filter_element(101, 1))},
        {"no revision", HEADER + "<LibraryStructure><Groups/><Categories/><Families/><Filters/></LibraryStructure>"},
        {"version out of range",
         structure_file(family_element(100), "<Filter family_id=\"100\" version=\"2147483648\" client_version=\"3\" "
                                             "name-en=\"F\" author_stamp=\"a\" viewed=\"false\"/>")},
        {"malformed", HEADER + "<LibraryStructure><CategoriesListRevision value=\"1\">"},
    };
    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE(name);
        Files files;
        StorageTestFolder::write(files.structure, content);
        // A valid library file with a run count of 9. If it were read in spite of the damaged
        // structure, the count checked below would not be 0.
        StorageTestFolder::write(files.library, GOOD_LIBRARY);
        // Puts data in memory first, so that the empty store after the failed load proves that old
        // data was cleared and not just that nothing was added.
        files.store.set_filter_info(5, 1, 3, Zelk::LocalizedString(L"kept?"), L"", 10);
        files.store.set_categories_list_revision(9);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(files.store.load(L""));
        EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                      "Could not read library structure (file corrupted) -- resetting.\n"),
                  std::string::npos);
        EXPECT_TRUE(files.store.get_filters().empty());
        EXPECT_TRUE(files.store.get_families().empty());
        EXPECT_EQ(files.store.get_categories_list_revision(), 0);
        EXPECT_EQ(files.store.get_library_run_count(), 0u); // "Library.xml" not read
        EXPECT_EQ(StorageTestFolder::read(files.structure + L".bad"), content);

        // Replaces the damaged structure with an empty but valid one, which the second load below
        // needs in order to succeed.
        files.store.save_structure();
        ::testing::internal::CaptureStderr();
        // The store never read "Library.xml", so saving its empty state would wipe the user's
        // statistics. The save must leave the file as it is until a load has read it.
        files.store.save_library();
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(StorageTestFolder::read(files.library), GOOD_LIBRARY);

        // Once the structure reads again, "Library.xml" is read and may be written.
        ASSERT_TRUE(files.store.load(L""));
        EXPECT_EQ(files.store.get_library_run_count(), 9u);
        files.store.save_library();
        // Being allowed to write again is enough to change the text: the store writes the full set
        // of fields in its own layout, which the short GOOD_LIBRARY does not have.
        EXPECT_NE(StorageTestFolder::read(files.library), GOOD_LIBRARY);
    }

    // A file beyond the size cap is not parsed at all.
    Files files;
    StorageTestFolder::write(files.structure, structure_file("", ""));
    // The file starts as a valid document and is stretched to one byte over the limit, so its size
    // alone is enough to have it refused and set aside.
    std::filesystem::resize_file(std::filesystem::path(files.structure), MAX_LIBRARY_FILE_SIZE + 1);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(files.store.load(L""));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Zelk::IO::file_exists(files.structure + L".bad"));
}

TEST(LibraryStructureTest, LibraryFileMergesOrResets)
{
    Files files;
    StorageTestFolder::write(files.structure, structure_file(family_element(100) + family_element(200), ""));
    StorageTestFolder::write(files.library, GOOD_LIBRARY);
    LibraryStructure& store = files.store;
    // The counters reject unknown families, so both families have to exist in memory before eye
    // counts can be added. The load then brings in the same two families from the structure file.
    store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"F"), L"", 10);
    store.set_filter_info(200, 1, 3, Zelk::LocalizedString(L"F"), L"", 10);
    store.add_eye_count(100, 1);
    store.add_eye_count(200, 2);
    store.add_search_request(L"ash");
    store.set_last_vote_sync_time(77);
    ASSERT_TRUE(store.load(L""));
    // The value of the file replaces the one in memory and is not added to it: 6, not 7. Family
    // 200 has no entry in the file and keeps its 2, and the search requests of both sides are
    // joined.
    EXPECT_EQ(store.get_stat_counter(100, LibraryStructure::STAT_EYE), 6u);   // from the file
    EXPECT_EQ(store.get_stat_counter(100, LibraryStructure::STAT_USAGE), 5u); // from the file
    EXPECT_EQ(store.get_stat_counter(200, LibraryStructure::STAT_EYE), 2u);   // only in memory
    EXPECT_EQ(store.get_search_requests(), (std::set<std::wstring>{L"ash", L"oak"}));
    EXPECT_EQ(store.get_last_vote_sync_time(), 77u); // not in the file

    // Without "StoredInfo" the block in memory stays.
    StorageTestFolder::write(files.library, HEADER + "<Library><StatsSearch/><StatsFamilies/></Library>");
    ASSERT_TRUE(store.load(L""));
    std::vector<std::uint8_t> info;
    store.get_stored_info(info);
    // The bytes come from the StoredInfo of the first load. An absent element means no news about
    // the block, not an empty block.
    EXPECT_EQ(info, (std::vector<std::uint8_t>{1, 2, 3}));

    // Without "StatsFamilies" everything resets, and the file is kept aside.
    const std::string damaged = HEADER + "<Library><LibraryRunCount value=\"4\"/><StatsSearch/></Library>";
    StorageTestFolder::write(files.library, damaged);
    ::testing::internal::CaptureStderr();
    // Still true: the result speaks for the structure file alone. A damaged library file shows in
    // the log and in the reset values.
    EXPECT_TRUE(store.load(L""));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Could not read library (file corrupted) -- resetting.\n"),
              std::string::npos);
    store.get_stored_info(info);
    EXPECT_TRUE(info.empty());
    EXPECT_TRUE(store.are_stats_empty());
    EXPECT_EQ(store.get_last_vote_sync_time(), 0u);
    // The damaged file did hold a run count of 4, and a valid value read before the fault must not
    // slip through. The values in memory are reset as well, although an intact file would have
    // been merged with them.
    EXPECT_EQ(store.get_library_run_count(), 0u);
    EXPECT_EQ(StorageTestFolder::read(files.library + L".bad"), damaged);
    // The damaged file is moved aside and not copied, so nothing remains under its own name until
    // the next save.
    EXPECT_FALSE(Zelk::IO::file_exists(files.library));
}

TEST(LibraryStructureTest, StructureUpdates)
{
    Files files;
    LibraryStructure& store = files.store;
    store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"One"), L"a", 10);
    // Setting a filter of an unknown family also creates the family, with the middle rank 2 and no
    // downloads.
    EXPECT_EQ(store.get_family(100).m_rank, 2u);
    EXPECT_EQ(store.get_family(100).m_download_count, 0u);
    store.update_rating_info(100, 3, 50, true, true, 2, false);
    store.set_viewed(100, 1, true);
    // The same family and version once more, with a new name, client version and category. This
    // updates the filter in place, and the rating of the family must not fall back to the values
    // of a new one.
    store.set_filter_info(100, 1, 4, Zelk::LocalizedString(L"One b"), L"a", 11);
    EXPECT_TRUE(store.get_filter(100, 1).is_viewed()); // kept for the same version
    EXPECT_EQ(store.get_filter(100, 1).m_client_version, 4);
    EXPECT_EQ(store.get_family(100).m_category, 11); // only the category changes
    EXPECT_EQ(store.get_family(100).m_rank, 3u);
    EXPECT_EQ(store.get_family_category(100), 11);
    // For an unknown family this lookup gives 0, where get_family would throw.
    EXPECT_EQ(store.get_family_category(999), 0);

    // A family's versions: from 0 upward, whatever lies around them.
    const int32_t last = std::numeric_limits<int32_t>::max();
    // Surrounds family 100 with near misses: version -1 lies just below its range, and version 0
    // of family 101 follows straight after it.
    for (const auto& [family, version] :
         std::vector<std::pair<int32_t, int32_t>>{{100, -1}, {100, 0}, {100, 2}, {101, 0}, {last, 1}, {last, last}})
        store.set_filter_info(family, version, 3, Zelk::LocalizedString(L"v"), L"", 10);
    std::vector<int32_t> versions;
    for (const auto& [key, filter] : store.get_family_filters(100))
        versions.push_back(key.m_version);
    EXPECT_EQ(versions, (std::vector<int32_t>{0, 1, 2}));
    // Versions 1 and 2147483647 both belong to the family, so the upper end of the range is
    // included.
    EXPECT_EQ(std::ranges::distance(store.get_family_filters(last)), 2);
    EXPECT_TRUE(store.get_family_filters(99).empty());

    // Removing versions removes a family only with its last version, and its statistics with it.
    store.increment_usage_count(101);
    // Family 555 is unknown and is passed over without an error. Family 101 loses its only version
    // and goes, while family 100 still has the versions 1 and 2 and stays.
    store.remove_filters({FilterKey(101, 0), FilterKey(100, 0), FilterKey(555, 5)});
    EXPECT_TRUE(store.has_family(100));
    EXPECT_FALSE(store.has_family(101));
    EXPECT_TRUE(store.are_stats_empty());
    store.remove_filters({FilterKey(100, 1), FilterKey(100, 2)});
    EXPECT_FALSE(store.has_family(100)); // the version -1 does not count
    EXPECT_TRUE(store.has_filter(100, -1));

    // Clearing the structure keeps the filters until their families come back.
    store.put_category({Zelk::LocalizedString(L"Wood"), 10, 1});
    store.set_categories_list_revision(5);
    store.clear_structure();
    EXPECT_EQ(store.get_categories_list_revision(), 0);
    EXPECT_EQ(store.find_category(10), nullptr);
    EXPECT_FALSE(store.has_family(last));
    // Families, categories and revision are gone but the filter remains, for now without a family.
    // Adding the family again is all it takes to make the pair whole.
    EXPECT_TRUE(store.has_filter(last, 1));
    Family family;
    family.m_id = last;
    family.m_category = 10;
    store.add_family(family);
    family.m_category = 12;
    store.add_family(family); // an existing family stays
    // The second call brought category 12. It must not overwrite the family, so adding is no way
    // to update one.
    EXPECT_EQ(store.get_family(last).m_category, 10);

    store.mark_all_viewed();
    EXPECT_TRUE(store.get_filter(last, last).is_viewed());
}

TEST(LibraryStructureTest, ErrorsOfLookupsAndCounters)
{
    Files files;
    LibraryStructure& store = files.store;
    store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"F"), L"", 10);
    // The family is known here and only the version is missing. The lookup by family on its own
    // has a different message, checked next.
    EXPECT_EQ(message_of([&] { store.get_filter(100, 2); }),
              L"Filter family (100) and version (2) could not be found.");
    EXPECT_EQ(message_of([&] { store.get_family(7); }), L"Filter family (7) could not be found.");
    EXPECT_EQ(message_of([&] { store.set_viewed(100, 2, true); }),
              L"Could not update rating info for unknown filter (100, 2).");
    EXPECT_EQ(message_of([&] { store.increment_usage_count(7); }),
              L"Could not increment usage counter for unknown filter (7).");
    EXPECT_EQ(message_of([&] { store.add_eye_count(7, 1); }),
              L"Could not increment eye counter for unknown filter (7).");
    EXPECT_EQ(message_of([&] { store.get_stat_counter(7, 1); }), L"Could not get stat counter for unknown filter (7).");
    // Family 7 does not exist either, but the rank is checked first, so the message speaks of the
    // rank.
    EXPECT_EQ(message_of([&] { store.update_rating_info(7, 0, 0, false, false, 0, false); }),
              L"Unexpected rank value (0).");
    EXPECT_EQ(message_of([&] { store.get_filter(100, 1).get_view_state(100, 2, 1); }),
              L"Unexpected filter (100, 2) argument to get view state for (100, 1).");
    EXPECT_THROW(store.get_view_state(100, 2, 1), Zelk::ArgumentError);

    ::testing::internal::CaptureStderr();
    // With a valid rank an unknown family is merely logged and the call returns. The other setters
    // throw in that case.
    store.update_rating_info(7, 2, 0, false, false, 0, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Could not update rating info for unknown filter (7).\n");

    // The kind of counter is checked only once the family has statistics. Before that any number
    // gives 0, so the same call must fail after the increment below.
    EXPECT_EQ(store.get_stat_counter(100, 7), 0u); // no statistics yet: any kind
    store.increment_usage_count(100);
    EXPECT_EQ(message_of([&] { store.get_stat_counter(100, 7); }), L"Unexpected filter stat type rank (7).");

    // Counters stop at their largest value instead of wrapping to 0.
    store.add_eye_count(100, 4000000000u);
    // Twice 4000000000 is 8000000000, above the largest value 4294967295. Plain addition would
    // wrap around to 3705032704, which looks like a valid count.
    store.add_eye_count(100, 4000000000u);
    EXPECT_EQ(store.get_stat_counter(100, LibraryStructure::STAT_EYE), std::numeric_limits<uint32_t>::max());

    // The filter was never marked as viewed. The answer changes only with the third argument: 2
    // differs from version 1 and gives false, 1 matches it and gives true.
    EXPECT_FALSE(store.get_view_state(100, 1, 2));
    EXPECT_TRUE(store.get_view_state(100, 1, 1)); // installed counts as seen
}

TEST(LibraryStructureTest, DayCodes)
{
    // Months count from 0, so this is 15 March. The number fits 512 for each year since 1900, 32
    // for each month, plus the day: 124 * 512 + 2 * 32 + 15 = 63567.
    EXPECT_EQ(make_day_code(2024, 2, 15), 63567u);
    // From 31 January to 1 February the code rises by 2, because each month takes 32 places. Codes
    // keep dates in order, but their difference is not always a number of days.
    EXPECT_EQ(make_day_code(2024, 1, 1) - make_day_code(2024, 0, 31), 2u);
    // The first year allowed is 1900, and the months run from 0 to 11. Anything outside throws
    // instead of giving a code that stands for another date.
    EXPECT_THROW(make_day_code(1899, 0, 1), Zelk::StateError);
    EXPECT_THROW(make_day_code(2024, 12, 1), Zelk::StateError);
    const uint32_t today = LibraryStructure::get_current_day();
    EXPECT_GT(today, make_day_code(2024, 0, 1));

    Files files;
    LibraryStructure& store = files.store;
    // Without a recorded first download the answer is false, even for 0 days, so an unset day does
    // not look like one long past.
    EXPECT_FALSE(store.has_days_passed_since_first_download(today, 0));
    store.note_first_download_day();
    EXPECT_EQ(store.get_download_filter_first_day(), today);
    EXPECT_TRUE(Zelk::IO::file_exists(files.library));
    // Removing the file makes a second save visible: if the next call wrote anything, the file
    // would be back.
    Zelk::IO::delete_file(files.library);
    store.note_first_download_day(); // already set: no second save
    EXPECT_FALSE(Zelk::IO::file_exists(files.library));

    EXPECT_TRUE(store.has_days_passed_since_first_download(today, 0));
    EXPECT_FALSE(store.has_days_passed_since_first_download(today, 1));
    EXPECT_TRUE(store.has_days_passed_since_first_download(today + 2, 2));
    // The day asked about lies before the recorded one. No waiting time can be worked out from
    // that, so any number of days counts as passed; otherwise a wrong clock could block the caller
    // for years.
    EXPECT_TRUE(store.has_days_passed_since_first_download(today - 1, 1000)); // clock set back

    // This setter saves by itself. The file was deleted above, so the text found below can only
    // come from this call.
    store.set_last_usage_permission_form_displayed_day(today);
    EXPECT_NE(StorageTestFolder::read(files.library)
                  .find("<LastUsagePermissionFormDisplayedDay value=\"" + std::to_string(today) + "\"/>"),
              std::string::npos);
}

// A record whose group, category or family the store does not hold (as an answer of the library service may
// leave it) is not written: written, it would make the whole file fail its load. Everything placed is kept.
TEST(LibraryStructureTest, RecordsWithoutTheirPlaceAreLeftOutOfTheSavedStructure)
{
    Files files;
    LibraryStructure& store = files.store;
    // Creates all four families along with their filters. Clearing the structure then drops the
    // families and keeps the filters, which is how a filter can end up without a family.
    store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"Placed"), L"a", 10);
    store.set_filter_info(200, 1, 3, Zelk::LocalizedString(L"In Stone"), L"b", 20);
    store.set_filter_info(300, 1, 3, Zelk::LocalizedString(L"Nowhere"), L"c", 30);
    store.set_filter_info(400, 1, 3, Zelk::LocalizedString(L"Orphan"), L"d", 10);
    // A categories-list update in which family 400 does not come back.
    store.clear_structure();
    store.set_categories_list_revision(3);
    store.put_group({Zelk::LocalizedString(L"Effects"), 1, FilterType(1), 5});
    store.put_category({Zelk::LocalizedString(L"Wood"), 10, 1});
    store.put_category({Zelk::LocalizedString(L"Stone"), 20, 2}); // group 2 is unknown
    // Family 400 is left out on purpose. Family 200 does have its category, but that category
    // lacks its group, so the gap has to be carried down from one level to the next.
    for (const auto& [id, category] :
         std::vector<std::pair<int32_t, int32_t>>{{100, 10}, {200, 20}, {300, 30}}) // category 30 is unknown
    {
        Family family;
        family.m_id = id;
        family.m_category = category;
        family.m_rank = 2;
        store.add_family(family);
    }
    ::testing::internal::CaptureStderr();
    store.save_structure();
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The six are category 20, the families 200 and 300, and the filters of 200, 300 and 400.
    // Family 200 and its filter count because the category they depend on is itself left out.
    EXPECT_NE(log.find("Library structure: 6 records without their group, category or family were left out of"),
              std::string::npos)
        << log;

    LibraryStructure reader(files.structure, files.library);
    // Loading is the real proof: one remaining record without its place would make the whole file
    // count as damaged and the store come back empty.
    ASSERT_TRUE(reader.load(L""));
    EXPECT_EQ(reader.get_categories_list_revision(), 3);
    EXPECT_NE(reader.find_category(10), nullptr);
    EXPECT_EQ(reader.find_category(20), nullptr);
    EXPECT_TRUE(reader.has_family(100));
    EXPECT_TRUE(reader.has_filter(100, 1));
    for (int32_t id : {200, 300, 400})
    {
        SCOPED_TRACE(id);
        EXPECT_FALSE(reader.has_family(id));
        EXPECT_FALSE(reader.has_filter(id, 1));
    }
}

// A failed write leaves the old file and the data in memory as they were.
TEST(LibraryStructureTest, FailedSaveReachesTheCaller)
{
    StorageTestFolder folder;
    // The folder "missing" is not created, so every write to these paths has to fail.
    LibraryStructure store(folder.file(L"missing/LibraryStructure.xml"), folder.file(L"missing/Library.xml"));
    store.set_categories_list_revision(3);
    EXPECT_ANY_THROW(store.save_structure());
    EXPECT_ANY_THROW(store.set_last_balloon_permission_form_displayed_day(5));
    // The setter stores the value first and saves afterwards. The exception concerns the file
    // only, and a later save can still write the 5.
    EXPECT_EQ(store.get_last_balloon_permission_form_displayed_day(), 5u);
    // A failed save leaves nothing behind, neither a partial file nor the missing folder.
    EXPECT_EQ(folder.list(), std::vector<std::wstring>{});
}

// Two programs share the library folder (the application and the plug-in): one that changed nothing since it read
// the files does not put its older copy back over what the other wrote meanwhile.
TEST(LibraryStructureTest, AStoreThatChangedNothingKeepsWhatAnotherWroteSince)
{
    Files files;
    files.store.put_group({Zelk::LocalizedString(L"Textures"), 2, FilterType(2), 1});
    files.store.save_structure();
    files.store.save_library();
    // Reads the state with one group and a run count of 0. From here on this store is out of date
    // as soon as the other one writes.
    LibraryStructure idle(files.structure, files.library);
    ASSERT_TRUE(idle.load(L""));
    files.store.put_group({Zelk::LocalizedString(L"Effects"), 3, FilterType(1), 2});
    files.store.increment_library_run_count();
    files.store.save_structure();
    files.store.save_library();
    const std::string structure = StorageTestFolder::read(files.structure);
    const std::string library = StorageTestFolder::read(files.library);
    // Whether to write depends on what this store itself last read or wrote, not on a comparison
    // with the file as it is now. Compared with the newer file its document would differ, and the
    // save would undo the other program's work.
    idle.save_structure();
    idle.save_library();
    EXPECT_EQ(StorageTestFolder::read(files.structure), structure);
    EXPECT_EQ(StorageTestFolder::read(files.library), library);
}

// A save writes a file only when the document differs from what the file holds as last read or written: a
// store loaded and saved unchanged leaves both files alone, a change rewrites its own file only, and a file
// removed meanwhile is written again.
TEST(LibraryStructureTest, UnchangedDocumentsAreNotWrittenAgain)
{
    namespace fs = std::filesystem;
    Files files;
    files.store.put_group({Zelk::LocalizedString(L"Textures"), 2, FilterType(2), 1});
    files.store.put_category({Zelk::LocalizedString(L"Wood"), 10, 2});
    files.store.set_filter_info(100, 1, 3, Zelk::LocalizedString(L"A"), L"ann", 10);
    files.store.add_search_request(L"oak");
    files.store.increment_usage_count(100);
    files.store.save_structure();
    files.store.save_library();
    const std::string structure = StorageTestFolder::read(files.structure);
    const std::string library = StorageTestFolder::read(files.library);
    // An old time stamp that any write replaces.
    const auto age = [](const std::wstring& path) {
        // Two days back, so that a write during the test gives a clearly different time even where
        // the file system keeps coarse time stamps.
        fs::last_write_time(fs::path(path), fs::file_time_type::clock::now() - std::chrono::hours(48));
        // Read back instead of returning the value that was set, because the file system may round
        // it and the comparisons below are exact.
        return fs::last_write_time(fs::path(path));
    };
    const auto stamp = [](const std::wstring& path) { return fs::last_write_time(fs::path(path)); };

    // The writer itself saving again, unchanged.
    auto structure_time = age(files.structure);
    auto library_time = age(files.library);
    files.store.save_structure();
    files.store.save_library();
    // Comparing the content would not be enough, as writing the same text again leaves it equal.
    // Only the time stamp shows that the file was left alone.
    EXPECT_EQ(stamp(files.structure), structure_time);
    EXPECT_EQ(stamp(files.library), library_time);

    // Another store that read the files.
    LibraryStructure reader(files.structure, files.library);
    ASSERT_TRUE(reader.load(L""));
    // This store has read the files but never written them, so what a load took in must count as
    // the state of the file, just like the store's own last save.
    reader.save_structure();
    reader.save_library();
    EXPECT_EQ(stamp(files.structure), structure_time);
    EXPECT_EQ(stamp(files.library), library_time);

    reader.increment_library_run_count();
    reader.save_structure();
    reader.save_library();
    // The run count belongs to the library file, so only that file gets a new time. The two
    // documents are tracked separately.
    EXPECT_EQ(stamp(files.structure), structure_time);
    EXPECT_NE(stamp(files.library), library_time);
    EXPECT_NE(StorageTestFolder::read(files.library), library);
    EXPECT_NE(StorageTestFolder::read(files.library).find("<LibraryRunCount value=\"1\"/>"), std::string::npos);

    // The document has not changed since it was read, so a check of the document alone would skip
    // the save and the file would stay lost.
    fs::remove(fs::path(files.structure));
    reader.save_structure();
    // The reader reproduces byte for byte what the first store wrote. The comparison of documents
    // relies on this: the same data must give the same text in whichever store it is held.
    EXPECT_EQ(StorageTestFolder::read(files.structure), structure);
}
