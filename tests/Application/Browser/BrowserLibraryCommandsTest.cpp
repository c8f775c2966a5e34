// The main window's library commands on the example library: Add to Favorites and Delete, with the questions
// they ask, their default buttons and what reaches the disk.
#include "BrowserWindowFixture.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "BusyProcessors.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Panels/FilterPresetsPanel.h"

#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"

#include "Application/Services/FilterStorageVisual.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Rendering/UIEvent.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"
#include "PVNCommon/Preferences/Options.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <thread>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;

class BrowserLibraryCommandsTest : public BrowserMessagesTest
{
protected:
    // The answers the next message boxes get, by caption ("\r" the default button); their requests are kept.
    PVNCommon::ScriptedMessageBoxPresenter& answer(std::vector<std::wstring> answers)
    {
        auto presenter = std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::move(answers));
        PVNCommon::ScriptedMessageBoxPresenter& kept = *presenter;
        PVNCommon::set_message_box_presenter(std::move(presenter));
        return kept;
    }
    void select_row(const PVNLib::FilterCategoryItem* item)
    {
        select_in_list(item);
        ASSERT_EQ(window->get_current_item(), item);
    }
    PVNLib::FilterCategoryFavorites* default_favorites()
    {
        return Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(storage().get_favorites_root())
            ->get_default_storage();
    }
    PVNLib::FilterInfo* make_user_filter(const std::string& name, const std::string& example = "ColorMapControl")
    {
        const std::filesystem::path file = std::filesystem::path(home.data_folder()) / (name + ".pvxml");
        std::filesystem::copy_file(
            std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes" / (example + ".pvxml"), file);
        PVNLib::FilterInfo source;
        PVNLib::Version version;
        if (source.load(file.wstring(), version) != PVNLib::FILTER_READ_OK)
            return nullptr;
        PVNLib::FilterInfo* saved = storage().save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
        window->rebuild_category_tree();
        return saved;
    }
};

TEST_F(BrowserLibraryCommandsTest, AFilterAddedToFavoritesIsAShortcutThatDeletesWithoutTheFilter)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* filter = Zelk::checked_cast<PVNLib::FilterInfo>(gradients->get_item(0));
    select_row(filter);
    window->add_to_favorites();
    ASSERT_NE(default_favorites(), nullptr);
    EXPECT_TRUE(default_favorites()->contains(filter, false));
    EXPECT_TRUE(take_messages().empty());

    // A folder in the selection adds nothing.
    ASSERT_TRUE(window->select_category(storage().get_user_root()));
    select_row(my_filters());
    window->add_to_favorites();
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Only filters can be added to favotites."});

    // Deleting it from Favorites asks with OK as the default and removes the shortcut only.
    ASSERT_TRUE(window->select_category(default_favorites()));
    select_row(filter);
    PVNCommon::ScriptedMessageBoxPresenter& boxes = answer({L"\r"});
    window->delete_selected_items();
    ASSERT_EQ(boxes.get_requests().size(), 1u);
    EXPECT_EQ(boxes.get_requests()[0].message, L"Delete '" + filter->get_name() +
                                                   L"' from Favorites? This will not remove the filter itself, just "
                                                   L"the shortcut from Favorites.");
    EXPECT_EQ(boxes.get_requests()[0].default_button, 0);
    EXPECT_FALSE(default_favorites()->contains(filter, false));
    EXPECT_TRUE(gradients->contains(filter, false));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(filter->get_path())));
}

