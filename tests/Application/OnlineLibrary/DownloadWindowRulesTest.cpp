// The download window's rules as tables: separators and the family map of the category list, empty list
// messages, the commands of a selection, preset steps and commands, the row after a removal, and the limits
// on what the library sends: names drawn as plain text, previews of a drawable size, and open requests that
// arrive from a nested event loop while they are being processed.
#include "Application/OnlineLibrary/DownloadWindowRules.h"
#include "Application/OnlineLibrary/LibraryOpenRequests.h"

#include "PVNCommon/ExternalRequests.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace
{

using PVN::LibraryListKind;

TEST(DownloadWindowRules, CategorySeparatorsAndFamilies)
{
    // Two groups of library categories, then "Downloads", "Search" and "Updates".
    EXPECT_EQ(PVN::library_category_separators({1, 1, 2}), (std::vector<bool>{false, true, true, false, false, false}));
    EXPECT_EQ(PVN::library_category_separators({}), (std::vector<bool>{false, false, false}));

    // Family 7 is in two library categories and in "Updates"; 8 in two library categories; 9 in "Search" only.
    const auto map = PVN::map_families_to_categories({{7, 8}, {8, 7}, {}, {9}, {7}});
    EXPECT_EQ(map, (std::map<std::int32_t, std::uint32_t>{{7, 4}, {8, 0}, {9, 3}}));
}

TEST(DownloadWindowRules, EmptyListsSayWhy)
{
    // A search text is an argument of the message, never its format.
    const std::wstring search = PVN::library_search_message(L"50% %ls %n");
    EXPECT_EQ(search, L"Your search - 50% %ls %n - did not match any filters.");
    const struct
    {
        LibraryListKind kind;
        std::wstring message;
    } rows[] = {
        {LibraryListKind::search, search},
        {LibraryListKind::downloads, L"The download list is currently empty."},
        {LibraryListKind::updates, L"There are currently no updates for the filters you downloaded."},
        {LibraryListKind::library_category, L"You have already downloaded all filters in this category."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(PVN::empty_library_list_message(row.kind, search), row.message);
}

TEST(DownloadWindowRules, SelectionAllowsAddingAndRemoving)
{
    using Entry = PVN::LibrarySelectionEntry;
    const struct
    {
        std::vector<Entry> selected;
        bool can_add;
        bool can_remove;
    } rows[] = {
        {{}, false, false},
        // Installed and needing a newer program are never added.
        {{{1, false}, {4, false}}, false, false},
        {{{2, false}}, true, false},
        {{{3, false}}, true, false},
        {{{2, true}}, false, true},
        {{{2, true}, {3, false}, {1, false}}, true, true},
    };
    for (const auto& row : rows)
    {
        const PVN::LibrarySelectionActions actions = PVN::get_library_selection_actions(row.selected);
        EXPECT_EQ(actions.can_add, row.can_add) << row.selected.size();
        EXPECT_EQ(actions.can_remove, row.can_remove) << row.selected.size();
    }
}

TEST(DownloadWindowRules, PresetsWrapAndEnableTheirCommands)
{
    const struct
    {
        std::uint32_t page, count, next, previous;
    } steps[] = {
        {0, 0, 0, 0}, {0, 1, 0, 0}, {0, 3, 1, 2}, {1, 3, 2, 0}, {2, 3, 0, 1},
    };
    for (const auto& row : steps)
    {
        EXPECT_EQ(PVN::next_preset_page(row.page, row.count), row.next) << row.page << "/" << row.count;
        EXPECT_EQ(PVN::previous_preset_page(row.page, row.count), row.previous) << row.page << "/" << row.count;
    }

    const struct
    {
        std::uint32_t count;
        bool open;
        std::int32_t type;
        bool step, original;
    } commands[] = {
        {0, false, 1, false, false},
        {1, true, 1, false, true},
        {2, true, 1, true, true},
        // A texture has no original to show.
        {2, true, 0, true, false},
        {3, false, 0, true, true},
    };
    for (const auto& row : commands)
    {
        const PVN::PresetCommands enabled = PVN::get_preset_commands(row.count, row.open, row.type);
        EXPECT_EQ(enabled.step, row.step) << row.count << row.open << row.type;
        EXPECT_EQ(enabled.show_original, row.original) << row.count << row.open << row.type;
    }
}

TEST(DownloadWindowRules, RemovalKeepsTheRowNumberOrTakesTheLast)
{
    EXPECT_EQ(PVN::row_after_removal(1, 3), 1u);
    EXPECT_EQ(PVN::row_after_removal(3, 3), 2u);
    EXPECT_EQ(PVN::row_after_removal(-1, 2), 1u);
    EXPECT_EQ(PVN::row_after_removal(0, 0), std::nullopt);
}

TEST(DownloadWindowRules, LibraryDataStaysWithinWhatIsDrawn)
{
    EXPECT_EQ(PVN::library_display_text(L"<b>Bold</b> &amp;"), L"<b>Bold</b> &amp;");
    EXPECT_EQ(PVN::library_display_text(L"two\nlines\r\x2028tab\t\x1b"), L"two lines  tab  ");
    EXPECT_EQ(PVN::library_display_text(std::wstring(100000, L'x')).size(), PVN::MAX_LIBRARY_TEXT_LENGTH);
    EXPECT_EQ(PVN::library_display_text(L"Вода 水"), L"Вода 水");

    const struct
    {
        std::int64_t width, height;
        bool drawable;
    } previews[] = {
        {128, 128, true}, {4096, 4096, true},    {4097, 4096, false},           {0, 128, false},
        {-1, -1, false},  {1, 1LL << 40, false}, {1LL << 40, 1LL << 40, false},
    };
    for (const auto& row : previews)
        EXPECT_EQ(PVN::is_drawable_library_preview(row.width, row.height), row.drawable)
            << row.width << "x" << row.height;
}

TEST(LibraryOpenRequests, ANestedRequestIsTakenByTheRunningPass)
{
    Zelk::OS::Environment environment;
    PVNCommon::ExternalRequestsManager manager(environment);
    Zelk::ReleaseGuard guard(manager);
    PVN::LibraryOpenRequests requests;
    manager.add_family_ids({1, 2, 1});
    std::vector<std::int32_t> shown;
    std::vector<bool> nested;
    const PVN::LibraryOpenRequests::Step step = [&](std::int32_t family) {
        shown.push_back(family);
        if (family == 1)
        {
            // A message box's loop brings another request, which asks for processing again.
            manager.add_family_ids({3});
            nested.push_back(requests.process(manager, [&](std::int32_t) { ADD_FAILURE() << "nested pass"; }));
        }
    };
    EXPECT_TRUE(requests.process(manager, step));
    EXPECT_EQ(shown, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(nested, std::vector<bool>{false});
    EXPECT_TRUE(manager.family_ids_begin() == manager.family_ids_end());

    // A failing step leaves its ids pending and the lock free for the next call.
    manager.add_family_ids({5});
    EXPECT_THROW(requests.process(manager, [](std::int32_t) { throw std::runtime_error("failed"); }),
                 std::runtime_error);
    EXPECT_EQ(std::vector<std::int32_t>(manager.family_ids_begin(), manager.family_ids_end()),
              std::vector<std::int32_t>{5});
    manager.add_family_ids({6});
    shown.clear();
    EXPECT_TRUE(requests.process(manager, [&](std::int32_t family) { shown.push_back(family); }));
    EXPECT_EQ(shown, (std::vector<std::int32_t>{5, 6}));
    EXPECT_TRUE(manager.family_ids_begin() == manager.family_ids_end());
}

} // namespace
