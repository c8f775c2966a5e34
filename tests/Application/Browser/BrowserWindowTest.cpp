// The main window offscreen over the application object and a small example library in a temporary home: its
// buttons and menu in their first state, the library in the tree and the list, the search, a selected filter
// rendered in the document, thumbnails, and a release after which no handler runs.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Services/FilterStorageVisual.h"
#include "Application/Dialogs/ColorInspectorForm.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Dialogs/AboutPanel.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/DialogTestSupport.h"

#include "Application/Browser/BrowserWindowFixture.h"

#include "Controls/BitmapWrapper.h"
#include "Controls/MaskedBitmap.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/Splitter.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Library/FilterCategory.h"
#include "PVNLib/Library/FilterCategorySearch.h"
#include "PVNLib/Library/FilterCategoryLib.h"
#include "PVNLib/Library/Favourites.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "support/ControlEvents.h"
#include "support/FixtureLibrary.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_UI/Screens.h"

#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "Zelk_UI_Qt/NSWindow_Wrapper.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

namespace
{

using namespace ParvaneApplicationTest;
namespace Ids = PVN::BrowserMenuIds;

TEST_F(BrowserWindowTest, StandaloneButtonsAndTheMenusFirstState)
{
    EXPECT_EQ(window->get_form().get_text(), L"Parvane 10.0");
    EXPECT_EQ(window->get_close_button().get_text(), L"Close");
    EXPECT_EQ(window->get_apply_button().get_text(), L"Save Image As...");
    const Controls::ControlRect close = window->get_close_button().get_bounds();
    const Controls::ControlRect apply = window->get_apply_button().get_bounds();
    EXPECT_EQ(close.width(), 73);
    EXPECT_EQ(apply.width(), 115);
    EXPECT_EQ(apply.right, close.left - 7);

    Controls::MainMenu& menu = window->get_form().get_main_menu();
    struct Item
    {
        std::uint32_t id;
        const wchar_t* caption;
        bool enabled;
        bool checked;
    };
    const Item items[] = {
        {Ids::QUIT, L"Quit", true, false},
        {Ids::OPTIONS, L"Options...", true, false},
        {Ids::BACKUP, L"Backup Filters and Settings...", true, false},
        {Ids::RESTORE, L"Restore Filters and Settings...", true, false},
        {Ids::HELP_CONTENTS, L"Parvane Help", true, false},
        {Ids::SHOW_BORDER, L"Show Border", false, true},
        // No filter row is chosen at the start.
        {Ids::SHOW_ORIGINAL, L"Show Original", false, false},
        {Ids::ACTUAL_PIXELS, L"Actual Pixels", false, false},
        {Ids::SAMPLES_5, L"5 Samples", true, true},
        {Ids::EDGES_ONLY, L"Edges Only", true, true},
        {Ids::JITTER_OFF, L"Off", true, true},
        {Ids::DIAGNOSTICS_OFF, L"Off", true, true},
        {Ids::SAVE_PROJECT, L"Save Project", false, false},
        {Ids::FIND_FILTERS, L"Find Filters...", true, false},
    };
    for (const Item& item : items)
    {
        Controls::MenuItem* found = menu.get_item(item.id);
        ASSERT_NE(found, nullptr) << item.id;
        EXPECT_EQ(found->get_caption(), item.caption) << item.id;
        EXPECT_EQ(found->is_enabled(), item.enabled) << item.id;
        EXPECT_EQ(found->is_checked(), item.checked) << item.id;
    }
    // The commands that come later are there, disabled.
    for (const std::uint32_t id : PVN::FilterBrowserForm::commands().not_offered())
    {
        ASSERT_NE(menu.get_item(id), nullptr) << id;
        EXPECT_FALSE(menu.get_item(id)->is_enabled()) << id;
    }
    // Until they first open, the recent submenus hold only their disabled placeholder under their first identifier;
    // opened with an empty list, they hold "Empty" after the entries' range instead.
    struct Recent
    {
        std::uint32_t submenu;
        std::uint32_t first;
    };
    for (const Recent recent : {Recent{Ids::RECENT_PROJECTS, Ids::RECENT_PROJECTS_FIRST},
                                Recent{Ids::RECENT_IMAGES, Ids::RECENT_IMAGES_FIRST},
                                Recent{Ids::RECENT_SELECTIONS, Ids::RECENT_SELECTIONS_FIRST}})
    {
        Controls::MenuItem* submenu = menu.get_item(recent.submenu);
        ASSERT_NE(submenu, nullptr);
        ASSERT_EQ(submenu->get_item_count(), 1) << recent.submenu;
        EXPECT_EQ(submenu->get_item_at(0)->get_identifier(), recent.first) << recent.submenu;
        EXPECT_EQ(submenu->get_item_at(0)->get_caption(), L"Empty");
        EXPECT_FALSE(submenu->get_item_at(0)->is_enabled());
        EXPECT_FALSE(submenu->is_enabled()) << recent.submenu;
        Controls::MenuPopupEventArgs arguments(submenu);
        submenu->popup_event.raise(arguments);
        ASSERT_EQ(submenu->get_item_count(), 1) << recent.submenu;
        EXPECT_EQ(submenu->get_item_at(0)->get_identifier(), recent.first + 10) << recent.submenu;
        EXPECT_EQ(submenu->get_item_at(0)->get_caption(), L"Empty");
        EXPECT_FALSE(submenu->get_item_at(0)->is_enabled());
    }
}

// The updates window, and after it the library listed again at the filter shown before.
TEST_F(BrowserWindowTest, FilterUpdatesOpensTheUpdatesWindow)
{
    Controls::MenuItem* item = window->get_form().get_main_menu().get_item(Ids::FILTER_UPDATES);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->is_enabled());
    // Not shown, the window has no category chosen yet: the test chooses the library's first one with filters.
    ASSERT_TRUE(window->select_category(window->get_first_start_category()));
    window->get_filter_list().model().set_selected_index(1);
    const PVNLib::FilterCategoryItem* shown = window->find_current_item();
    ASSERT_NE(shown, nullptr);
    // Nothing leaves the machine: the library's address is a port nobody listens at.
    window->get_visual().get_download_storage().set_library_url(L"https://127.0.0.1:1");
    std::wstring title;
    later({[&] {
        Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
        ASSERT_NE(running, nullptr);
        title = running->get_text();
        running->set_modal_result(2);
    }});
    item->click();
    EXPECT_EQ(title, L"Filter Updates");
    EXPECT_EQ(window->find_current_item(), shown);
    EXPECT_GT(window->get_filter_list().get_item_count(), 1);
}

