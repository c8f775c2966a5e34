// Which drags the category tree and the filter list accept, and dropped files from the desktop.
#include "Application/Browser/Logic/DragRules.h"

#include "Zelk_UI/DropFilter.h"


#include <gtest/gtest.h>

namespace
{

namespace D = PVN::DragRules;

TEST(BrowserDragRulesTest, TreeDragsByKind)
{
    struct Case
    {
        const char* name;
        D::TreeDrag drag;
        // The effect without and with the Option key: 0 refuses the drag, 1 moves, 2 copies.
        std::int32_t plain, option;
    };
    // A folder dropped on itself or into its own sub-folder is refused with the Option key too, so
    // copying is no way round that rule. The default favourites folder differs: moving it is
    // refused (0), but a copy leaves the original in place and is allowed (2). The pair of kinds
    // matters as well, since a favourites folder is taken by kind 8 and not by kind 4.
    const Case cases[] = {
        {"user folder onto a storage folder", {.dragged_kind = 4, .target_kind = 5}, 1, 2},
        {"storage folder itself", {.dragged_kind = 5, .target_kind = 4}, 0, 0},
        {"onto itself", {.dragged_kind = 4, .target_kind = 4, .target_is_dragged = true}, 0, 0},
        {"into its own sub-folder", {.dragged_kind = 4, .target_kind = 4, .target_inside_dragged = true}, 0, 0},
        {"favourites folder", {.dragged_kind = 7, .target_kind = 8}, 1, 2},
        {"default favourites folder",
         {.dragged_kind = 7, .target_kind = 8, .dragged_is_default_favorites = true},
         0,
         2},
        {"favourites onto a user folder", {.dragged_kind = 7, .target_kind = 4}, 0, 0},
        {"project folder", {.dragged_kind = 15, .target_kind = 16}, 1, 2},
        {"onto the library", {.dragged_kind = 4, .target_kind = 1}, 0, 0},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(D::tree_drag_effect(test.drag, false), test.plain) << test.name;
        EXPECT_EQ(D::tree_drag_effect(test.drag, true), test.option) << test.name;
    }
}

TEST(BrowserDragRulesTest, ListDragsByTargetAndSource)
{
    struct Case
    {
        const char* name;
        D::ListDrag drag;
        // Just the effect without the Option key is listed; the one with the key is derived from
        // it in the loop.
        std::int32_t plain;
    };
    // The number of items counts for some pairs and not for others. Two library filters may go
    // onto a user folder, but two project filters may not, though one can be copied there; between
    // project folders three are moved at once. Filters from the history pass unless
    // all_library_filters is switched off, so that field is true when a row leaves it out. The
    // favourites and project roots take folders and refuse filters.
    const Case cases[] = {
        {"library filters onto a user folder", {.source_kind = 1, .target_kind = 5, .items = 2, .filters = 2}, 1},
        {"nothing dragged", {.source_kind = 1, .target_kind = 5}, 0},
        {"library filter from the history", {.source_kind = 11, .target_kind = 4, .items = 1, .filters = 1}, 1},
        {"user filter from the history",
         {.source_kind = 11, .target_kind = 4, .items = 1, .filters = 1, .all_library_filters = false},
         0},
        {"folder from a search", {.source_kind = 9, .target_kind = 4, .items = 1, .folders = 1}, 0},
        {"folder into itself",
         {.source_kind = 4, .target_kind = 4, .items = 1, .folders = 1, .folder_is_or_holds_target = true},
         0},
        {"project filter onto a user folder (copy only)",
         {.source_kind = 15, .target_kind = 4, .items = 1, .filters = 1},
         2},
        {"two project filters onto a user folder", {.source_kind = 15, .target_kind = 4, .items = 2, .filters = 2}, 0},
        {"filters onto the Favorites root",
         {.source_kind = 7, .target_kind = 8, .items = 1, .filters = 1, .target_is_favorites_root = true},
         0},
        {"favourites folder onto the Favorites root",
         {.source_kind = 7, .target_kind = 8, .items = 1, .folders = 1, .target_is_favorites_root = true},
         1},
        {"default favourites out of the root",
         {.source_kind = 8, .target_kind = 7, .items = 1, .folders = 1, .default_favorites_out_of_root = true},
         0},
        {"search result onto a favourites folder", {.source_kind = 10, .target_kind = 7, .items = 1, .filters = 1}, 1},
        {"search result onto the Favorites root", {.source_kind = 10, .target_kind = 8, .items = 1, .filters = 1}, 0},
        {"library filter onto a project folder (copy only)",
         {.source_kind = 1, .target_kind = 15, .items = 1, .filters = 1},
         2},
        {"folder onto a project folder from the library",
         {.source_kind = 4, .target_kind = 15, .items = 1, .folders = 1},
         0},
        {"project items between project folders", {.source_kind = 15, .target_kind = 15, .items = 3, .filters = 3}, 1},
        {"project filter onto the project root", {.source_kind = 15, .target_kind = 16, .items = 1, .filters = 1}, 0},
        {"project folder onto the project root", {.source_kind = 15, .target_kind = 16, .items = 1, .folders = 1}, 1},
        {"onto a search", {.source_kind = 1, .target_kind = 10, .items = 1, .filters = 1}, 0},
    };
    // With the Option key the check compares acceptance, not the exact effect, so moves (1) and
    // copies (2) both count as accepted. The one exception is the default favourites folder
    // leaving its root: refused as a move, accepted as a copy.
    for (const Case& test : cases)
    {
        EXPECT_EQ(D::list_drag_effect(test.drag, false), test.plain) << test.name;
        // The Option key turns every move into a copy and refuses nothing more.
        EXPECT_EQ(D::list_drag_effect(test.drag, true) != 0, test.plain != 0 || test.drag.default_favorites_out_of_root)
            << test.name;
    }
    // The second argument is the same in both calls, so the first alone decides between a copy and
    // a refusal.
    EXPECT_EQ(D::filter_list_drag_effect(true, true), 2);
    EXPECT_EQ(D::filter_list_drag_effect(false, true), 0);
}

TEST(BrowserDragRulesTest, InsideComparesWholePathElements)
{
    EXPECT_TRUE(D::is_inside(L"Custom/A/B", L"Custom/A"));
    // A trailing separator is enough to count as inside, even with no element after it.
    EXPECT_TRUE(D::is_inside(L"Custom/A/", L"Custom/A"));
    // Backslashes and slashes are treated alike, and a separator at the end of the folder's path
    // changes nothing.
    EXPECT_TRUE(D::is_inside(L"Custom\\A\\B", L"Custom/A/"));
    // The text begins with "Custom/A", but the next character is B and not a separator, so a bare
    // prefix test would wrongly say yes.
    EXPECT_FALSE(D::is_inside(L"Custom/AB/C", L"Custom/A"));
    EXPECT_FALSE(D::is_inside(L"Custom", L"Custom/A"));
    // An empty folder path holds nothing; as a plain prefix it would match every path.
    EXPECT_FALSE(D::is_inside(L"Custom/A", L""));
}

TEST(BrowserDragRulesTest, DroppedFilesByTheirExtensionInLowerCase)
{
    // What counts is the ending of the last path element, dot included and in any case. Hence
    // "glow.apvxml" is unknown although it ends in the right letters, and so are README inside
    // "dir.pvxml" and a file named just "pvxml".
    const std::pair<const wchar_t*, D::DroppedFile> cases[] = {
        {L"/home/u/glow.pvxml", D::DroppedFile::Filter},        {L"/home/u/Work.pvproj", D::DroppedFile::Project},
        {L"/home/u/Glow.PVXML", D::DroppedFile::Filter},        {L"/home/u/Work.PvProj", D::DroppedFile::Project},
        {L"/home/u/photo.png", D::DroppedFile::Unknown},        {L"/home/u/glow.apvxml", D::DroppedFile::Unknown},
        {L"/home/u/dir.pvxml/README", D::DroppedFile::Unknown}, {L"/home/u/pvxml", D::DroppedFile::Unknown},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(D::classify_dropped_file(path), kind) << path;
}

// The window layer passes on only the paths whose endings the window registered, compared exactly: the registered
// endings let every case of the two extensions through, and nothing else.
TEST(BrowserDragRulesTest, TheRegisteredEndingsPassEveryCaseOfTheTwoExtensions)
{
    // Two entries are near misses: "glowpvxml" has no dot, and "b.pvxmlx" goes on after the
    // extension.
    const std::vector<std::wstring> dropped = {L"/d/Glow.PVXML", L"/d/glow.pvxml", L"/d/Work.PvProj", L"/d/a.png",
                                               L"/d/glowpvxml",  L"/d/b.pvxmlx",   L"/d/WORK.PVPROJ"};
    // Comparing whole vectors checks the order too: the four paths that pass must come out in the
    // order in which they were dropped.
    EXPECT_EQ(Zelk::filter_dropped_files(dropped, D::dropped_file_endings()),
              (std::vector<std::wstring>{L"/d/Glow.PVXML", L"/d/glow.pvxml", L"/d/Work.PvProj", L"/d/WORK.PVPROJ"}));
}

} // namespace
