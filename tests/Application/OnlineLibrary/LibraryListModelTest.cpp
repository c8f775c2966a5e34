// The download window's lists over the application's library client (on the loopback test service): the
// category rows with separators, counts and bold face, the family map, each category's order, search results
// by relevance and hiding of installed filters, and names from the library shown as the plain text they are.
#include "Application/OnlineLibrary/ConnectServerForm.h"
#include "Application/OnlineLibrary/LibraryListModel.h"

#include "Application/OnlineLibraryFixture.h"
#include "Application/Services/ServicesHost.h"

#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadStorage.h"

#include "support/ExceptionMessage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

namespace
{

using namespace ParvaneApplicationTest;
using PVNLib::DownloadCategory;
using PVNLib::FilterUpdateInfo;

// Builds a small library in memory over the shared fixture and checks what the list model makes of
// it. SetUp writes names, groups and ranks into the library's structure, then add() fills the
// download storage with records that refer to those families. The tests read the storage back
// through short-lived models, so any change a test makes to the storage shows up in the next call.
// Rows are addressed by index: the three library categories are 0 to 2, followed by downloads,
// search and updates.
class LibraryListModelTest : public OnlineLibraryFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because open_library() comes from it and the storage
        // pointer below depends on that library.
        OnlineLibraryFixture::SetUp();
        storage = &open_library().get_download_storage();
        PVNLib::LibraryStructure& store = storage->get_store();
        // For a newer program, so that a search looks at names and authors alone and fetches no filter file.
        const int major = PVNLib::get_application_version().get_major() + 1;
        store.put_group({Zelk::LocalizedString(L"Effects"), 1, PVNLib::FilterType(PVNLib::FilterType::EFFECT), 1});
        store.put_group({Zelk::LocalizedString(L"Textures"), 2, PVNLib::FilterType(PVNLib::FilterType::TEXTURE), 2});
        // The numbers here are category id, then group. add() takes them the other way round, so
        // Glows is {5, 1} here and (1, 5) there.
        store.put_category({Zelk::LocalizedString(L"Glows"), 5, 1});
        store.put_category({Zelk::LocalizedString(L"<b>Rays</b>"), 6, 1});
        store.put_category({Zelk::LocalizedString(L"Wood"), 7, 2});
        // (family, category, rank, name)
        const struct
        {
            std::int32_t family, category;
            std::uint32_t rank;
            const wchar_t* name;
        } filters[] = {
            {9100, 5, 1, L"Soft glow"}, {9103, 5, 3, L"Halo halo"},    {9101, 5, 2, L"Neon halo"},
            {9104, 5, 1, L"Bloom"},     {9102, 6, 2, L"<i>Sun</i>\n"}, {9110, 7, 2, L"Oak"},
            {9111, 7, 2, L"Ash"},
        };
        for (const auto& filter : filters)
        {
            store.set_filter_info(filter.family, 1, major, Zelk::LocalizedString(filter.name), L"A. <u>Author</u>",
                                  filter.category);
            // Only the rank differs between families, so it alone separates them in the popular
            // order; equal ranks fall back to the newest family.
            store.update_rating_info(filter.family, filter.rank, 0, false, false, 0, false);
        }
        // Each pair is family and state. State 1 marks an installed filter (9101 and 9111), state
        // 2 one that is not installed. Family 9100 is put in two categories on purpose, to test
        // which one the family map picks.
        add(L"Glows", 1, 5, {{9100, 2}, {9103, 2}, {9101, 1}, {9104, 2}});
        add(L"<b>Rays</b>", 1, 6, {{9102, 2}, {9100, 2}});
        add(L"Wood", 2, 7, {{9110, 2}, {9111, 1}});
    }
    // Creates one library category and a version 1 record for each family. The names and ranks
    // must already be in the structure, as the record itself carries only state, family and
    // version.
    void add(const std::wstring& name, std::int32_t group, std::int32_t id,
             const std::vector<std::pair<std::int32_t, std::int32_t>>& families)
    {
        DownloadCategory& category = storage->add_library_category(name, group, id);
        for (const auto& [family, state] : families)
        {
            // A family listed in two categories gets two separate records, one per call. Each
            // record goes both into its category, which the rows come from, and into the index.
            // The fixture does not delete it.
            auto* record = new FilterUpdateInfo(state, family, 1, storage->get_store());
            category.push_back(record);
            storage->index_record(*record);
        }
    }
    // Returns the family ids in display order: get_rows() picks the rows, leaving out installed
    // ones when hide is set, and sort_rows() then reorders that same vector in place.
    std::vector<std::int32_t> families(std::uint32_t category, bool hide, bool popular)
    {
        std::vector<std::int32_t> ids;
        std::vector<DownloadCategory::Position> rows = model().get_rows(category, hide);
        model().sort_rows(category, rows, popular);
        for (const DownloadCategory::Position& row : rows)
            ids.push_back((*row)->get_family_id());
        return ids;
    }
    PVN::LibraryListModel model() { return PVN::LibraryListModel(*storage); }

    // Borrowed from the opened library, and null until SetUp has run.
    PVNLib::DownloadStorage* storage = nullptr;
};