TEST_F(BrowserLibraryCommandsTest, DeletingAUserFilterDefaultsToCancelAndOkRemovesItsFile)
{
    PVNLib::FilterInfo* filter = make_user_filter("Doomed");
    ASSERT_NE(filter, nullptr);
    const std::filesystem::path file(filter->get_path());
    ASSERT_TRUE(std::filesystem::exists(file));
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(filter);

    PVNCommon::ScriptedMessageBoxPresenter& boxes = answer({L"\r"});
    window->delete_selected_items();
    ASSERT_EQ(boxes.get_requests().size(), 1u);
    EXPECT_EQ(boxes.get_requests()[0].message,
              L"Delete '" + filter->get_name() + L"'? Warning: once deleted, it cannot be restored.");
    EXPECT_EQ(boxes.get_requests()[0].default_button, 1);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(my_filters()->contains(filter, false));

    const std::wstring name = filter->get_name();
    answer({L"Ok"});
    window->delete_selected_items();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(my_filters()->get_filters_count(false), 0u);
    for (const std::wstring& text : list_texts())
        EXPECT_NE(text, name);

    // The default storage folder itself is never deleted, and asks nothing.
    ASSERT_TRUE(window->select_category(storage().get_user_root()));
    select_row(my_filters());
    PVNCommon::ScriptedMessageBoxPresenter& none = answer({});
    window->delete_selected_items();
    EXPECT_TRUE(none.get_requests().empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(my_filters()->get_path())));
}

// The library's saves and removals through the visual tell its subscriber: changing then changed around a save,
// changed after each removal of a delete; a muted event tells nothing, nor an event whose handler the visual's
// disposal deleted. The visual's italic font is one per scale.
TEST_F(BrowserLibraryCommandsTest, TheVisualsSavesAndRemovalsRaiseItsChangeEvents)
{
    struct Counter
    {
        std::vector<std::string> events;
        void changing(const Zelk::Events::BaseEventArgs&) { events.push_back("changing"); }
        void changed(const Zelk::Events::BaseEventArgs&) { events.push_back("changed"); }
    } counter;
    PVN::FilterStorageVisual& visual = window->get_visual();
    visual.on_changing().subscribe(Zelk::Events::make_invoke_adapter(&counter, &Counter::changing));
    visual.on_changed().subscribe(Zelk::Events::make_invoke_adapter(&counter, &Counter::changed));

    const std::filesystem::path file = std::filesystem::path(home.data_folder()) / "Told.pvxml";
    std::filesystem::copy_file(
        std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes/ColorMapControl.pvxml", file);
    PVNLib::FilterInfo source;
    PVNLib::Version version;
    ASSERT_EQ(source.load(file.wstring(), version), PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* filter = visual.save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(counter.events, (std::vector<std::string>{"changing", "changed"}));

    // Outside a batch a removal tells the windows.
    counter.events.clear();
    visual.remove_item(*filter, my_filters(), false, true);
    EXPECT_EQ(my_filters()->get_filters_count(false), 0u);
    EXPECT_EQ(counter.events, (std::vector<std::string>{"changed"}));

    // A delete command runs as one batch: no change event per removed item, and the changed event is muted as
    // before afterwards.
    for (const bool batch : {false, true})
    {
        PVNLib::FilterInfo* doomed = visual.save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters());
        ASSERT_NE(doomed, nullptr);
        counter.events.clear();
        window->rebuild_category_tree();
        ASSERT_TRUE(window->select_category(my_filters()));
        select_row(doomed);
        visual.on_changed().set_muted(batch);
        answer({L"Ok"});
        window->delete_selected_items();
        EXPECT_EQ(my_filters()->get_filters_count(false), 0u);
        EXPECT_TRUE(counter.events.empty()) << batch;
        EXPECT_EQ(visual.on_changed().is_muted(), batch);
        visual.on_changed().set_muted(false);
    }

    counter.events.clear();
    visual.on_changing().set_muted(true);
    visual.on_changed().set_muted(true);
    ASSERT_NE(visual.save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters()), nullptr);
    EXPECT_TRUE(counter.events.empty());
    visual.on_changing().set_muted(false);
    visual.on_changed().set_muted(false);

    // Disposed, the visual has no handler left on either event.
    visual.dispose();
    ASSERT_NE(visual.save_filter(PVNLib::clone_filter_info(source), nullptr, my_filters()), nullptr);
    EXPECT_TRUE(counter.events.empty());

    EXPECT_EQ(&visual.get_italic_font(1), &visual.get_italic_font(1));
    EXPECT_NE(&visual.get_italic_font(1), &visual.get_italic_font(2));
    EXPECT_NE(&visual.get_italic_font(1), &visual.get_font(false, 1));
}