// The window chooses its category at its first show, not while it is built: the library's remembered one, or the
// tree's first entry when there is none.
TEST_F(BrowserWindowTest, TheFirstShowChoosesTheCategory)
{
    EXPECT_EQ(window->get_current_category(), nullptr);
    const PVNLib::FilterCategory* remembered = storage().get_active_category();
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->get_current_category() != nullptr; }, 60));
    Controls::TreeModel& tree = window->get_category_tree().model();
    if (remembered != nullptr)
        EXPECT_EQ(window->get_current_category(), remembered);
    else
        EXPECT_EQ(tree.get_selected_item(), tree.get_root(0));
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, TheLibraryFillsTheTreeAndTheList)
{
    EXPECT_FALSE(window->get_side_tabs_label().is_visible());
    EXPECT_EQ(storage().get_library_filters_count(), ParvaneTest::fixture_filters().size());
    Controls::TreeModel& tree = window->get_category_tree().model();
    ASSERT_GE(tree.get_root_count(), 1u);
    EXPECT_EQ(tree.get_root(0)->text, L"Library Filters");

    struct Case
    {
        const wchar_t* category;
        std::vector<std::wstring> rows;
    };
    const Case cases[] = {
        {L"Gradients", {L"Linear Sunset", L"Radial Glow", L"Three Colour Bands"}},
        {L"Noises", {L"Cell Mosaic"}},
        {L"Patterns", {L"Chequer Board"}},
    };
    for (const Case& test : cases)
    {
        PVNLib::FilterCategory* category = library_category(test.category);
        ASSERT_NE(category, nullptr) << test.category;
        ASSERT_TRUE(window->select_category(category));
        EXPECT_EQ(window->get_current_category(), category);
        std::vector<std::wstring> rows = list_texts();
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, test.rows) << test.category;
    }
    // The selections so far are the history the Back and Forward buttons walk.
    ASSERT_TRUE(window->get_back_button().is_enabled());
    EXPECT_FALSE(window->get_forward_button().is_enabled());
    window->get_back_button().perform_click();
    EXPECT_EQ(window->get_current_category(), library_category(L"Noises"));
    EXPECT_EQ(list_texts(), std::vector<std::wstring>{L"Cell Mosaic"});
    ASSERT_TRUE(window->get_forward_button().is_enabled());
    window->get_forward_button().perform_click();
    EXPECT_EQ(window->get_current_category(), library_category(L"Patterns"));

    // The empty texts of the roots that have none of their own items.
    ASSERT_TRUE(window->select_category(storage().get_search_root()));
    EXPECT_TRUE(list_texts().empty());
    EXPECT_EQ(PVN::FilterBrowserForm::get_empty_list_text(storage().get_search_root(), true),
              L"Enter your search term.");
}

TEST_F(BrowserWindowTest, SearchAnswersWithAResultCategoryAndTypingStartsItAfterThePause)
{
    // Typed before the index is ready: answered once it is.
    window->search(L"cells", 1);
    ASSERT_TRUE(run_until([&] {
        PVNLib::FilterCategory* category = window->get_current_category();
        return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT;
    }));
    EXPECT_EQ(list_texts(), std::vector<std::wstring>{L"Cell Mosaic"});
    // The result shows its first row, whose filter renders: the events of that render are over first.
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    run_until([] { return false; }, 0.5);

    // The placeholder and an empty text are no search.
    const int handled = window->get_handled_event_count();
    window->search(PVN::FilterBrowserForm::SEARCH_PLACEHOLDER, 1);
    window->search(L"", 1);
    run_until([] { return false; }, 0.5);
    EXPECT_EQ(window->get_handled_event_count(), handled);

    // Typing arms the pause; the search starts when the pause is over.
    window->get_form().show(Controls::SHOW_NORMAL);
    auto* field = qobject_cast<QLineEdit*>(window->get_search_edit().get_handle().get_view()->get_native_view());
    ASSERT_NE(field, nullptr);
    field->clear();
    QTest::keyClicks(field, "gradient");
    EXPECT_TRUE(window->has_search_timers());
    ASSERT_TRUE(run_until([&] { return list_texts().size() == 3; }, 20));
    std::vector<std::wstring> rows = list_texts();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::wstring>{L"Linear Sunset", L"Radial Glow", L"Three Colour Bands"}));
    window->get_form().show(Controls::SHOW_HIDE);

    // The search outlives the window: the application keeps it, and it keeps its index for the next run in the data
    // folder's "Search Index" when the application goes.
    window->release();
    window.reset();
    ASSERT_NE(application->get_filter_search(), nullptr);
    const std::filesystem::path index = Zelk::Strings::to_utf8(application->get_user_data_path(L"Search Index"));
    application->release();
    application.reset();
    ASSERT_TRUE(std::filesystem::is_directory(index));
    EXPECT_FALSE(std::filesystem::is_empty(index));
}

