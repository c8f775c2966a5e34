// The library column's tree commands, context menus and drags on a temporary library: what each menu offers, what a
// command or a drop changes on disk, the refusals with their messages, and that nothing outside the library is
// touched.
#include "BrowserWindowFixture.h"

#include "Application/Browser/Logic/CategoryMenus.h"
#include "Application/Services/CategoryTree.h"
#include "Application/Services/FilterStorageVisual.h"

#include "Controls/Lists/TreeView.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Rendering/UIEvent.h"

#include <filesystem>
#include <fstream>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
namespace fs = std::filesystem;

// Adds to the window fixture what these tests share: scripted answers to message boxes, new
// folders, marked rows and menu texts. Most tests select a category first, because the window's
// menus, commands and drags work on the current one.
class BrowserTreeCommandsTest : public BrowserMessagesTest
{
protected:
    // Installs a presenter that replies with the given answers in turn and returns it, so a test
    // can read which questions were asked. The presenter is owned by the global slot, so the
    // reference is good only until the next one is installed.
    PVNCommon::ScriptedMessageBoxPresenter& answer(std::vector<std::wstring> answers)
    {
        auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers));
        // Taken before the move: the object stays where it is when its owner changes, while the
        // local pointer is empty afterwards.
        PVNCommon::ScriptedMessageBoxPresenter& kept = *presenter;
        PVNCommon::set_message_box_presenter(std::move(presenter));
        return kept;
    }
    PVNLib::FilterCategoryFavoritesRoot& favorites()
    {
        return *Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(storage().get_favorites_root());
    }
    // A new folder made by the tree's New Folder in the category, and its name given on disk.
    PVNLib::FilterCategory* make_folder(PVNLib::FilterCategory* parent)
    {
        EXPECT_TRUE(window->select_category(parent));
        window->new_folder(false);
        // The new folder is found by being the current category, so the command has to have
        // selected it. If none was made, the parent is still current and the next check fails.
        // Callers have to select again what they want to work on.
        PVNLib::FilterCategory* folder = window->get_current_category();
        EXPECT_NE(folder, parent);
        window->leave_filter();
        return folder;
    }
    // Rows are looked up by the item they stand for, so the items must belong to the category
    // whose list is showing. Select that category before calling this.
    void mark_rows(const std::vector<const PVNLib::FilterCategoryItem*>& items)
    {
        Controls::ListBox& list = window->get_filter_list();
        std::vector<int> indices;
        for (const PVNLib::FilterCategoryItem* item : items)
            indices.push_back(list.model().find_item_by_data(item));
        list.model().set_marked_indices(indices);
    }
    static std::vector<std::wstring> texts(const std::vector<PVN::CategoryMenus::Item>& items, bool enabled_only)
    {
        std::vector<std::wstring> result;
        // Entries without a text are left out, so the expected lists contain the readable items
        // only.
        for (const PVN::CategoryMenus::Item& item : items)
            if (!item.text.empty() && (!enabled_only || item.enabled))
                result.push_back(item.text);
        return result;
    }
};

TEST_F(BrowserTreeCommandsTest, MenusFollowTheCategoryKindAndTheDefaultFolders)
{
    // The default storage folder cannot be made default again or unlinked; "Download More Filters..." opens the
    // library's web page, which needs no library window.
    ASSERT_TRUE(window->select_category(my_filters()));
    EXPECT_EQ(texts(window->tree_menu_items(), false),
              (std::vector<std::wstring>{L"New Folder...", L"New Filter", L"Locate Folder", L"Set as Default",
                                         L"Unlink...", L"Properties..."}));
    // The same menu, cut down to what can be chosen: Set as Default and Unlink... are listed above
    // but missing here, so they are shown switched off and not hidden.
    EXPECT_EQ(texts(window->tree_menu_items(), true),
              (std::vector<std::wstring>{L"New Folder...", L"New Filter", L"Locate Folder", L"Properties..."}));
    ASSERT_TRUE(window->select_category(storage().get_search_root()));
    EXPECT_TRUE(window->tree_menu_items().empty());
    EXPECT_TRUE(window->list_menu_items().empty());
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    EXPECT_EQ(texts(window->tree_menu_items(), true),
              (std::vector<std::wstring>{L"Download More Filters...", L"Delete..."}));

    // In the storage root, Unlink... is off as soon as the default storage folder is among the marked ones.
    ASSERT_TRUE(window->select_category(storage().get_user_root()));
    EXPECT_EQ(texts(window->tree_menu_items(), false),
              (std::vector<std::wstring>{L"Add Storage Folder...", L"Refresh"}));
    mark_rows({my_filters()});
    const std::vector<std::wstring> enabled = texts(window->list_menu_items(), true);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), L"Unlink..."), 0);
    EXPECT_EQ(std::count(enabled.begin(), enabled.end(), L"Properties..."), 1);

    // A second favourites folder made default turns the first one's items on.
    PVNLib::FilterCategory* first = favorites().get_default_storage();
    PVNLib::FilterCategory* second = make_folder(&favorites());
    ASSERT_TRUE(window->select_category(second));
    window->run_context_item(L"Set as Default", false, false);
    EXPECT_EQ(favorites().get_default_storage(), second);
    ASSERT_TRUE(window->select_category(first));
    // Now that it is no longer the default, the first folder can be renamed, deleted and made
    // default again.
    EXPECT_EQ(texts(window->tree_menu_items(), true),
              (std::vector<std::wstring>{L"New Folder...", L"Rename...", L"Set as Default", L"Delete..."}));
}