// A filter deleted while its thumbnail is queued or rendering (the lowest-priority workers get almost no processor): the
// thumbnail's result, when it comes, names a freed filter and is dropped; the rows left get their thumbnails.
TEST_F(BrowserLibraryCommandsTest, AFilterDeletedWhileItsThumbnailRendersLeavesNoResultForIt)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::FilterInfo* kept = make_user_filter("Kept", "AngleControl");
    PVNLib::FilterInfo* doomed = make_user_filter("Doomed");
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(doomed, nullptr);
    {
        ParvaneApplicationTest::BusyProcessors busy;
        ASSERT_TRUE(window->select_category(my_filters()));
        run_until([] { return false; }, 0.3);
        if (storage().get_filter_thumbnail(*doomed) != nullptr)
            GTEST_SKIP()
                << "the thumbnail rendered although every processor was busy: the workers are not of the lowest priority";
        select_row(doomed);
        answer({L"Ok"});
        window->delete_selected_items();
        ASSERT_EQ(my_filters()->get_filters_count(false), 1u);
    }
    EXPECT_TRUE(run_until([&] { return storage().get_filter_thumbnail(*kept) != nullptr; }, 30));
    window->get_form().show(Controls::SHOW_HIDE);
}

// The side pages tell of the filter shown; once that filter is deleted they tell of the filter of the row that
// took the selection, or that no row is selected when the folder is left empty.
TEST_F(BrowserLibraryCommandsTest, AfterADeleteTheSidePagesShowTheNextRowOrThatNoneIsSelected)
{
    for (const bool last : {false, true})
    {
        PVNLib::FilterInfo* kept = last ? nullptr : make_user_filter("Kept", "AngleControl");
        PVNLib::FilterInfo* filter = make_user_filter(last ? "Alone" : "Doomed");
        ASSERT_NE(filter, nullptr);
        ASSERT_TRUE(window->select_category(my_filters()));
        select_row(filter);
        const std::wstring name = filter->get_name();
        ASSERT_NE(window->get_about_panel().get_script().find(name), std::wstring::npos);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        Controls::FilterPreview& preview =
            *window->get_documents_view().find_view(window->get_active_document())->get_preview();
        ASSERT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_RESULT);

        answer({L"Ok"});
        window->delete_selected_items();
        ASSERT_EQ(my_filters()->get_filters_count(false), last ? 0u : 1u);
        EXPECT_EQ(window->get_about_panel().get_script().find(name), std::wstring::npos) << last;
        EXPECT_EQ(window->get_side_tabs_label().is_visible(), last);
        if (last)
        {
            EXPECT_EQ(window->get_side_tabs_label().get_text(),
                      L"No items are selected.\nSelect a single item to view its properties.");
            // The preview no longer shows the deleted filter's render (under its channel's label): the picture.
            EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_SOURCE);
        }
        if (kept != nullptr)
        {
            // The row that took the selection is the filter shown.
            EXPECT_EQ(window->get_current_item(), kept);
            EXPECT_NE(window->get_about_panel().get_script().find(kept->get_name()), std::wstring::npos);
            ASSERT_NE(window->get_active_document(), nullptr);
            EXPECT_EQ(window->get_active_document()->get_filter(), kept);
            select_row(kept);
            answer({L"Ok"});
            window->delete_selected_items();
        }
    }
}

// Several rows deleted: the row after the last deleted one takes the selection, and the list stays scrolled where
// it was.
TEST_F(BrowserLibraryCommandsTest, DeletedRowsLeaveTheRowAfterTheLastOneSelectedAndTheListWhereItWas)
{
    Controls::ListBox& list = window->get_filter_list();
    for (int made = 0; made < 40 && list.get_scroll_range().height < 200; ++made)
    {
        ASSERT_NE(make_user_filter("Row" + std::to_string(100 + made)), nullptr);
        ASSERT_TRUE(window->select_category(my_filters()));
    }
    ASSERT_GE(list.get_scroll_range().height, 200);
    const int rows_before = list.get_item_count();
    const auto item_at = [&](int row) {
        return static_cast<PVNLib::FilterCategoryItem*>(list.model().get_item(row).data);
    };
    PVNLib::FilterCategoryItem* expected = item_at(4);
    list.model().set_marked_indices({1, 3});
    list.set_scroll_position(Controls::SCROLL_VERTICAL, 40);
    const double scroll = list.get_scroll_position(Controls::SCROLL_VERTICAL);
    ASSERT_GT(scroll, 0);
    answer({L"Ok"});
    window->delete_selected_items();
    EXPECT_EQ(list.get_item_count(), rows_before - 2);
    EXPECT_EQ(my_filters()->get_filters_count(false), static_cast<std::uint32_t>(rows_before - 2));
    EXPECT_EQ(window->get_current_item(), expected);
    EXPECT_EQ(list.get_scroll_position(Controls::SCROLL_VERTICAL), scroll);
}