// The window reaches its least client of 1106 x 578 under the menu bar it shows: its least size is that client with
// the bar's shown height. There the side tabs, kept at 436 points at the column's bottom, take the height of the
// filters area above them down to the area's least 120; grown again, the window gives the area back what it gave
// before the side tabs grow.
TEST_F(BrowserWindowTest, TheWindowShrinksToItsLeastClientUnderTheMenuBarItShows)
{
    // The offscreen screen of the ordinary runs is 800 x 600; Application_browser_wide_screen runs this test.
    if (Zelk::NSWindow_Wrapper::get_main_screen_visible_frame().width < 1500)
        GTEST_SKIP() << "needs a screen at least 1500 wide";
    Controls::Form& form = window->get_form();
    form.show(Controls::SHOW_NORMAL);
    QApplication::processEvents();
    QWidget& native = *window_of(form).get_native_window();
    auto* bar = native.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(native.minimumSize(), QSize(1106, 578 + bar->height()));

    Controls::Control& side = *window->get_side_tabs_label().get_parent();
    const double width = form.get_client_rect().width();
    const Controls::Control* area = window->get_filter_list().get_parent()->get_parent()->get_parent();
    ASSERT_EQ(side.get_bounds().height(), 436);
    const double start_client = form.get_client_rect().height();
    const double start_area = area->get_bounds().height();
    form.set_client_rect({0, 0, width, 578});
    QApplication::processEvents();
    EXPECT_EQ(form.get_client_rect().height(), 578);
    const double column = side.get_parent()->get_client_rect().height();
    EXPECT_EQ(side.get_bounds().bottom, column);
    ASSERT_LT(column - 436 - 9, area->get_bounds().top + 120) << "the least size leaves the side tabs their 436";
    EXPECT_EQ(area->get_bounds().height(), 120);
    EXPECT_EQ(side.get_bounds().top, area->get_bounds().bottom + 9);
    EXPECT_EQ(side.get_bounds().height(), column - area->get_bounds().top - 120 - 9);
    form.set_client_rect({0, 0, width, start_client});
    QApplication::processEvents();
    EXPECT_EQ(side.get_bounds().height(), 436);
    EXPECT_EQ(area->get_bounds().height(), start_area);
    form.show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, ATallerWindowGrowsTheSideTabsAndTheToolRowShowsTheLinkThatFits)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    // The height a taller window gains goes first to the filter list, as much as it gave the side tabs in a shorter
    // window, then to the side tabs; the filter list keeps its own.
    const Controls::Control* area = window->get_filter_list().get_parent()->get_parent()->get_parent();
    std::vector<double> clients;
    std::vector<double> lists;
    std::vector<double> sides;
    std::vector<double> areas;
    for (const double height : {620.0, 740.0, 800.0})
    {
        const Controls::ControlRect client = window->get_form().get_client_rect();
        window->get_form().set_client_rect({0, 0, client.width(), height});
        clients.push_back(window->get_form().get_client_rect().height());
        lists.push_back(window->get_filter_list().get_bounds().height());
        sides.push_back(window->get_side_tabs_label().get_parent()->get_bounds().height());
        areas.push_back(area->get_bounds().height());
    }
    // 620: the side tabs lower than 436, the filters area above its least; 740: the area back at its height as built
    // (the side tabs' 436 under the search row and the splitter of the 732 of the column at the start).
    EXPECT_LT(areas[0], 732 - 39 - 436 - 9);
    EXPECT_GT(areas[0], 120);
    EXPECT_EQ(areas[1], 732 - 39 - 436 - 9);
    EXPECT_EQ(sides[1] - sides[0] + lists[1] - lists[0], clients[1] - clients[0]);
    ASSERT_GE(clients[2] - clients[1], 50);
    EXPECT_EQ(sides[2] - sides[1], clients[2] - clients[1]);
    EXPECT_EQ(lists[2], lists[1]);
    // The shortest window keeps the list and the side tabs apart, the filters area at its least.
    window->get_form().set_client_rect({0, 0, window->get_form().get_client_rect().width(), 578});
    EXPECT_LE(area->get_bounds().bottom, window->get_side_tabs_label().get_parent()->get_bounds().top);
    EXPECT_EQ(area->get_bounds().height(), 120);

    // From the documents view's least width (558) up, the row over the preview shows every item and one of the
    // two library links, kept apart: the short link where the long one would reach Show Original.
    PVN::DocumentsViewControl& view = window->get_documents_view();
    const Controls::ControlRect place = view.get_bounds();
    const Controls::Control& long_link = *window->get_tool_row()[4];
    for (const auto& [width, long_shown] : {std::pair{558.0, false}, std::pair{600.0, false}, std::pair{700.0, true}})
    {
        view.set_bounds({place.left, place.top, place.left + width, place.bottom});
        window->layout_library_links();
        std::vector<Controls::ControlRect> shown;
        for (Controls::Control* item : window->get_tool_row())
            if (item->is_visible())
                shown.push_back(item->get_bounds());
        EXPECT_EQ(shown.size(), 6u) << width;
        EXPECT_EQ(long_link.is_visible(), long_shown) << width;
        for (std::size_t index = 1; index < shown.size(); ++index)
            EXPECT_LE(shown[index - 1].right, shown[index].left) << width << " item " << index;
    }
    view.set_bounds(place);
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, ASearchLeftEarlyIsNotRunLeavingCommitsTheOpenResultAndSavedSearchesStaySix)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_TRUE(window->select_category(noises));
    const auto showing_result = [&](const std::wstring& text) {
        PVNLib::FilterCategory* category = window->get_current_category();
        return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT &&
               category->get_location() == text;
    };
    auto* searches = dynamic_cast<PVNLib::FilterCategorySearchRoot*>(storage().get_search_root());
    ASSERT_NE(searches, nullptr);
    // Typed and left with a click elsewhere before the pause is over: leaving ends the typing, no search runs.
    // Focus changes reach the controls of the active window only.
    auto* field = qobject_cast<QLineEdit*>(window->get_search_edit().get_handle().get_view()->get_native_view());
    ASSERT_NE(field, nullptr);
    QApplication::setActiveWindow(field->window());
    ASSERT_TRUE(window->get_search_edit().set_focus());
    QTest::keyClicks(field, "gradient");
    ASSERT_TRUE(window->get_category_tree().set_focus());
    EXPECT_FALSE(window->has_search_timers());
    EXPECT_FALSE(run_until([&] { return showing_result(L"gradient"); }, 1));
    EXPECT_EQ(window->get_current_category(), noises);

    // After the pause the result is open; leaving the field while the list shows it commits it.
    ASSERT_TRUE(window->get_search_edit().set_focus());
    field->clear();
    QTest::keyClicks(field, "gradient");
    ASSERT_TRUE(run_until([&] { return showing_result(L"gradient"); }, 20));
    EXPECT_EQ(list_texts().size(), 3u);
    // The search stays open until its commit timer fires; on a machine so busy that the index thread (which the
    // search waits behind) took longer than that, the timer has committed it already.
    if (window->has_search_timers())
    {
        EXPECT_TRUE(searches->is_search_open());
        ASSERT_TRUE(window->get_category_tree().set_focus());
        EXPECT_TRUE(run_until([&] { return !searches->is_search_open(); }, 20));
    }
    else
        EXPECT_FALSE(searches->is_search_open());
    EXPECT_TRUE(showing_result(L"gradient"));

    // Each committed search of a new text is kept; a seventh drops the oldest of six.
    const std::wstring texts[] = {L"cells", L"radial", L"board", L"linear", L"bands", L"mosaic", L"tiles"};
    for (const std::wstring& text : texts)
    {
        window->search(text, 1);
        ASSERT_TRUE(run_until([&] { return showing_result(text); }, 20)) << Zelk::Strings::to_utf8(text);
    }
    std::vector<std::wstring> saved;
    for (const PVNLib::FilterCategory* search : storage().get_search_root()->get_subcategories())
        saved.push_back(search->get_location());
    EXPECT_EQ(saved, (std::vector<std::wstring>{L"tiles", L"mosaic", L"bands", L"linear", L"board", L"radial"}));

    // An emptied field searches nothing and the list stays; left empty, the field shows its placeholder.
    ASSERT_TRUE(window->get_search_edit().set_focus());
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(showing_result(L"tiles"));
    ASSERT_TRUE(window->get_category_tree().set_focus());
    EXPECT_EQ(window->get_search_edit().get_text(), PVN::FilterBrowserForm::SEARCH_PLACEHOLDER);
    EXPECT_TRUE(showing_result(L"tiles"));
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, ASelectedFilterShowsItsPreviewInTheDocumentAndLeavesItsSession)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* filter = gradients->get_filters().front();
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVN::Document* document = window->get_active_document();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->get_filter(), filter);
    EXPECT_TRUE(document->get_rendering_manager()->is_rendering_complete());
    EXPECT_EQ(window->get_render_progress(), 100);
    EXPECT_NE(shown_text(window->get_about_panel().get_text_control()).find(filter->get_name()), std::wstring::npos);
    // Selecting it again changes nothing.
    const int handled = window->get_handled_event_count();
    window->select_filter(filter);
    EXPECT_TRUE(document->get_rendering_manager()->is_rendering_complete());
    EXPECT_EQ(window->get_handled_event_count(), handled);

    // Leaving the filter keeps its session.
    window->leave_filter();
    EXPECT_EQ(document->get_filter(), nullptr);
    EXPECT_NE(window->get_sessions().find(filter->get_offline_id()), nullptr);
}

