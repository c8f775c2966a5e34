// The window-free rules of the download window and the submission wizard, as tables: list orders with ties,
// category counts, which submissions may be updated, the category order, the images rendered for 1, 2 and 3
// presets with their slots, and the ids a new filter and an update are submitted with.
#include "Application/OnlineLibrary/LibraryListRules.h"
#include "Application/OnlineLibrary/NewFilterPageRules.h"
#include "Application/OnlineLibrary/NewUpdatePageRules.h"
#include "Application/OnlineLibrary/ReadyPageRules.h"
#include "Application/OnlineLibrary/RenderPageRules.h"

#include "support/ExceptionMessage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using PVN::LibraryListItem;
using PVN::LibraryListKind;
using PVNLib::Version;

std::vector<std::int32_t> families(const std::vector<LibraryListItem>& items)
{
    std::vector<std::int32_t> ids;
    for (const LibraryListItem& item : items)
        ids.push_back(item.family_id);
    return ids;
}

LibraryListItem item(std::int32_t family, std::int32_t rank = 2, std::int32_t group = 0, std::int32_t category = 0)
{
    LibraryListItem entry;
    entry.family_id = family;
    entry.rank = rank;
    entry.group_position = group;
    entry.category_position = category;
    return entry;
}

TEST(LibraryListRules, EachListHasItsOrder)
{
    const std::vector<LibraryListItem> library = {item(5, 1), item(9, 3), item(7, 2), item(3, 1), item(8, 2)};
    const struct
    {
        LibraryListKind kind;
        bool popular_first;
        std::vector<std::int32_t> order;
    } rows[] = {
        {LibraryListKind::library_category, false, {9, 8, 7, 5, 3}},
        // Ranks 2 and 3 stay together newest first; only rank 1 goes to the end.
        {LibraryListKind::library_category, true, {9, 8, 7, 5, 3}},
    };
    for (const auto& row : rows)
    {
        std::vector<LibraryListItem> items = library;
        PVN::sort_library_list(items, row.kind, row.popular_first);
        EXPECT_EQ(families(items), row.order);
    }
    std::vector<LibraryListItem> mixed = {item(1, 1), item(2, 3), item(3, 1), item(4, 2)};
    PVN::sort_library_list(mixed, LibraryListKind::library_category, true);
    EXPECT_EQ(families(mixed), (std::vector<std::int32_t>{4, 2, 3, 1}));

    // The library's order: group, then category, then the newest family; equal items keep their order.
    std::vector<LibraryListItem> downloads = {item(10, 2, 1, 0), item(11, 2, 0, 2), item(12, 2, 0, 2),
                                              item(13, 2, 0, 1), item(12, 2, 0, 2)};
    downloads[4].version_id = 7;
    for (const LibraryListKind kind : {LibraryListKind::downloads, LibraryListKind::updates})
    {
        std::vector<LibraryListItem> items = downloads;
        PVN::sort_library_list(items, kind, true);
        EXPECT_EQ(families(items), (std::vector<std::int32_t>{13, 12, 12, 11, 10}));
        EXPECT_EQ(items[1].version_id, 0);
        EXPECT_EQ(items[2].version_id, 7);
    }

    // Search results by relevance; the sort choice does not apply; one without relevance is an error.
    std::vector<LibraryListItem> found = {item(1), item(2), item(3)};
    const double relevance[] = {0.2, 0.9, 0.5};
    for (std::size_t i = 0; i < found.size(); ++i)
    {
        found[i].has_relevance = true;
        found[i].relevance = relevance[i];
    }
    PVN::sort_library_list(found, LibraryListKind::search, true);
    EXPECT_EQ(families(found), (std::vector<std::int32_t>{2, 3, 1}));
    found.push_back(item(4));
    found.back().version_id = 6;
    EXPECT_EQ(ParvaneTest::message_of([&] { PVN::sort_library_list(found, LibraryListKind::search, false); }),
              L"Unexpected filter (4, 6), could not get it's relevancy.");
}