TEST_F(LibraryListModelTest, CategoriesShowSeparatorsCountsAndTheirNamesAsText)
{
    PVN::LibraryListModel lists = model();
    ASSERT_EQ(lists.get_category_count(), 6u);
    const auto rows = lists.get_category_rows(false);
    const struct
    {
        const wchar_t* name;
        bool separator;
        // Installed filters are not counted: Glows holds four families, but 9101 is installed,
        // which leaves 3. Wood holds two and shows 1. The separator falls on the last category of
        // each group, Rays for group 1 and Wood for group 2.
        std::uint32_t count;
        bool bold;
    } expected[] = {
        {L"Glows", false, 3, true},      {L"<b>Rays</b>", true, 2, true}, {L"Wood", true, 1, true},
        {L"Downloads", false, 0, false}, {L"Search", false, 0, false},    {L"Updates", false, 0, false},
    };
    // Stops the test on a size mismatch, since the loop indexes both arrays by the same number.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t index = 0; index < rows.size(); ++index)
    {
        EXPECT_EQ(rows[index].name, expected[index].name) << index;
        EXPECT_EQ(rows[index].separator, expected[index].separator) << index;
        EXPECT_EQ(rows[index].count, expected[index].count) << index;
        EXPECT_EQ(rows[index].bold, expected[index].bold) << index;
    }

    // Viewing a filter lowers its category's count; a downloaded filter counts in "Downloads".
    FilterUpdateInfo& neon = storage->find_filter(9101, 1);
    FilterUpdateInfo& halo = storage->find_filter(9103, 1);
    EXPECT_FALSE(lists.is_viewed(halo));
    lists.mark_viewed(halo);
    EXPECT_TRUE(lists.is_viewed(halo));
    // Nothing marked this one; being installed is enough to count as viewed.
    EXPECT_TRUE(lists.is_viewed(neon)) << "installed";
    EXPECT_TRUE(storage->add_to_downloads(storage->find_filter(9104, 1)));
    const auto after = lists.get_category_rows(false);
    // Down from 3 by the viewed 9103 alone. The downloaded 9104 still counts here as well as in
    // Downloads.
    EXPECT_EQ(after[0].count, 2u);
    EXPECT_EQ(after[3].count, 1u);
    EXPECT_FALSE(after[3].bold);

    EXPECT_EQ(lists.get_kind(2), PVN::LibraryListKind::library_category);
    EXPECT_EQ(lists.get_kind(3), PVN::LibraryListKind::downloads);
    EXPECT_EQ(lists.get_kind(4), PVN::LibraryListKind::search);
    EXPECT_EQ(lists.get_kind(5), PVN::LibraryListKind::updates);
    // A family in two library categories maps to the first.
    EXPECT_EQ(lists.map_families(), (std::map<std::int32_t, std::uint32_t>{
                                        {9100, 0}, {9101, 0}, {9102, 1}, {9103, 0}, {9104, 0}, {9110, 2}, {9111, 2}}));

    const FilterUpdateInfo& sun = storage->find_filter(9102, 1);
    // Markup stays as typed, while the line break in the stored name becomes a space.
    EXPECT_EQ(PVN::LibraryListModel::get_title(sun), L"<i>Sun</i> ");
    EXPECT_EQ(PVN::LibraryListModel::get_author_line(sun), L"by A. <u>Author</u>");
}