// Standalone, the button at the foot of the preview is File > Save Image As...: offered when the command is, so that
// neither a click nor Return (it is the default button) runs it before a filter is chosen.
TEST_F(BrowserWindowTest, TheSaveImageButtonIsOfferedWhenItsCommandIs)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    Controls::MenuItem& command = *window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS);
    Controls::PushButton& button = window->get_apply_button();
    EXPECT_FALSE(command.is_enabled());
    EXPECT_FALSE(button.is_enabled());
    EXPECT_NO_THROW(ParvaneTest::send_key(window->get_form(), u'\r'));

    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    window->select_filter(gradients->get_filters().front());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(command.is_enabled());
    EXPECT_TRUE(button.is_enabled());
    window->get_form().show(Controls::SHOW_HIDE);
}

// The Inspect tool on the preview: a press shows the borderless window with the pixel's components beside the
// pointer, and the release hides it and offers its colour for pasting.
TEST_F(BrowserWindowTest, InspectingThePreviewShowsThePixelsColourBesideThePointer)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    window->select_filter(gradients->get_filters().front());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    Controls::FilterPreview& preview = *window->get_documents_view().get_current_view().get_preview();
    auto& inspector = dynamic_cast<PVN::ColorInspectorForm&>(window->get_color_inspector());
    preview.set_mouse_mode(Controls::FilterPreview::MOUSE_INSPECT);
    const Controls::ControlRect client = preview.get_client_rect();
    const double x = client.width() / 2;
    const double y = client.height() / 2;
    ASSERT_NO_THROW(ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, x, y, ParvaneTest::LEFT));
    EXPECT_TRUE(inspector.is_visible());
    double colour[4];
    ASSERT_TRUE(inspector.get_color(colour));
    for (int component = 0; component < 4; ++component)
        EXPECT_EQ(inspector.get_value_label(component).get_text(),
                  PVN::ColorInspectorForm::format_value(colour[component]));
    EXPECT_EQ(colour[3], 1);
    ASSERT_NO_THROW(ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, x, y, ParvaneTest::LEFT));
    EXPECT_FALSE(inspector.is_visible());
    const Controls::RealColor pasted = Controls::ColorControl::get_clipboard_color();
    EXPECT_EQ(pasted.red, colour[0]);
    EXPECT_EQ(pasted.blue, colour[2]);

    window->get_form().show(Controls::SHOW_HIDE);
}

// "Filter Editor..." is offered while the window shows a document. It asks what to edit: for a library filter,
// a copy of it; a cancelled question opens no editor and leaves the chosen filter.
TEST_F(BrowserWindowTest, TheFilterEditorButtonAsksWhatToEditAndACancelledQuestionOpensNothing)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    PVNLib::FilterInfo* filter = gradients->get_filters().front();
    window->get_filter_list().model().set_selected_index(0);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_EQ(window->get_active_document()->get_filter(), filter);
    Controls::PushButton& button = window->get_filter_editor_button();
    EXPECT_TRUE(button.is_enabled());

    bool asked = false;
    bool copy_offered = false;
    later({[&] {
        Controls::Form* question = Controls::Form::get_running_form(application->get_environment());
        ASSERT_NE(question, nullptr);
        asked = true;
        copy_offered =
            find_control<Controls::RadioButton>(*question, L"Edit this filter (a copy will be created)") != nullptr;
        press_key(*question, Qt::Key_Escape);
    }});
    button.perform_click();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(copy_offered);
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
}

// The keys of the window system, after a click into the filter list: Down moves the selection and the
// preview follows, as for a click; in the category tree Down selects the next category.
// A click of Qt's at a point of the control, which takes the keys.
void click(Controls::Control& control, int x, int y)
{
    QWidget* view = control.get_handle().get_view()->get_native_view();
    QApplication::setActiveWindow(view->window());
    QWidget* under = view->childAt(x, y);
    QWidget* target = under != nullptr ? under : view;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(view, QPoint(x, y)));
}