TEST(LibraryListRules, CountsAfterTheCategoryName)
{
    std::vector<LibraryListItem> items(4);
    items[0].state = 1; // installed: viewed
    items[1].viewed = true;
    items[2].state = 3;
    items[3].state = 4;
    const struct
    {
        LibraryListKind kind;
        bool hide;
        std::uint32_t count;
    } rows[] = {
        {LibraryListKind::library_category, false, 2}, {LibraryListKind::library_category, true, 2},
        {LibraryListKind::updates, false, 2},          {LibraryListKind::downloads, true, 4},
        {LibraryListKind::search, false, 4},           {LibraryListKind::search, true, 3},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PVN::count_library_list(items, row.kind, row.hide), row.count) << static_cast<int>(row.kind);
    EXPECT_EQ(PVN::count_library_list({}, LibraryListKind::library_category, false), 0u);
}

TEST(NewUpdatePageRules, OnlySubmissionsOfThisProgramOrOlderMayBeUpdated)
{
    const Version program(10, 2);
    const struct
    {
        Version submission;
        bool updatable;
    } versions[] = {{Version(10, 2), true},
                    {Version(10, 1), true},
                    {Version(9, 99), true},
                    {Version(10, 3), false},
                    {Version(11, 0), false}};
    for (const auto& row : versions)
        EXPECT_EQ(PVN::is_updatable_submission(row.submission, program), row.updatable)
            << row.submission.get_major() << "." << row.submission.get_minor();

    const auto record = [](const wchar_t* name, int major, int minor) {
        return PVNLib::UserFilterRecord(1, name, 1, major, minor, false);
    };
    const struct
    {
        std::vector<PVNLib::UserFilterRecord> submissions;
        bool available;
        bool same_name;
        bool has_submissions;
    } rows[] = {
        {{}, false, false, false},
        {{record(L"Glow", 11, 0)}, false, false, true},
        {{record(L"Glow", 10, 3), record(L"Wood", 10, 0)}, true, false, true},
        // A newer submission of the same name does not preselect the update.
        {{record(L"Glow", 11, 0), record(L"Wood", 10, 0)}, true, false, true},
        {{record(L"Wood", 10, 0), record(L"Glow", 9, 0)}, true, true, true},
        // Names compare exactly.
        {{record(L"glow", 10, 0), record(L"Glow ", 10, 0)}, true, false, true},
    };
    for (const auto& row : rows)
    {
        const PVN::UpdateOption option = PVN::find_update_option(row.submissions, L"Glow", program);
        EXPECT_EQ(option.available, row.available) << row.submissions.size();
        EXPECT_EQ(option.same_name, row.same_name) << row.submissions.size();
        EXPECT_EQ(option.has_submissions, row.has_submissions) << row.submissions.size();
    }
}

TEST(NewFilterPageRules, CategoriesGoByGroupOrderThenName)
{
    std::vector<PVN::OfferedCategory> categories = {
        {1, 2, L"Blurs"}, {2, 1, L"Noise"}, {3, 1, L"Glow"},         {4, 1, L"Glows"},
        {5, 2, L"Art"},   {6, 1, L"glow"},  {7, 1, L"\u00c9toiles"}, {8, 1, L"Glow"},
    };
    std::stable_sort(categories.begin(), categories.end(), PVN::category_goes_first);
    std::vector<std::int32_t> ids;
    for (const PVN::OfferedCategory& category : categories)
        ids.push_back(category.category_id);
    // Capitals before small letters before accented ones (code units); a prefix first; equal names tie.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 8, 4, 2, 6, 7, 5, 1}));
    EXPECT_FALSE(PVN::category_goes_first(categories[0], categories[1]));
    EXPECT_FALSE(PVN::category_goes_first(categories[1], categories[0]));
}