// A filter that another tab renders goes with its deletion: that tab lets go of it (its render stopped first, no
// pointer to the freed filter kept), and the tabs of other filters render on.
TEST_F(BrowserLibraryCommandsTest, DeletingAFilterThatAnotherTabShowsEmptiesThatTab)
{
    PVNLib::FilterInfo* filter = make_user_filter("Shared");
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::Document* first = window->get_active_document();
    window->duplicate_tab();
    PVN::Document* copy = window->get_active_document();
    ASSERT_NE(copy, first);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    window->get_documents_view().select_document(first);
    ASSERT_EQ(window->get_active_document(), first);
    ASSERT_EQ(copy->get_filter(), filter);
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(filter);

    answer({L"Ok"});
    window->delete_selected_items();
    EXPECT_EQ(my_filters()->get_filters_count(false), 0u);
    EXPECT_EQ(first->get_filter(), nullptr);
    EXPECT_EQ(copy->get_filter(), nullptr);
    window->get_documents_view().select_document(copy);
    EXPECT_EQ(window->get_active_document(), copy);
    EXPECT_EQ(copy->get_filter(), nullptr);
}

TEST_F(BrowserLibraryCommandsTest, DeletingAUserFilterWithAFavoriteShortcutRemovesItFromTheListAndFavorites)
{
    PVNLib::FilterInfo* filter = make_user_filter("Liked");
    ASSERT_NE(filter, nullptr);
    const std::filesystem::path file(filter->get_path());
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(filter);
    window->add_to_favorites();
    ASSERT_NE(default_favorites(), nullptr);
    ASSERT_TRUE(default_favorites()->contains(filter, false));
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(filter);

    const std::wstring name = filter->get_name();
    answer({L"Ok"});
    window->delete_selected_items();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(my_filters()->get_filters_count(false), 0u);
    for (const std::wstring& text : list_texts())
        EXPECT_NE(text, name);
    // No shortcut is left pointing at the deleted filter.
    EXPECT_EQ(default_favorites()->get_filters_count(false), 0u);
}

// The current item is the one row selected: several rows are none, and the side area says so; asking for the
// current item then is a fault of the caller.
TEST_F(BrowserLibraryCommandsTest, TheCurrentItemIsTheOneSelectedRow)
{
    PVNLib::FilterInfo* first = make_user_filter("First");
    PVNLib::FilterInfo* second = make_user_filter("Second", "AngleControl");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(second);
    EXPECT_TRUE(window->has_current_item());
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    ASSERT_NE(view, nullptr);
    auto* notices = dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager());
    ASSERT_NE(notices, nullptr);

    Controls::ListBox& list = window->get_filter_list();
    const std::wstring several = L"Could not get current filter info. Selection must have only 1 item.";
    for (const std::vector<int>& rows :
         {std::vector<int>{list.model().find_item_by_data(first), list.model().find_item_by_data(second)},
          std::vector<int>{}})
    {
        list.model().set_marked_indices(rows);
        EXPECT_FALSE(window->has_current_item());
        EXPECT_EQ(window->find_current_item(), nullptr);
        try
        {
            window->get_current_item();
            ADD_FAILURE() << "no error for " << rows.size() << " rows";
        }
        catch (const Zelk::StateError& error)
        {
            EXPECT_EQ(error.get_message(), several);
        }
        EXPECT_EQ(window->get_side_tabs_label().get_text(),
                  rows.empty() ? L"No items are selected.\nSelect a single item to view its properties."
                               : L"Multiple items are selected.\nSelect a single item to view its properties.");
        EXPECT_TRUE(window->get_side_tabs_label().is_visible());
    }
    // The properties of a filter show: the starter filters' notice goes.
    notices->get_strip().add_message(L"Starter filters", L"EmptyStarterFiltersMessageID", -1);
    select_row(first);
    EXPECT_EQ(window->get_side_tabs_label().is_visible(), false);
    EXPECT_FALSE(notices->get_strip().has_message(L"EmptyStarterFiltersMessageID"));
}