// A key of Qt's to the control that has the keys.
void press(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

TEST_F(BrowserWindowTest, KeysMoveTheListAndTreeSelectionAndThePreviewFollows)
{
    ASSERT_TRUE(window->select_category(library_category(L"Gradients")));
    ASSERT_TRUE(run_until([&] { return list_texts().size() >= 2; }, 20));
    Controls::ListBox& list = window->get_filter_list();
    click(list, 30, 5);
    ASSERT_EQ(list.get_selected_index(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(list.get_selected_index(), 1);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_NE(window->get_active_document()->get_filter(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter()->get_name(), list_texts()[1]);

    Controls::TreeView& tree = window->get_category_tree();
    click(tree, 60, 5);
    Controls::TreeView::Item* clicked = tree.model().get_selected_item();
    ASSERT_NE(clicked, nullptr);
    press(Qt::Key_Down);
    EXPECT_NE(tree.model().get_selected_item(), clicked);
    EXPECT_EQ(tree.model().get_selected_item(), tree.model().get_next_item(clicked, true));
}

// A letter in the tree or the list jumps to the next entry of that initial; only a letter that no entry starts with
// goes on to the window, where Z and H choose the preview's zoom and hand tools.
TEST_F(BrowserWindowTest, ALetterJumpsByNameInTheTreeAndTheListAndOnlyOneWithoutAnEntryChoosesATool)
{
    auto* tools = dynamic_cast<Controls::SegmentedControl*>(window->get_tool_row().front());
    ASSERT_NE(tools, nullptr);

    // The tree has "History" and no entry that starts with Z.
    Controls::TreeView& tree = window->get_category_tree();
    click(tree, 60, 5);
    Controls::TreeView::Item* clicked = tree.model().get_selected_item();
    ASSERT_NE(clicked, nullptr);
    press(Qt::Key_Z);
    EXPECT_TRUE(tools->is_segment_selected(1));
    EXPECT_EQ(tree.model().get_selected_item(), clicked);
    press(Qt::Key_H);
    ASSERT_NE(tree.model().get_selected_item(), nullptr);
    EXPECT_EQ(tree.model().get_selected_item()->text, L"History");
    EXPECT_TRUE(tools->is_segment_selected(1));

    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_EQ(gradients->get_filters().size(), 3u);
    gradients->get_filters()[0]->set_localized_name(Zelk::LocalizedString(L"Zigzag"));
    gradients->get_filters()[1]->set_localized_name(Zelk::LocalizedString(L"Hills"));
    window->fill_filter_list(nullptr);
    Controls::ListBox& list = window->get_filter_list();
    click(list, 30, 5);
    ASSERT_EQ(list.get_selected_index(), 0);
    press(Qt::Key_H);
    EXPECT_EQ(list.get_selected_index(), 1);
    EXPECT_TRUE(tools->is_segment_selected(1));
    press(Qt::Key_T);
    EXPECT_EQ(list.get_selected_index(), 2);
    press(Qt::Key_Z);
    EXPECT_EQ(list.get_selected_index(), 0);
    // Without a row of that initial the key is the window's.
    gradients->get_filters()[1]->set_localized_name(Zelk::LocalizedString(L"Waves"));
    window->fill_filter_list(gradients->get_filters()[0]);
    ASSERT_EQ(list.get_selected_index(), 0);
    press(Qt::Key_H);
    EXPECT_TRUE(tools->is_segment_selected(0));
    EXPECT_EQ(list.get_selected_index(), 0);
}

TEST_F(BrowserWindowTest, TheShownRowsGetTheirThumbnails)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    // The list's rows are painted offscreen; their thumbnails are queued and rendered.
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_TRUE(run_until([&] {
        for (PVNLib::FilterInfo* each : gradients->get_filters())
            if (storage().get_filter_thumbnail(*each) == nullptr)
                return false;
        return true;
    }));
    const PVNLib::FilterBinaryCache::Picture* thumbnail = storage().get_filter_thumbnail(*gradients->get_filters()[0]);
    EXPECT_EQ(thumbnail->get_width(), 48);
    EXPECT_EQ(thumbnail->get_height(), 48);
    window->get_form().show(Controls::SHOW_HIDE);
}

// A favourite's row carries the favourites badge in the thumbnail's lower left corner; the same filter's row in its
// library folder has none.
TEST_F(BrowserWindowTest, AFavouritesRowShowsTheBadgeOverItsThumbnail)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    PVNLib::FilterInfo* filter = gradients->get_filters().at(0);
    auto* favourites = dynamic_cast<PVNLib::FilterCategoryFavoritesRoot*>(storage().get_favorites_root());
    ASSERT_NE(favourites, nullptr);
    ASSERT_NE(favourites->get_default_storage(), nullptr);
    ASSERT_TRUE(favourites->get_default_storage()->add_shortcut(filter));
    window->rebuild_category_tree();
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    ASSERT_TRUE(window->select_category(gradients));
    ASSERT_TRUE(run_until([&] { return storage().get_filter_thumbnail(*filter) != nullptr; }));
    Controls::ListBox& list = window->get_filter_list();
    // The first row's thumbnail lies at (2, 2) and is 48 square; the badge fills its lowest 11 of the left edge.
    const auto first_row = [&] { return list.get_handle().get_view()->get_native_view()->grab().toImage(); };
    const QImage library_row = first_row();
    ASSERT_TRUE(window->select_category(favourites->get_default_storage()));
    ASSERT_EQ(list.get_item_count(), 1);
    const QImage favourite_row = first_row();
    EXPECT_EQ(ParvaneTest::rgb_at(favourite_row, 40, 20), ParvaneTest::rgb_at(library_row, 40, 20));
    int differing = 0;
    for (int y = 40; y < 50; ++y)
        for (int x = 3; x < 12; ++x)
            differing += ParvaneTest::rgb_at(favourite_row, x, y) != ParvaneTest::rgb_at(library_row, x, y) ? 1 : 0;
    EXPECT_GT(differing, 20);
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, NoHandlerRunsAfterRelease)
{
    window->release();
    const int handled = window->get_handled_event_count();
    Zelk::OS::Environment& environment = application->get_environment();
    environment.post_event(PVN::PreferencesChangedEvent());
    environment.post_event(PVN::OptionsChangedEvent());
    environment.post_event(
        PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>(L"cells", {}, 1));
    dispatch_posted_events(environment);
    EXPECT_EQ(window->get_handled_event_count(), handled);
    // A second release removes nothing and fails nothing.
    window->release();
}


// The form telling that its native window goes away releases the window, once: no handler runs after it, and the
// owner's release and the form's own going find nothing more to do.
TEST_F(BrowserWindowTest, TheFormsWindowGoingAwayReleasesTheWindowOnce)
{
    Controls::Form& form = window->get_form();
    Controls::ControlNotificationEventArgs gone(&form);
    form.m_disposing_event.raise(gone);
    EXPECT_EQ(window->get_release_count(), 1);
    EXPECT_EQ(form.m_disposing_event.get_handler(), nullptr);
    const int handled = window->get_handled_event_count();
    Zelk::OS::Environment& environment = application->get_environment();
    environment.post_event(PVN::PreferencesChangedEvent());
    environment.post_event(PVN::OptionsChangedEvent());
    dispatch_posted_events(environment);
    EXPECT_EQ(window->get_handled_event_count(), handled);
    window->release();
    EXPECT_EQ(window->get_release_count(), 1);
}

// Each tab keeps where the library's tree and list were scrolled: leaving a tab and coming back finds them there.
TEST_F(BrowserWindowTest, EachTabKeepsWhereTheTreeAndTheListWereScrolled)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(window->select_category(library_category(L"Gradients")));
    Controls::TreeView& tree = window->get_category_tree();
    Controls::ListBox& list = window->get_filter_list();
    // Both short enough to scroll.
    for (Controls::Control* control : {static_cast<Controls::Control*>(&tree), static_cast<Controls::Control*>(&list)})
    {
        const Controls::ControlRect bounds = control->get_bounds();
        control->set_bounds({bounds.left, bounds.top, bounds.right, bounds.top + 40});
    }
    tree.set_scroll_position(0, 1e6);
    list.set_scroll_position(0, 1e6);
    const double tree_end = tree.get_scroll_position(0);
    const double list_end = list.get_scroll_position(0);
    ASSERT_GT(tree_end, 0.0);
    ASSERT_GT(list_end, 0.0);

    PVN::Document* first = window->get_active_document();
    window->new_tab();
    ASSERT_TRUE(run_until([&] { return window->get_active_document() != first; }, 20));
    PVN::Document* second = window->get_active_document();
    ASSERT_TRUE(window->select_category(library_category(L"Gradients")));
    tree.set_scroll_position(0, 0);
    list.set_scroll_position(0, 0);

    window->get_documents_view().select_document(first);
    EXPECT_EQ(tree.get_scroll_position(0), tree_end);
    EXPECT_EQ(list.get_scroll_position(0), list_end);
    window->get_documents_view().select_document(second);
    EXPECT_EQ(tree.get_scroll_position(0), 0.0);
    EXPECT_EQ(list.get_scroll_position(0), 0.0);
    window->get_form().show(Controls::SHOW_HIDE);
}

// The category the user left in the last run comes back at the first show with its remembered row, whose filter
// the window shows.
class BrowserLastRunTest : public BrowserWindowTest
{
protected:
    void before_window() override
    {
        // The last run left its choice in the positions file.
        PVNLib::FilterStorage& library = application->open_filter_library().get_filter_storage();
        for (PVNLib::FilterCategory* group : library.get_library_root()->get_subcategories())
            if (PVNLib::FilterCategory* found = group->find_subcategory_by_name(L"Gradients"))
                gradients = found;
        ASSERT_NE(gradients, nullptr);
        remembered = gradients->get_filters().at(1);
        library.set_active_category(gradients);
        library.set_position(gradients, remembered);
        library.save_positions();
    }
    PVNLib::FilterCategory* gradients = nullptr;
    PVNLib::FilterInfo* remembered = nullptr;
};

TEST_F(BrowserLastRunTest, TheFirstShowBringsBackTheFilterLeftInTheLastRunsCategory)
{
    EXPECT_EQ(window->get_active_document()->get_filter(), nullptr) << "nothing is shown before the window is";
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->get_active_document()->get_filter() == remembered; }, 20));
    EXPECT_EQ(window->get_current_category(), gradients);
    EXPECT_EQ(window->get_current_item(), remembered);
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace

// A place stored while another display was attached comes back on the primary display; one on it stays.
TEST_F(BrowserWindowTest, StoredPlaceComesBackOnAVisibleDisplay)
{
    const std::vector<Zelk::NativeRect> screens = Zelk::get_screens_visible_frames();
    ASSERT_FALSE(screens.empty());
    const Zelk::NativeRect primary = screens.front();
    struct Case
    {
        const char* what;
        double left, top;
    };
    const Case cases[] = {
        {"left of every display", primary.x - 5000, primary.y + 10},
        {"right of every display", primary.x + primary.width + 3000, primary.y + 10},
        {"above every display", primary.x, primary.y - 4000},
    };
    for (const Case& test : cases)
    {
        window->release();
        window.reset();
        application->get_preferences().set_browser_window_rectangle(
            {test.left, test.top, test.left + 1106, test.top + 578});
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
        const Controls::ControlRect bounds = window->get_form().get_bounds();
        EXPECT_GE(bounds.left, primary.x) << test.what;
        EXPECT_LT(bounds.left, primary.x + primary.width) << test.what;
        EXPECT_GE(bounds.top, primary.y) << test.what;
        EXPECT_LT(bounds.top, primary.y + primary.height) << test.what;
    }
}

TEST_F(BrowserWindowTest, CategoryPicturesAndOverlayIconsAreLoadedAtBothScales)
{
    PVN::FilterStorageVisual& visual = window->get_visual();
    for (std::int32_t type = 1; type <= 24; ++type)
    {
        const int points = type <= 9 ? 48 : 16;
        EXPECT_EQ(visual.get_thumbnail(type, 1).get_bitmap().get_width(), points) << type;
        EXPECT_EQ(visual.get_thumbnail(type, 2).get_bitmap().get_width(), 2 * points) << type;
    }
    EXPECT_EQ(visual.get_dice_over_icon(2).get_bitmap().get_height(), 18);
    EXPECT_EQ(visual.get_lock_icon(1).get_bitmap().get_width(), 8);
    // Held as masked bitmaps whose masks are built: each draws onto a control's bitmap as it is.
    Zelk::Graphics::BitmapRGBA_U8 target(96, 96);
    for (std::int32_t type = 1; type <= 24; ++type)
        for (const double scale : {1.0, 2.0})
            EXPECT_NO_THROW(visual.get_thumbnail(type, scale).draw(target, 0)) << type << " " << scale;
    for (const Controls::MaskedBitmap* icon : {&visual.get_lock_icon(1), &visual.get_lock_over_icon(2),
                                               &visual.get_unlock_over_icon(1), &visual.get_dice_over_icon(2)})
    {
        EXPECT_NO_THROW(icon->draw(target, 0));
        // The icons stand on a transparent ground: their masks skip it.
        const Controls::MaskedBitmap::Mask& mask = icon->get_mask(0);
        EXPECT_TRUE(std::any_of(mask.runs.begin(), mask.runs.end(), [](std::uint32_t run) {
            return (run & Controls::MaskedBitmap::run_class_bits) == Controls::MaskedBitmap::run_transparent;
        }));
    }
    for (const std::int32_t type : {0, 25})
    {
        try
        {
            visual.get_thumbnail(type, 1);
            ADD_FAILURE() << type;
        }
        catch (const Zelk::ArgumentError& error)
        {
            EXPECT_EQ(error.get_message(), Zelk::Strings::format(L"Unknown thumbnail type %d.", type));
        }
    }
}