TEST_F(BrowserTreeCommandsTest, NewFolderIsMadeOnDiskAndTheTreeDeleteAsksWithCancelFirst)
{
    PVNLib::FilterCategory* folder = make_folder(my_filters());
    ASSERT_NE(folder, nullptr);
    const fs::path path(folder->get_path());
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(path.filename(), "New Folder");
    EXPECT_EQ(window->get_rename_target(), folder);

    ASSERT_TRUE(window->select_category(folder));
    // The scripted answer is the Return key, which takes the default button. Button 1 is that
    // default and the folder survives, so pressing Return without reading must not delete
    // anything.
    PVNCommon::ScriptedMessageBoxPresenter& cancelled = answer({L"\r"});
    window->run_context_item(L"Delete...", false, false);
    ASSERT_EQ(cancelled.get_requests().size(), 1u);
    EXPECT_EQ(cancelled.get_requests()[0].message, L"Delete 'New Folder'?");
    EXPECT_EQ(cancelled.get_requests()[0].default_button, 1);
    EXPECT_TRUE(fs::is_directory(path));

    // The delete runs as one library batch: no change event of its own, the batch flag as before afterwards.
    int changes = 0;
    // Counts change events through a member function, the form the invoke adapter is given here
    // together with its object.
    struct Counter
    {
        int& count;
        void changed(const Zelk::Events::BaseEventArgs&) { ++count; }
    } counter{changes};
    window->get_visual().on_changed().subscribe(Zelk::Events::make_invoke_adapter(&counter, &Counter::changed));
    answer({L"Ok"});
    window->run_context_item(L"Delete...", false, false);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(my_filters()->get_subcategories_count(false), 0u);
    EXPECT_NE(window->get_current_category(), nullptr);
    // The folder is gone from disk and from the category by now, yet the handler was not called.
    // The event must not stay muted either, or later changes would go unannounced.
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(window->get_visual().on_changed().is_muted());
    // The handler points at a local of this test, so it is taken out before that local goes away.
    window->get_visual().on_changed().subscribe(nullptr);

    // The default folders are never deleted, and ask nothing.
    PVNCommon::ScriptedMessageBoxPresenter& none = answer({});
    ASSERT_TRUE(window->select_category(my_filters()));
    window->delete_current_category();
    ASSERT_TRUE(window->select_category(favorites().get_default_storage()));
    window->delete_current_category();
    EXPECT_TRUE(none.get_requests().empty());
    EXPECT_TRUE(fs::is_directory(fs::path(my_filters()->get_path())));
    EXPECT_NE(favorites().get_default_storage(), nullptr);
}

TEST_F(BrowserTreeCommandsTest, DeletingAFolderRemovesALinkInsideItAsALink)
{
    // Lies beside the data folder and not in it, so the deletion can reach it only by following
    // the link.
    const fs::path outside = fs::path(home.data_folder()).parent_path() / "outside-the-library";
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "kept";
    PVNLib::FilterCategory* folder = make_folder(my_filters());
    const fs::path path(folder->get_path());
    // Made directly on disk, behind the library's back, so the deletion has to deal with an entry
    // that the category does not list.
    fs::create_directory_symlink(outside, path / "link");

    ASSERT_TRUE(window->select_category(folder));
    answer({L"Ok"});
    window->delete_current_category();
    // symlink_status looks at the link itself. A plain exists would follow it and also report
    // false for a link left behind whose target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path / "link")));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    fs::remove_all(outside);
}