// The Filter menu follows the selection: its items are offered for one selected filter, each as its own rule says
// (no favourite of a favourite, Locate Category in the lists of shortcuts); a folder row offers only New, several
// filters New and Add to Favorites, no row only New. Copy Image, Save Image As and Show Original (its command and
// its check box) are for the one filter row whose properties show, not for the filter the tab still holds behind
// another selection or none.
TEST_F(BrowserLibraryCommandsTest, TheFilterMenuFollowsTheSelection)
{
    namespace Ids = PVN::BrowserMenuIds;
    PVNLib::FilterInfo* first = make_user_filter("First");
    PVNLib::FilterInfo* second = make_user_filter("Second", "AngleControl");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    ASSERT_TRUE(window->select_category(my_filters()));
    select_row(first);
    window->add_to_favorites();
    ASSERT_TRUE(default_favorites()->contains(first, false));

    const std::uint32_t items[] = {Ids::ADD_TO_FAVORITES, Ids::LOCATE_CATEGORY, Ids::LOCATE_FILE,  Ids::DELETE_FILTER,
                                   Ids::EDIT_FILTER,      Ids::RENDER_CHANNELS, Ids::ANTIALIASING, Ids::NEW_FILTER};
    struct Case
    {
        const char* what;
        std::function<void()> select;
        std::vector<bool> enabled; // in the order of `items`
    };
    Controls::ListBox& list = window->get_filter_list();
    const Case cases[] = {
        {"a library filter",
         [&] {
             ASSERT_TRUE(window->select_category(gradients));
             select_row(gradients->get_filters().front());
         },
         {true, false, true, true, true, true, true, true}},
        {"a user filter",
         [&] {
             ASSERT_TRUE(window->select_category(my_filters()));
             select_row(second);
         },
         {true, false, true, true, true, true, true, true}},
        {"two filters",
         [&] {
             ASSERT_TRUE(window->select_category(my_filters()));
             list.model().set_marked_indices(
                 {list.model().find_item_by_data(first), list.model().find_item_by_data(second)});
         },
         {true, false, false, false, false, false, false, true}},
        {"a folder",
         [&] {
             ASSERT_TRUE(window->select_category(storage().get_user_root()));
             select_row(my_filters());
         },
         {false, false, false, false, false, false, false, true}},
        {"a favourite",
         [&] {
             ASSERT_TRUE(window->select_category(default_favorites()));
             select_row(first);
         },
         {false, true, true, true, true, true, true, true}},
        {"no row",
         [&] {
             ASSERT_TRUE(window->select_category(my_filters()));
             select_row(second);
             list.model().set_marked_indices({});
         },
         {false, false, false, false, false, false, false, true}},
    };
    const Controls::CheckBox& original =
        *ParvaneApplicationTest::find_control<Controls::CheckBox>(window->get_form(), L"Show Original");
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    for (const Case& test : cases)
    {
        test.select();
        std::vector<bool> enabled;
        for (const std::uint32_t id : items)
            enabled.push_back(menu.get_item(id)->is_enabled());
        EXPECT_EQ(enabled, test.enabled) << test.what;
        // Render Channels is offered exactly for one filter row whose properties show.
        const bool one_filter = test.enabled[5];
        ASSERT_NE(window->get_active_document()->get_filter(), nullptr) << test.what;
        EXPECT_EQ(menu.get_item(Ids::COPY_IMAGE)->is_enabled(), one_filter) << test.what;
        EXPECT_EQ(menu.get_item(Ids::SHOW_ORIGINAL)->is_enabled(), one_filter) << test.what;
        EXPECT_EQ(original.is_enabled(), one_filter) << test.what;
        if (!one_filter)
        {
            EXPECT_FALSE(menu.get_item(Ids::SAVE_IMAGE_AS)->is_enabled()) << test.what;
        }
    }
}