// The splitters come back where the user left them, and closing stores them with the window's place (a
// position of 0 is nothing stored: the splitters keep their places).
// The artboards column gives way as the window narrows, down to the least client width of 1106, and comes
// back to the width the user gave it; the documents, the library column and the rows in them stay whole.
TEST_F(BrowserWindowTest, ANarrowWindowTakesItsWidthFromTheArtboardsColumn)
{
    // The offscreen screen of the ordinary runs is 800 wide; the test program runs this test once more on a
    // screen wide enough (Application_browser_wide_screen).
    if (Zelk::NSWindow_Wrapper::get_main_screen_visible_frame().width < 1500)
        GTEST_SKIP() << "needs a screen at least 1500 wide";
    window->get_form().show(Controls::SHOW_NORMAL);
    Controls::Form& form = window->get_form();
    EXPECT_EQ(window_of(form).get_native_window()->minimumWidth(), 1106);
    // Without a project the column is folded away, and the window keeps its least width for when it comes.
    EXPECT_EQ(window->get_artboards_splitter().get_trailing_control()->get_bounds().left, 0);
    window->new_project();
    // Nothing to save when the window closes.
    application->get_project()->set_modified(false);
    EXPECT_EQ(window_of(form).get_native_window()->minimumWidth(), 1106);
    Controls::Splitter& splitter = window->get_artboards_splitter();
    Controls::Control& artboards = *splitter.get_leading_control();
    Controls::Control& main = *splitter.get_trailing_control();
    PVN::DocumentsViewControl& view = window->get_documents_view();
    const double height = form.get_client_rect().height();
    const auto check = [&](double width, double artboards_width) {
        form.set_client_rect({0, 0, width, height});
        ASSERT_EQ(form.get_client_rect().width(), width);
        EXPECT_EQ(artboards.get_bounds().width(), artboards_width) << width;
        EXPECT_EQ(splitter.get_bounds().left, artboards.get_bounds().right) << width;
        EXPECT_EQ(main.get_bounds().left, splitter.get_bounds().right) << width;
        EXPECT_EQ(main.get_bounds().right, width) << width;
        EXPECT_EQ(main.get_bounds().bottom, height) << width;
        // The documents keep their least width inside the main panel, beside the whole library column.
        EXPECT_EQ(view.get_bounds().right, main.get_bounds().width()) << width;
        EXPECT_GE(view.get_bounds().width(), 558) << width;
        EXPECT_EQ(view.get_bounds().left, 382) << width;
        // The rows keep apart inside their column.
        for (const auto& [row, room] : {std::pair{window->get_tool_row(), view.get_bounds().width()},
                                        std::pair{window->get_artboards_row(), artboards_width}})
        {
            std::vector<Controls::ControlRect> shown;
            for (Controls::Control* item : row)
                if (item->is_visible())
                    shown.push_back(item->get_bounds());
            ASSERT_FALSE(shown.empty()) << width;
            EXPECT_GE(shown.front().left, 0) << width;
            EXPECT_LE(shown.back().right, room) << width;
            for (std::size_t index = 1; index < shown.size(); ++index)
                EXPECT_LE(shown[index - 1].right, shown[index].left) << width << " item " << index;
        }
    };
    check(1106, 1106 - 9 - 940);
    check(1150, 1150 - 9 - 940);
    check(1199, 250);
    check(1500, 250);
    // A width the user drags to is the one that comes back.
    splitter.set_position(320);
    check(1500, 320);
    check(1106, 157);
    check(1400, 320);
    window->get_form().show(Controls::SHOW_HIDE);

    // A wider library column stored: the window's least width grows by it, and the artboards column makes
    // room for it down to that width.
    window->release();
    window.reset();
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_browser_vertical_separator_position(420);
    preferences.set_browser_window_rectangle({100, 100, 100 + 1300, 100 + 700});
    window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                      PVN::LocalApplication::get_instance());
    window->get_form().show(Controls::SHOW_NORMAL);
    run_until([] { return false; }, 0.3);
    const double least = 141 + 9 + 420 + 9 + 558;
    EXPECT_EQ(window_of(window->get_form()).get_native_window()->minimumWidth(), least);
    for (const double width : {1300.0, least})
    {
        window->get_form().set_client_rect({0, 0, width, 700});
        EXPECT_EQ(window->get_artboards_splitter().get_leading_control()->get_bounds().width(),
                  std::min(250.0, width - least + 141));
        EXPECT_EQ(window->get_documents_view().get_bounds().left, 429);
        EXPECT_GE(window->get_documents_view().get_bounds().width(), 558);
    }
    // Hiding the window stores the library column's width as it was.
    window->get_form().show(Controls::SHOW_HIDE);
    EXPECT_EQ(preferences.get_browser_vertical_separator_position(), 420);
}