// An entry opened or closed by the user keeps its state through a rebuild of the tree: the category records it.
TEST_F(BrowserTreeCommandsTest, AnEntryOpenedOrClosedStaysSoWhenTheTreeIsRebuilt)
{
    // Gives My Filters a sub-folder, so that its entry has something to open and close.
    make_folder(my_filters());
    window->rebuild_category_tree();
    Controls::TreeView& tree = window->get_category_tree();
    for (int turn = 0; turn < 2; ++turn)
    {
        SCOPED_TRACE(turn);
        Controls::TreeView::Item* entry = PVN::find_category_entry(tree, my_filters());
        ASSERT_NE(entry, nullptr);
        // Each turn reverses whatever state it finds, so two turns cover both opening and closing
        // without relying on how the tree starts.
        const bool open = !entry->expanded;
        if (open)
            tree.model().expand(entry);
        else
            tree.model().collapse(entry);
        EXPECT_EQ(my_filters()->is_expanded(0), open);
        window->rebuild_category_tree();
        // The entry is looked up again because the rebuild makes the tree anew; the pointer from
        // before must not be used after it.
        entry = PVN::find_category_entry(tree, my_filters());
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->expanded, open);
    }
}

TEST_F(BrowserTreeCommandsTest, TreeDragsMoveCopyAndRefuseWithTheirMessages)
{
    PVNLib::FilterCategory* a = make_folder(my_filters());
    ASSERT_TRUE(a->rename(L"A", storage()));
    PVNLib::FilterCategory* inner = make_folder(a);
    PVNLib::FilterCategory* b = make_folder(my_filters());
    ASSERT_TRUE(b->rename(L"B", storage()));
    window->rebuild_category_tree();
    // Empties what the preparations may have left, so that the checks below see only the messages
    // of the drags.
    take_messages();

    ASSERT_TRUE(window->select_category(a));
    window->begin_tree_drag();
    struct Case
    {
        PVNLib::FilterCategory* target;
        bool option;
        std::int32_t effect;
    };
    // The effects are 0 for refused, 1 for move and 2 for copy. The option key turns the move onto
    // B into a copy, but does not open a target that takes nothing, such as the search root.
    for (const Case& c : {Case{inner, false, 0}, Case{a, false, 0}, Case{b, false, 1}, Case{b, true, 2},
                          Case{&favorites(), false, 0}, Case{storage().get_search_root(), true, 0}})
        EXPECT_EQ(window->tree_drop_effect(c.target, c.option), c.effect)
            << Zelk::Strings::to_utf8(c.target->get_name());

    // Into its own sub-folder: refused with the message and the caution icon; onto its own parent: nothing at all.
    window->drop_on_tree(inner, false);
    const std::vector<PVNCommon::MessageBoxRequest> refused = take_requests();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].message, L"Error: unable to move or copy a folder into itself.");
    EXPECT_EQ(refused[0].icon, PVNCommon::MessageBoxIcon::caution);
    window->drop_on_tree(my_filters(), false);
    EXPECT_TRUE(take_messages().empty());
    EXPECT_TRUE(fs::is_directory(fs::path(my_filters()->get_path()) / "A"));

    // Option copies, else it moves: on disk too.
    window->drop_on_tree(b, true);
    EXPECT_TRUE(fs::is_directory(fs::path(my_filters()->get_path()) / "A"));
    EXPECT_TRUE(fs::is_directory(fs::path(b->get_path()) / "A"));
    // The copy left the original in place, so the same folder can be dragged again. B already
    // holds an A by then; what is checked is that the source has gone and that the tree has moved
    // on to the target.
    ASSERT_TRUE(window->select_category(a));
    window->begin_tree_drag();
    window->drop_on_tree(b, false);
    EXPECT_FALSE(fs::exists(fs::path(my_filters()->get_path()) / "A"));
    EXPECT_EQ(window->get_current_category(), b);
    EXPECT_TRUE(take_messages().empty());

    // The default favourites folder goes elsewhere only as a copy.
    PVNLib::FilterCategory* other = make_folder(&favorites());
    ASSERT_TRUE(window->select_category(favorites().get_default_storage()));
    window->begin_tree_drag();
    // Without the option key this would be a move, which would take the default folder from its
    // place, so it is refused. As a copy the same drag is allowed.
    EXPECT_EQ(window->tree_drop_effect(other, false), 0);
    EXPECT_EQ(window->tree_drop_effect(other, true), 2);
    window->drop_on_tree(other, false);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Error: unable to move or copy because the selection "
                                                         L"includes a default favorite folder."});
}