// The library read again from disk shows in the open window: the tree lists what the disk holds now, the tab,
// the list and the presets hold the new library's filter (the old one is gone) and the saved searches run again
// over the new library. Read on another thread, as the library client does, the window catches up on its own
// thread.
TEST_F(BrowserLibraryCommandsTest, ALibraryReadAgainShowsInTheWindowAndRunsItsSavedSearchesAgain)
{
    Controls::TreeModel& tree = window->get_category_tree().model();
    const auto folder_shown = [&](const std::wstring& name) {
        PVNLib::FilterCategory* folder = my_filters()->find_subcategory_by_name(name);
        return folder != nullptr && tree.find_item_by_data(folder) != nullptr;
    };
    const auto saved_hits = [&](const std::wstring& text) -> std::int64_t {
        for (PVNLib::FilterCategory* search : storage().get_search_root()->get_subcategories())
            if (search->get_location() == text)
                return search->get_filters_count(false);
        return -1;
    };
    const auto shows_library_filter = [&](const std::wstring& id) {
        PVNLib::FilterInfo* filter = storage().find_filter(id);
        return filter != nullptr && window->get_active_document()->get_filter() == filter &&
               window->get_current_item() == filter && window->get_presets_panel().get_filter_info() == filter;
    };
    // A saved search that holds none of its hits: running it again finds them.
    ASSERT_NE(storage().add_search(L"cells", {}, false), nullptr);
    ASSERT_TRUE(window->select_category(library_category(L"Patterns")));
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_NE(window->get_active_document()->get_filter(), nullptr);
    const std::wstring shown = window->get_active_document()->get_filter()->get_offline_id();
    ASSERT_TRUE(shows_library_filter(shown));
    const std::vector<std::wstring> rows = list_texts();
    const std::filesystem::path my_filters_folder = home.data_folder() / "My Filters";
    std::filesystem::create_directories(my_filters_folder / "Arrived Folder");

    storage().reload(false);
    EXPECT_TRUE(folder_shown(L"Arrived Folder"));
    EXPECT_TRUE(shows_library_filter(shown));
    EXPECT_EQ(list_texts(), rows);
    EXPECT_EQ(window->get_current_category(), library_category(L"Patterns"));
    EXPECT_EQ(saved_hits(L"cells"), 0);
    EXPECT_TRUE(run_until([&] { return saved_hits(L"cells") == 1 && window->is_preview_complete(); }, 60, false));

    std::filesystem::create_directories(my_filters_folder / "Second Folder");
    std::thread reader([&] { storage().reload(false); });
    reader.join();
    // Nothing of the window was touched on the reading thread.
    ASSERT_NE(my_filters()->find_subcategory_by_name(L"Second Folder"), nullptr);
    EXPECT_FALSE(folder_shown(L"Second Folder"));
    EXPECT_TRUE(run_until([&] { return folder_shown(L"Second Folder"); }, 30, false));
    EXPECT_TRUE(shows_library_filter(shown));
    EXPECT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
}

// The window over a library without filters: its groups and folders are there, none lists a filter.
class BrowserEmptyLibraryTest : public ParvaneApplicationTest::BrowserWindowTest
{
protected:
    void before_application() override
    {
        namespace fs = std::filesystem;
        const fs::path system = fs::path(home.data_folder()) / "System";
        fs::remove_all(system / "Library");
        fs::create_directories(system / "Library");
        PVNLib::LibraryStructure structure((system / "LibraryStructure.xml").wstring(),
                                           (system / "Library.xml").wstring());
        structure.put_group(
            {Zelk::LocalizedString(L"Textures"), 1, PVNLib::FilterType(PVNLib::FilterType::TEXTURE), 1});
        structure.put_category({Zelk::LocalizedString(L"Gradients"), 10, 1});
        structure.save_structure();
        structure.save_library();
    }
};