// The first show reads the library's positions file again and shows the category stored there, over a
// selection made before it; a second show of the same run changes nothing.
TEST_F(BrowserWindowTest, TheFirstShowBringsBackTheStoredCategoryAndASecondShowRepeatsNothing)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(noises, nullptr);
    ASSERT_NE(gradients, nullptr);
    storage().set_active_category(noises);
    storage().save_positions();
    // Only the file says Noises now.
    storage().set_active_category(gradients);
    ASSERT_TRUE(window->select_category(gradients));
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    EXPECT_EQ(window->get_current_category(), noises);
    EXPECT_EQ(storage().get_active_category(), noises);

    ASSERT_TRUE(window->select_category(gradients));
    window->get_form().show(Controls::SHOW_HIDE);
    window->get_form().show(Controls::SHOW_NORMAL);
    run_until([] { return false; }, 0.3);
    EXPECT_EQ(window->get_current_category(), gradients);
    window->get_form().show(Controls::SHOW_HIDE);
}

// A category or a row the user chose between the window's show and its first show's work stays chosen: the
// stored category does not replace it, and the row chosen is the category's remembered one.
TEST_F(BrowserWindowTest, AChoiceMadeBeforeTheFirstShowRanIsKept)
{
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(noises, nullptr);
    ASSERT_NE(gradients, nullptr);
    ASSERT_GE(gradients->get_filters().size(), 2u);
    PVNLib::FilterInfo* second = gradients->get_filters()[1];
    struct Case
    {
        const char* what;
        bool row_chosen;
    };
    for (const Case& test : {Case{"a category chosen in the tree", false}, Case{"a row chosen in the list", true}})
    {
        if (window->get_form().is_visible())
        {
            window->get_form().show(Controls::SHOW_HIDE);
            window->release();
            window.reset();
            window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                              PVN::LocalApplication::get_instance());
        }
        storage().set_active_category(noises);
        storage().save_positions();
        window->get_form().show(Controls::SHOW_NORMAL);
        // The show's own work waits in the event queue: the user's choice comes first.
        ASSERT_FALSE(window->takes_outside_requests()) << test.what;
        ASSERT_TRUE(window->select_category(gradients, true)) << test.what;
        if (test.row_chosen)
            select_in_list(second);
        PVNLib::FilterCategoryItem* chosen = window->get_current_item();
        ASSERT_NE(chosen, nullptr) << test.what;
        ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); })) << test.what;
        EXPECT_EQ(window->get_current_category(), gradients) << test.what;
        EXPECT_EQ(window->get_current_item(), chosen) << test.what;
        EXPECT_EQ(storage().get_active_category(), gradients) << test.what;
        EXPECT_EQ(storage().get_position(gradients), chosen) << test.what;
        if (test.row_chosen)
        {
            EXPECT_EQ(window->get_active_document()->get_filter(), second) << test.what;
        }
    }
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserWindowTest, SplitterPositionsComeBackAndAreStoredWithThePlace)
{
    window->release();
    window.reset();
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_browser_horizontal_separator_position(600);
    preferences.set_browser_filters_separator_position(190);
    window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                      PVN::LocalApplication::get_instance());
    window->get_form().show(Controls::SHOW_NORMAL);
    run_until([] { return false; }, 0.3);

    preferences.set_browser_horizontal_separator_position(0);
    preferences.set_browser_filters_separator_position(0);
    preferences.set_browser_window_maximized(true);
    // The close query stores nothing; hiding the window stores its place.
    window->get_form().set_modal_result(2);
    EXPECT_EQ(preferences.get_browser_filters_separator_position(), 0);
    window->get_form().show(Controls::SHOW_HIDE);
    EXPECT_EQ(preferences.get_browser_vertical_separator_position(), 373);
    // The stored 600 (from the column's top) would leave the side pages too low: they come back at the 436 they
    // are kept at, under the splitter's 9.
    const double column = window->get_side_tabs_label().get_parent()->get_parent()->get_client_rect().height();
    EXPECT_EQ(preferences.get_browser_horizontal_separator_position(), column - 436 - 9);
    EXPECT_EQ(preferences.get_browser_filters_separator_position(), 190);
    EXPECT_FALSE(preferences.get_browser_window_maximized());
    const PVNCommon::Preferences::Rectangle stored = preferences.get_browser_window_rectangle();
    const Controls::ControlRect client = window->get_form().get_client_rect();
    EXPECT_EQ(stored.right - stored.left, client.width());
    EXPECT_EQ(stored.bottom - stored.top, client.height());
    // A maximized window is stored as maximized: the window's minimized state, never set here, would lose it. Its
    // place stays the normal one, which a restore comes back to, not the screen it covers.
    window->get_form().show(Controls::SHOW_MAXIMIZED);
    run_until([&] { return window->get_form().is_maximized(); }, 2);
    ASSERT_TRUE(window->get_form().is_maximized());
    const Controls::ControlRect maximized = window->get_form().get_client_rect();
    EXPECT_NE(maximized.width(), client.width());
    window->get_form().show(Controls::SHOW_HIDE);
    EXPECT_TRUE(preferences.get_browser_window_maximized());
    EXPECT_EQ(preferences.get_browser_window_rectangle(), stored);
}

// A category the window selects shows its remembered row, whichever filter the tab shows; selected again it is
// filled again the same way; an empty one shows no rows.
TEST_F(BrowserWindowTest, ACategoryTheWindowSelectsShowsItsRememberedRow)
{
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_NE(gradients, nullptr);
    ASSERT_NE(noises, nullptr);
    ASSERT_GE(gradients->get_filters().size(), 3u);
    ASSERT_TRUE(window->select_category(gradients));
    window->select_filter(gradients->get_filters().at(0));
    ASSERT_EQ(window->get_current_item(), gradients->get_filters().at(0));

    storage().set_position(gradients, gradients->get_filters().at(1));
    ASSERT_TRUE(window->select_category(noises));
    ASSERT_TRUE(window->select_category(gradients));
    EXPECT_EQ(window->get_current_item(), gradients->get_filters().at(1));
    storage().set_position(gradients, gradients->get_filters().at(2));
    ASSERT_TRUE(window->select_category(gradients));
    EXPECT_EQ(window->get_current_item(), gradients->get_filters().at(2));

    auto& favorites = *Zelk::checked_cast<PVNLib::FilterCategoryFavoritesRoot>(storage().get_favorites_root());
    PVNLib::FilterCategory* empty = favorites.get_default_storage();
    ASSERT_EQ(empty->get_items_count(false), 0u);
    ASSERT_TRUE(window->select_category(empty));
    EXPECT_EQ(window->get_filter_list().get_item_count(), 0);
}