TEST(RenderPageRules, PresetsFirstThenVariations)
{
    const auto schedule = [](std::uint32_t presets) {
        std::vector<std::tuple<std::uint32_t, std::int32_t, std::uint32_t>> rows;
        for (const PVN::SubmissionImage& image : PVN::get_submission_images(presets))
            rows.emplace_back(image.preset, image.randomization_level, image.seed);
        return rows;
    };
    using Row = std::tuple<std::uint32_t, std::int32_t, std::uint32_t>;
    EXPECT_EQ(schedule(1), (std::vector<Row>{{0, -1, 0},
                                             {0, 1, 5011},
                                             {0, 1, 10022},
                                             {0, 1, 15033},
                                             {0, 1, 20044},
                                             {0, 1, 25055},
                                             {0, 1, 30066},
                                             {0, 1, 35077},
                                             {0, 1, 40088}}));
    EXPECT_EQ(schedule(2), (std::vector<Row>{{0, -1, 0},
                                             {1, -1, 0},
                                             {1, 1, 10022},
                                             {0, 1, 15033},
                                             {1, 1, 20044},
                                             {0, 1, 25055},
                                             {1, 1, 30066},
                                             {0, 1, 35077},
                                             {1, 1, 40088}}));
    EXPECT_EQ(schedule(3), (std::vector<Row>{{0, -1, 0},
                                             {1, -1, 0},
                                             {2, -1, 0},
                                             {2, 1, 15033},
                                             {0, 1, 20044},
                                             {1, 1, 25055},
                                             {2, 1, 30066},
                                             {0, 1, 35077},
                                             {1, 1, 40088}}));
    EXPECT_EQ(schedule(12).size(), 9u);
    EXPECT_EQ(std::get<0>(schedule(12).back()), 8u);
    EXPECT_EQ(std::get<1>(schedule(12).back()), -1);
    // A filter without presets has nothing to render: refused before rendering, never a division by zero.
    EXPECT_THROW(PVN::get_submission_images(0), Zelk::StateError);

    EXPECT_EQ(PVN::get_submission_slot_count(0), 10u);
    EXPECT_EQ(PVN::get_submission_slot_count(1), 18u);
    EXPECT_EQ(PVN::get_submission_slot_count(2), 17u);
    const struct
    {
        std::int32_t type;
        std::uint64_t bit;
        std::uint32_t slot;
    } slots[] = {
        {1, 8192, 10},   {1, 4, 11},    {1, 2, 12},    {1, 4096, 13}, {1, 128, 14}, {1, 16384, 15}, {1, 512, 16},
        {1, 256, 17},    {2, 1024, 10}, {2, 2048, 11}, {2, 4096, 12}, {2, 128, 13}, {2, 32768, 14}, {2, 65536, 15},
        {2, 131072, 16}, {0, 8192, 0},  {0, 1, 0},     {1, 1, 0},     {2, 8192, 0}, {1, 0, 0},      {2, 0, 0},
    };
    for (const auto& row : slots)
        EXPECT_EQ(PVN::get_submission_slot_offset(row.type, row.bit), row.slot) << row.type << " " << row.bit;
    // Every surface slot of a type is distinct and inside the slot count.
    for (const std::int32_t type : {1, 2})
    {
        std::vector<std::uint32_t> used;
        for (std::uint64_t bit = 2; bit != 0 && bit <= 131072; bit <<= 1)
            if (const std::uint32_t slot = PVN::get_submission_slot_offset(type, bit); slot != 0)
                used.push_back(slot);
        std::sort(used.begin(), used.end());
        EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end());
        EXPECT_EQ(used.size() + 10, PVN::get_submission_slot_count(type));
        EXPECT_LT(used.back(), PVN::get_submission_slot_count(type));
    }
}

TEST(ReadyPageRules, ANewFilterAndAnUpdateCarryTheirIds)
{
    const struct
    {
        bool new_filter;
        std::int32_t original_type;
        std::int32_t category;
        std::int32_t family;
    } rows[] = {
        {true, 1, 42, 0},
        {true, 2, 42, 0},
        {false, 1, 0, 700},
        {false, 2, 42, 700},
    };
    for (const auto& row : rows)
    {
        const PVN::SubmissionIds ids = PVN::get_submission_ids(row.new_filter, 42, 700, row.original_type, 1);
        EXPECT_EQ(ids.category_id, row.category) << row.new_filter << row.original_type;
        EXPECT_EQ(ids.family_id, row.family) << row.new_filter << row.original_type;
    }
}

} // namespace