// An empty library says so over the side pages whatever is selected, and each selection clears Show Original and
// Show Border: their commands, their check boxes, and the tile border of the preview.
TEST_F(BrowserEmptyLibraryTest, TheMessageShowsAndShowOriginalAndShowBorderAreClearedWhateverIsSelected)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_TRUE(storage().is_empty());
    using ParvaneApplicationTest::find_control;
    Controls::CheckBox& original = *find_control<Controls::CheckBox>(window->get_form(), L"Show Original");
    Controls::CheckBox& border = window->get_show_border_check();
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    const PVNLib::FilterCategory* favorites = storage().get_favorites_root();
    const PVNLib::FilterCategory* recent = storage().get_recent_root();
    for (const PVNLib::FilterCategory* category : {favorites, gradients, recent})
    {
        if (category == nullptr)
            continue;
        original.set_checked(true);
        border.set_checked(true);
        menu.get_item(PVN::BrowserMenuIds::SHOW_ORIGINAL)->set_checked(true);
        menu.get_item(PVN::BrowserMenuIds::SHOW_BORDER)->set_checked(true);
        window->select_category(category, true);
        const std::wstring name = category->get_name();
        EXPECT_EQ(window->get_side_tabs_label().get_text(),
                  L"There are no filters to display.\nClick 'Download More Filters' or 'Filter Editor'.")
            << Zelk::Strings::to_utf8(name);
        EXPECT_TRUE(window->get_side_tabs_label().is_visible());
        EXPECT_FALSE(original.is_checked()) << Zelk::Strings::to_utf8(name);
        EXPECT_FALSE(border.is_checked());
        EXPECT_FALSE(menu.get_item(PVN::BrowserMenuIds::SHOW_ORIGINAL)->is_checked());
        EXPECT_FALSE(menu.get_item(PVN::BrowserMenuIds::SHOW_BORDER)->is_checked());
        if (PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document()))
        {
            EXPECT_FALSE(view->show_border);
            EXPECT_FALSE(view->get_preview()->is_border_visible());
        }
    }
    window->get_form().show(Controls::SHOW_HIDE);
}

// The same library with the message boxes answered by a script.
class BrowserEmptyLibraryDeleteTest : public BrowserEmptyLibraryTest
{
protected:
    void SetUp() override
    {
        BrowserEmptyLibraryTest::SetUp();
        previous_presenter = PVNCommon::set_message_box_presenter(
            std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Ok"}));
    }
    void TearDown() override
    {
        PVNCommon::set_message_box_presenter(std::move(previous_presenter));
        BrowserEmptyLibraryTest::TearDown();
    }
    PVNLib::FilterCategory* my_filters()
    {
        return static_cast<PVNLib::FilterCategoryUserRoot*>(storage().get_user_root())->get_default_category();
    }

    std::unique_ptr<PVNCommon::MessageBoxPresenter> previous_presenter;
};

// A delete that takes a folder with the library's last filter empties the list, though the category still holds
// an (empty) folder; with filters left elsewhere the list shows what is left and the row after the deleted one.
TEST_F(BrowserEmptyLibraryDeleteTest, ADeleteThatLeavesTheLibraryWithoutFiltersEmptiesTheList)
{
    ASSERT_TRUE(storage().is_empty());
    PVNLib::FilterCategory* full = my_filters()->create_subcategory();
    PVNLib::FilterCategory* empty = my_filters()->create_subcategory();
    ASSERT_TRUE(full != nullptr && empty != nullptr);
    PVNLib::FilterInfo source;
    PVNLib::Version version;
    ASSERT_EQ(
        source.load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/engine/classes/ColorMapControl.pvxml", version),
        PVNLib::FILTER_READ_OK);
    ASSERT_NE(storage().save_filter(PVNLib::clone_filter_info(source), nullptr, full), nullptr);
    window->rebuild_category_tree();
    ASSERT_TRUE(window->select_category(my_filters()));
    Controls::ListBox& list = window->get_filter_list();
    ASSERT_EQ(list.get_item_count(), 2);
    select_in_list(full);
    ASSERT_EQ(window->get_current_item(), full);

    window->delete_selected_items();
    ASSERT_TRUE(storage().is_empty());
    EXPECT_EQ(my_filters()->get_items_count(false), 1u);
    EXPECT_EQ(window->get_current_category(), my_filters());
    EXPECT_EQ(list.get_item_count(), 0);
}

} // namespace