TEST_F(LibraryListModelTest, EachCategoryHasItsOrderAndHidesInstalledFilters)
{
    // Recent first: the newest family first; popular first: rank 1 families after the others.
    EXPECT_EQ(families(0, false, false), (std::vector<std::int32_t>{9104, 9103, 9101, 9100}));
    EXPECT_EQ(families(0, false, true), (std::vector<std::int32_t>{9103, 9101, 9104, 9100}));
    EXPECT_EQ(families(0, true, false), (std::vector<std::int32_t>{9104, 9103, 9100}));
    EXPECT_EQ(families(2, true, false), (std::vector<std::int32_t>{9110}));
    EXPECT_EQ(families(2, false, false), (std::vector<std::int32_t>{9111, 9110}));

    // The download list in the library's order: by group, then category, then the newest family.
    for (const std::int32_t family : {9100, 9110, 9102, 9104})
        EXPECT_TRUE(storage->add_to_downloads(storage->find_filter(family, 1)));
    EXPECT_FALSE(storage->add_to_downloads(storage->find_filter(9101, 1))) << "installed";
    // The result follows neither the order of adding nor the popular flag: 9104 and 9100 from
    // Glows, then 9102 from Rays, then 9110 from the second group.
    EXPECT_EQ(families(3, false, true), (std::vector<std::int32_t>{9104, 9100, 9102, 9110}));

    // Search results must come with their relevance.
    storage->get_category(4).push_back(&storage->find_filter(9100, 1));
    // The record was pushed straight into the search category without a relevance, so listing it
    // must raise an error instead of placing it arbitrarily.
    EXPECT_EQ(ParvaneTest::message_of<Zelk::ArgumentError>([this] { families(4, false, false); }),
              L"Unexpected filter (9100, 1), could not get it's relevancy.");
    storage->get_category(4).clear();
    // An index past the six categories gives an empty list, not an error.
    EXPECT_TRUE(model().get_rows(9, false).empty());
}

// However many filters a category holds, each one gets its row and its count.
TEST_F(LibraryListModelTest, ALargeCategoryListsEveryFilter)
{
    constexpr std::int32_t COUNT = 10050;
    std::vector<std::pair<std::int32_t, std::int32_t>> many;
    PVNLib::LibraryStructure& store = storage->get_store();
    const int major = PVNLib::get_application_version().get_major() + 1;
    for (std::int32_t family = 20000; family < 20000 + COUNT; ++family)
    {
        store.set_filter_info(family, 1, major, Zelk::LocalizedString(L"Pebble"), L"A. Author", 8);
        store.update_rating_info(family, 2, 0, false, false, 0, false);
        many.push_back({family, 2});
    }
    store.put_category({Zelk::LocalizedString(L"Stones"), 8, 2});
    add(L"Stones", 2, 8, many);
    PVN::LibraryListModel lists = model();
    // Stones is the fourth library category, so it takes index 3 and Downloads moves on to 4.
    const std::vector<std::int32_t> rows = families(3, false, false);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(COUNT));
    // Newest family first, so the list runs from 30049 down to 20000.
    EXPECT_EQ(rows.front(), 20000 + COUNT - 1);
    EXPECT_EQ(rows.back(), 20000);
    EXPECT_EQ(lists.get_category_rows(false)[3].count, static_cast<std::uint32_t>(COUNT));
    EXPECT_EQ(lists.map_families().at(20000), 3u);
}

TEST_F(LibraryListModelTest, SearchResultsComeInTheirRelevance)
{
    {
        PVN::ConnectServerForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        ScriptedAlerts alerts;
        close_running_window_after(120000);
        EXPECT_TRUE(window.search_filters(L"halo"));
        // Any alert shown during the search fails the test, with its text in the report.
        for (const std::wstring& message : alerts.messages())
            ADD_FAILURE() << Zelk::Strings::to_utf8(message);
        watchdog.reset();
        guard.release();
    }
    // Two words in the name weigh more than one; the sort choice does not change the order of results.
    EXPECT_EQ(families(4, false, false), (std::vector<std::int32_t>{9103, 9101}));
    EXPECT_EQ(families(4, false, true), (std::vector<std::int32_t>{9103, 9101}));
    // 9101 is installed, so hiding leaves one result, and the count below agrees.
    EXPECT_EQ(families(4, true, false), std::vector<std::int32_t>{9103});
    const auto rows = model().get_category_rows(true);
    EXPECT_EQ(rows[4].count, 1u) << "installed results are not counted while hidden";
    EXPECT_FALSE(rows[4].bold);
}

} // namespace