// A folder row dropped on another folder row moves it, and the tree shows it at its new place. A favourites folder
// moves as a copy, the dragged one being deleted in its source: the drop must not look at it afterwards.
TEST_F(BrowserTreeCommandsTest, AFolderDroppedOnAFolderRowOfTheListMovesAndTheTreeFollows)
{
    // The cast gives both entries of the list the same pointer type, which the braces need. The
    // same steps then run once for a folder with files on disk and once for favourites.
    for (PVNLib::FilterCategory* parent : {my_filters(), static_cast<PVNLib::FilterCategory*>(&favorites())})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(parent->get_name()));
        PVNLib::FilterCategory* a = make_folder(parent);
        ASSERT_TRUE(a->rename(L"A", storage()));
        PVNLib::FilterCategory* b = make_folder(parent);
        ASSERT_TRUE(b->rename(L"B", storage()));
        window->rebuild_category_tree();
        // Counts the direct sub-folders, A and B among them. After the drop A lies inside B, so
        // the number must be lower by exactly one.
        const std::uint32_t folders = parent->get_subcategories_count(false);
        take_messages();

        ASSERT_TRUE(window->select_category(parent));
        mark_rows({a});
        window->begin_list_drag();
        window->drop_on_list(b, false);
        EXPECT_TRUE(take_messages().empty());
        EXPECT_EQ(parent->get_subcategories_count(false), folders - 1);
        ASSERT_EQ(b->get_subcategories_count(false), 1u);
        // Fetched from the target, because the pointer to the dragged folder may be dangling by
        // now. Nothing after the drop may use it, not even to read its name.
        PVNLib::FilterCategory* moved = b->get_subcategories()[0];
        EXPECT_EQ(moved->get_name(), L"A");
        EXPECT_NE(PVN::find_category_entry(window->get_category_tree(), moved), nullptr);
        // A drop on the list leaves the current category alone, unlike the drop on the tree in the
        // test before, which selects the target.
        EXPECT_EQ(window->get_current_category(), parent);
        // The places on disk are checked for My Filters only.
        if (parent == my_filters())
        {
            EXPECT_FALSE(fs::exists(fs::path(parent->get_path()) / "A"));
            EXPECT_TRUE(fs::is_directory(fs::path(b->get_path()) / "A"));
        }
    }
}

TEST_F(BrowserTreeCommandsTest, LibraryFiltersDroppedOnAUserFolderBecomeEditableCopiesAfterTheQuestion)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    const std::uint32_t library_count = gradients->get_filters_count(false);
    // Two filters are marked below, so the library has to offer at least that many.
    ASSERT_GE(library_count, 2u);
    ASSERT_TRUE(window->select_category(gradients));
    mark_rows({gradients->get_item(0), gradients->get_item(1)});
    window->begin_list_drag();
    // The effect is the one for a move, although the drop will create copies: the library's own
    // files stay, as the count further down confirms. The favourites root itself takes no filters,
    // while a folder inside it does.
    EXPECT_EQ(window->tree_drop_effect(my_filters(), false), 1);
    EXPECT_EQ(window->tree_drop_effect(&favorites(), false), 0);

    PVNCommon::ScriptedMessageBoxPresenter& cancelled = answer({L"Cancel"});
    window->drop_on_tree(my_filters(), false);
    ASSERT_EQ(cancelled.get_requests().size(), 1u);
    EXPECT_EQ(cancelled.get_requests()[0].message,
              L"Editable copies of these 2 library filters will be created. Continue?");
    EXPECT_EQ(my_filters()->get_filters_count(false), 0u);

    answer({L"Ok"});
    // Drops the same drag a second time: the cancelled question changed nothing and left the drag
    // usable, so the rows need not be marked again.
    window->drop_on_tree(my_filters(), false);
    EXPECT_EQ(my_filters()->get_filters_count(false), 2u);
    EXPECT_EQ(gradients->get_filters_count(false), library_count);
    for (PVNLib::FilterInfo* copy : my_filters()->get_filters())
        EXPECT_TRUE(fs::exists(fs::path(copy->get_path())));

    // Onto a favourites folder they become shortcuts, the files staying where they are.
    PVNLib::FilterCategory* folder = make_folder(&favorites());
    // Making the folder changed the current category, so the library category has to be selected
    // and its row marked anew before the next drag.
    ASSERT_TRUE(window->select_category(gradients));
    mark_rows({gradients->get_item(0)});
    window->begin_list_drag();
    window->drop_on_tree(folder, false);
    // The very same item is found in both places: the favourites folder refers to the library's
    // filter and does not hold a copy of its own.
    EXPECT_TRUE(folder->contains(gradients->get_item(0), false));
    EXPECT_TRUE(gradients->contains(gradients->get_item(0), false));
}

} // namespace
