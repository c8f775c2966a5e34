// Import into the open project: the notices and the pictures' new names of an import's results; Import into
// Project makes the project's copy and gives the window back; an artboard's tab shows its filter box, the choice
// of a filter imports a library filter for the artboard; filters from outside wait for the project; a library
// filter dropped on a project folder is imported after the question; a project's filter dropped on a user folder is
// copied there.
#include "BrowserWindowFixture.h"

#include "Application/DialogTestSupport.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Dialogs/ConfigureChannelControl.h"

#include "Application/Services/ServicesHost.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Browser/Logic/ImportNotices.h"
#include "Application/Browser/Logic/SelectionState.h"
#include "Application/Documents/Model/Artboard.h"
#include "Application/Editor/FilterEditorWindowLauncher.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/ProjectThumbnails.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Panels/FilterControls.h"
#include "Application/Panels/LightingSettingsPanel.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/ExternalRequests.h"

#include "PVNLib/DataExchange/MainEnvironmentStorage.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Library/ProjectRoot.h"
#include "PVNLib/Rendering/RenderingEventArgs.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <stdexcept>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using Record = PVN::ProjectImportManager::ImportRecord;

Record record(std::int32_t status, const wchar_t* path, std::uint32_t id, const wchar_t* error = L"",
              const wchar_t* standard_id = L"", const wchar_t* standard_name = L"", bool duplicate = false)
{
    Record result;
    result.m_status = status;
    result.m_path = path;
    result.m_id = id;
    result.m_error = error;
    result.m_standard_image_id = standard_id;
    result.m_standard_image_name = standard_name;
    result.m_is_duplicate = duplicate;
    return result;
}

TEST(ImportNotices, AnImportTellsItsCountsAndRenamesEachPictureTheFilterNamed)
{
    using Renames = std::map<std::wstring, std::wstring>;
    struct Case
    {
        const char* name;
        std::vector<Record> results;
        // The start of each notice, in order.
        std::vector<std::wstring> notices;
        Renames renames;
    };
    const Case cases[] = {
        {"nothing imported", {}, {}, {}},
        {"one file",
         {record(Record::IMPORTED, L"/p/sky.png", 7)},
         {L"sky.png was imported into the project."},
         {{L"/p/sky.png", L"7"}}},
        {"a built-in picture by its shown name and its id",
         {record(Record::IMPORTED, L"/res/flowers.png", 12, L"", L"Flowers", L"Flower field")},
         {L"Flower field was imported into the project."},
         {{L"Flowers", L"12"}}},
        {"a repeat and a picture already there are not counted",
         {record(Record::IMPORTED, L"/p/a.png", 1), record(Record::IMPORTED, L"/p/a.png", 1, L"", L"", L"", true),
          record(Record::ALREADY_IN_PROJECT, L"/p/b.png", 2), record(Record::IMPORTED, L"/p/c.png", 3)},
         {L"2 images were imported into the project."},
         {{L"/p/a.png", L"1"}, {L"/p/b.png", L"2"}, {L"/p/c.png", L"3"}}},
        {"one failure, its picture named by nothing",
         {record(Record::FAILED, L"/p/bad.png", 0, L"not a picture")},
         {L"Could not import bad.png due to an error:\nnot a picture"},
         {{L"/p/bad.png", L""}}},
        {"failures tell the first error",
         {record(Record::FAILED, L"/p/x.png", 0, L"first"), record(Record::IMPORTED, L"/p/ok.png", 5),
          record(Record::FAILED, L"/p/y.png", 0, L"second")},
         {L"ok.png was imported into the project.", L"Could not import 2 images due to errors:\nfirst"},
         {{L"/p/x.png", L""}, {L"/p/ok.png", L"5"}, {L"/p/y.png", L""}}},
    };
    for (const Case& test : cases)
    {
        const PVN::ImportNotices::Summary summary = PVN::ImportNotices::summarize(test.results);
        ASSERT_EQ(summary.notices.size(), test.notices.size()) << test.name;
        for (std::size_t index = 0; index < test.notices.size(); ++index)
        {
            EXPECT_EQ(summary.notices[index].text.rfind(test.notices[index], 0), 0u) << test.name;
            EXPECT_EQ(summary.notices[index].id, L"ImportImagesMessageID") << test.name;
            EXPECT_EQ(summary.notices[index].timeout, 30000) << test.name;
        }
        EXPECT_EQ(summary.renames, test.renames) << test.name;
    }
    // Only the imported pictures' notice links to the imported images dialog.
    const auto summary = PVN::ImportNotices::summarize({record(Record::IMPORTED, L"/p/a.png", 1)});
    EXPECT_NE(summary.notices.front().text.find(L"ImportImagesLink"), std::wstring::npos);

    const PVN::NoticeTexts::Notice linked = PVN::ImportNotices::filter_imported(L"Clouds", L"P:7", true);
    EXPECT_EQ(linked.id, L"SelectFilterToProjectMessageID");
    EXPECT_NE(linked.text.find(L"SelectFilterToProjectLinkP:7"), std::wstring::npos);
    const PVN::NoticeTexts::Notice plain = PVN::ImportNotices::filter_imported(L"Clouds", L"P:7", false);
    EXPECT_EQ(plain.id, L"ImportImagesMessageID");
    EXPECT_EQ(plain.text, L"The filter 'Clouds' has been imported into the project.");
}

class BrowserProjectImportTest : public BrowserMessagesTest
{
protected:
    void SetUp() override
    {
        BrowserMessagesTest::SetUp();
        window->set_artboard_properties_runner([](PVN::Artboard&, bool) { return true; });
    }
    PVN::XProject& project() { return *application->get_project(); }
    PVNLib::FilterCategoryProject& project_folder()
    {
        return *static_cast<PVNLib::FilterCategoryProjectRoot*>(storage().get_project_root())->get_default_category();
    }
    PVNLib::FilterInfo& library_filter()
    {
        PVNLib::FilterCategory* noises = library_category(L"Noises");
        EXPECT_NE(noises, nullptr);
        return *noises->get_filters().front();
    }
    // Shows the library filter in the active tab with its row current.
    void show_in_list(PVNLib::FilterInfo& filter)
    {
        ASSERT_TRUE(window->select_category(storage().find_filter_category(&filter)));
        window->fill_filter_list(&filter);
        window->select_filter(&filter);
        ASSERT_EQ(window->get_current_item(), &filter);
    }
    // The import's pictures are taken by a worker: the window waits for it.
    bool wait_for_import()
    {
        return run_until([&] { return window->get_form().is_enabled(); }, 60, false);
    }
    bool has_notice(const std::wstring& id)
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr && notices->get_strip().has_message(id);
    }
};

TEST_F(BrowserProjectImportTest, ImportIntoProjectMakesTheProjectsCopyAndGivesTheWindowBack)
{
    // Without a project the command does nothing.
    PVNLib::FilterInfo& filter = library_filter();
    show_in_list(filter);
    window->on_import_into_project();
    EXPECT_TRUE(window->get_form().is_enabled());

    window->new_project();
    window->new_tab();
    show_in_list(filter);
    ASSERT_EQ(project_folder().get_filters_count(false), 0u);
    project().set_modified(false);
    window->on_import_into_project();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* copy = project_folder().get_filters().front();
    EXPECT_NE(copy, &filter);
    EXPECT_EQ(copy->get_name(), filter.get_name());
    EXPECT_TRUE(storage().is_project_filter(copy));
    EXPECT_TRUE(std::filesystem::is_regular_file(copy->get_path()));
    EXPECT_TRUE(project().is_modified());
    EXPECT_TRUE(has_notice(L"ImportImagesMessageID"));
    EXPECT_TRUE(take_messages().empty());
    // The image tab keeps the library filter: only an artboard takes the copy.
    EXPECT_EQ(window->get_active_document()->get_filter(), &filter);
}

// Filter > Import into Project... is offered while an artboard's tab renders a filter and the tree shows none of the
// project's folders (its root is none of them); each state below fails one of these or meets them all.
TEST_F(BrowserProjectImportTest, ImportIntoProjectIsOfferedForTheFilterAnArtboardRendersOutsideTheProjectsFolders)
{
    const auto offered = [&] {
        return PVN::FilterBrowserForm::commands().find(PVN::BrowserMenuIds::IMPORT_INTO_PROJECT)->enabled(*window);
    };
    PVNLib::FilterInfo& filter = library_filter();
    struct Case
    {
        const char* what;
        std::function<void()> reach;
        bool offered;
    };
    const Case cases[] = {
        {"no project, a library filter on an image's tab", [&] { show_in_list(filter); }, false},
        {"a project, the filter on an image's tab",
         [&] {
             window->new_project();
             show_in_list(filter);
         },
         false},
        {"an artboard without a filter renders nothing", [&] { window->new_artboard(); }, false},
        {"the artboard's choice shows the library filter",
         [&] {
             window->choose_artboard_filter();
             show_in_list(filter);
             ASSERT_EQ(window->get_active_document()->get_filter(), &filter);
         },
         true},
        {"the tree shows the project's folder", [&] { ASSERT_TRUE(window->select_category(&project_folder())); },
         false},
        {"the tree shows the project's root, which is no project folder",
         [&] { ASSERT_TRUE(window->select_category(storage().get_project_root())); }, true},
        {"back on the library's folder", [&] { show_in_list(filter); }, true},
        {"no tab is open",
         [&] {
             while (!window->has_no_documents() && !application->get_documents().empty())
                 window->close_tab();
             ASSERT_TRUE(window->has_no_documents());
         },
         false},
    };
    for (const Case& test : cases)
    {
        test.reach();
        EXPECT_EQ(offered(), test.offered) << test.what;
    }
    project().set_modified(false);
    window->close_project();
}

// Filter > New started from a library category saves into the user's default category (the editor is given
// none) on an image tab, and into the project's default category (the project root) while an artboard's filter is
// chosen from the library; a user folder the tree shows is the target on either.
TEST_F(BrowserProjectImportTest, ANewFilterStartedOutsideTheUsersFoldersGoesToTheTabsDefaultCategory)
{
    std::vector<PVNLib::FilterCategory*> targets;
    PVN::FilterEditorLauncher::install([&](Controls::Control*, PVN::ServicesHost&, PVN::DocumentServices&,
                                           PVNLib::FilterInfo*&, std::int32_t, PVNLib::FilterCategory* category,
                                           bool&) {
        targets.push_back(category);
        return false;
    });
    PVNLib::FilterCategory* noises = library_category(L"Noises");
    ASSERT_NE(noises, nullptr);
    window->new_project();
    const auto new_filter_from = [&](PVNLib::FilterCategory* category) {
        ASSERT_TRUE(window->select_category(category));
        window->on_new_filter();
    };
    new_filter_from(noises);
    new_filter_from(my_filters());
    // The artboard's filter box opens the whole library.
    window->new_artboard();
    ASSERT_NE(window->get_active_document()->get_artboard(), nullptr);
    window->choose_artboard_filter();
    new_filter_from(noises);
    new_filter_from(my_filters());
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    EXPECT_EQ(targets, (std::vector<PVNLib::FilterCategory*>{nullptr, my_filters(), storage().get_project_root(),
                                                             my_filters()}));
}

// While the user chooses a filter in an artboard's filter box, the filters tried leave its thumbnail alone; the
// thumbnail follows the renders again once the artboard's tab is left.
// The filters tried while a filter is chosen for an artboard leave its thumbnail as it is: the hold lasts from the
// choice until Close (which the import runs too) or until the artboard's tab is left.
TEST_F(BrowserProjectImportTest, TheArtboardsThumbnailIsHeldFromTheChoiceUntilItClosesOrItsTabIsLeft)
{
    window->new_project();
    window->new_artboard();
    PVN::Artboard& first = *project().get_artboards().front();
    ASSERT_EQ(window->get_active_document()->get_artboard(), &first);
    EXPECT_FALSE(first.get_thumbnail_hold());
    window->choose_artboard_filter();
    EXPECT_TRUE(first.get_thumbnail_hold());
    window->close_filter_choice();
    EXPECT_FALSE(first.get_thumbnail_hold());
    window->choose_artboard_filter();
    EXPECT_TRUE(first.get_thumbnail_hold());
    window->new_artboard();
    ASSERT_NE(window->get_active_document()->get_artboard(), &first);
    EXPECT_FALSE(first.get_thumbnail_hold());
}

// A new artboard given a library filter through the choice shows that filter's picture in its thumbnail once the
// render ends, without the tab being left.
TEST_F(BrowserProjectImportTest, ANewArtboardsThumbnailShowsTheFilterImportedForIt)
{
    window->new_project();
    window->new_artboard();
    PVN::Artboard& artboard = *project().get_artboards().front();
    const std::uint32_t placeholder = PVN::ProjectThumbnails::get_placeholder_pixel();
    const auto rendered_pixels = [&] {
        const auto& bitmap = artboard.get_thumbnail().get_bitmap();
        int count = 0;
        for (int y = 0; y < bitmap.get_height(); ++y)
        {
            const std::uint8_t* row = bitmap.get_row_data(y);
            for (int x = 0; x < bitmap.get_width(); ++x)
                count += static_cast<std::uint32_t>(row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16)) !=
                         placeholder;
        }
        return count;
    };
    ASSERT_EQ(rendered_pixels(), 0);
    window->choose_artboard_filter();
    show_in_list(library_filter());
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_EQ(artboard.get_document(), window->get_active_document());
    EXPECT_FALSE(artboard.get_thumbnail_hold());
    // Noise: nearly every pixel differs from the placeholder's grey.
    const auto& bitmap = artboard.get_thumbnail().get_bitmap();
    EXPECT_GT(rendered_pixels(), bitmap.get_width() * bitmap.get_height() / 2);
    EXPECT_TRUE(take_messages().empty());
}

// A new artboard's tab opened after the tab of an artboard with a filter shows no filter: the list keeps no row of
// the other artboard's filter, and the panel says that this artboard has none instead of showing that filter's
// settings; back and forth between the tabs each shows its own.
TEST_F(BrowserProjectImportTest, ANewArtboardWithoutAFilterShowsNoneAfterAnotherArtboardsTab)
{
    window->new_project();
    window->new_artboard();
    PVN::Artboard& first = *project().get_artboards().front();
    window->choose_artboard_filter();
    show_in_list(library_filter());
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    PVNLib::FilterInfo* imported = first.get_filter();
    ASSERT_NE(imported, nullptr);
    ASSERT_EQ(window->find_current_item(), imported);

    const auto shows_no_filter = [&](const char* when) {
        SCOPED_TRACE(when);
        ASSERT_NE(window->get_active_document(), first.get_document());
        EXPECT_EQ(window->get_active_document()->get_filter(), nullptr);
        EXPECT_EQ(window->find_current_item(), nullptr);
        EXPECT_EQ(window->get_side_tabs_label().get_text(), PVN::SelectionState::NO_ARTBOARD_FILTER);
        EXPECT_TRUE(window->get_side_tabs_label().is_visible());
        EXPECT_EQ(window->get_filter_controls().get_row_count(), 0u);
    };
    window->new_artboard();
    ASSERT_EQ(project().get_artboards().size(), 2u);
    PVN::Artboard& second = *project().get_artboards().back();
    shows_no_filter("the new artboard's tab");

    window->get_documents_view().select_document(first.get_document());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(window->find_current_item(), imported);
    EXPECT_FALSE(window->get_side_tabs_label().is_visible());
    window->get_documents_view().select_document(second.get_document());
    shows_no_filter("back on the new artboard's tab");
    EXPECT_TRUE(take_messages().empty());
}

// A filter tried for an artboard that has none goes when the choice closes: the preview shows the artboard's
// picture alone, as the panel's "This artboard has no filter selected." says.
TEST_F(BrowserProjectImportTest, ClosingTheChoiceLeavesAFilterTriedForAnArtboardWithoutOne)
{
    window->new_project();
    window->new_artboard();
    PVN::Document& document = *window->get_active_document();
    window->choose_artboard_filter();
    show_in_list(library_filter());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ASSERT_NE(document.get_filter(), nullptr);

    window->close_filter_choice();
    EXPECT_EQ(window->get_browser_mode(), 2);
    EXPECT_EQ(window->get_side_tabs_label().get_text(), PVN::SelectionState::NO_ARTBOARD_FILTER);
    EXPECT_EQ(document.get_artboard()->get_filter(), nullptr);
    EXPECT_EQ(document.get_filter(), nullptr);
    PVN::DocumentView* view = window->get_documents_view().find_view(&document);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->get_preview()->get_view_mode(), Controls::FilterPreview::VIEW_SOURCE);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserProjectImportTest, AnArtboardsTabShowsItsFilterBoxAndTheChoiceImportsALibraryFilterForIt)
{
    window->new_project();
    EXPECT_EQ(window->get_browser_mode(), 1);
    window->new_artboard();
    PVN::Artboard& artboard = *project().get_artboards().front();
    ASSERT_EQ(window->get_active_document()->get_artboard(), &artboard);
    EXPECT_EQ(window->get_browser_mode(), 2);
    EXPECT_FALSE(window->get_category_tree().is_visible());
    EXPECT_EQ(window->get_side_tabs_label().get_text(), PVN::SelectionState::NO_ARTBOARD_FILTER);

    // The box opens the choice on the project's default folder, which is empty.
    window->choose_artboard_filter();
    EXPECT_EQ(window->get_browser_mode(), 3);
    EXPECT_EQ(window->get_current_category(), &project_folder());
    EXPECT_EQ(window->get_filter_list().get_item_count(), 0);
    // Close gives the box back without a filter.
    window->close_filter_choice();
    EXPECT_EQ(window->get_browser_mode(), 2);
    EXPECT_EQ(artboard.get_filter(), nullptr);

    // A library filter chosen is not the project's yet: Import makes the copy and gives it to the artboard.
    window->choose_artboard_filter();
    PVNLib::FilterInfo& filter = library_filter();
    show_in_list(filter);
    EXPECT_EQ(window->get_browser_mode(), 3);
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* copy = project_folder().get_filters().front();
    EXPECT_EQ(artboard.get_filter(), copy);
    EXPECT_EQ(window->get_active_document()->get_filter(), copy);
    EXPECT_EQ(window->get_browser_mode(), 2);

    // A project filter chosen is the artboard's at once, without another copy.
    window->choose_artboard_filter();
    EXPECT_EQ(window->get_current_category(), &project_folder());
    EXPECT_EQ(window->get_current_item(), copy);
    window->import_chosen_filter();
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(project_folder().get_filters_count(false), 1u);
    EXPECT_EQ(window->get_browser_mode(), 2);

    // A plain tab shows the library again; closing the project leaves library browsing.
    window->new_tab();
    EXPECT_EQ(window->get_browser_mode(), 1);
    EXPECT_TRUE(window->get_category_tree().is_visible());
    project().set_modified(false);
    window->close_project();
    EXPECT_EQ(window->get_browser_mode(), 1);
    EXPECT_TRUE(take_messages().empty());
}

// A project filter that leaves the library leaves the artboards that used it: none keeps the freed filter or its id.
TEST_F(BrowserProjectImportTest, AProjectFilterRemovedFromTheLibraryLeavesTheArtboardsThatUsedIt)
{
    window->new_project();
    window->new_artboard();
    PVN::Artboard& artboard = *project().get_artboards().front();
    // An artboard's lighting is the project's: HDRI Import... is not offered while its tab is shown.
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    Controls::MenuPopupEventArgs tools(menu.get_item(PVN::BrowserMenuIds::TOOLS_MENU));
    menu.get_item(PVN::BrowserMenuIds::TOOLS_MENU)->popup_event.raise(tools);
    EXPECT_FALSE(menu.get_item(PVN::BrowserMenuIds::HDRI_IMPORT)->is_enabled());
    window->choose_artboard_filter();
    show_in_list(library_filter());
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* copy = project_folder().get_filters().front();
    ASSERT_EQ(artboard.get_filter(), copy);
    window->leave_filter();
    project().set_modified(false);
    window->remove_from_library([&] { storage().remove_item(copy, &project_folder(), false, true); });
    EXPECT_EQ(artboard.get_filter(), nullptr);
    EXPECT_TRUE(artboard.get_filter_id().empty());
    EXPECT_TRUE(project().is_modified());
    EXPECT_EQ(window->get_form().get_text().rfind(L"* ", 0), 0u);
}

// A confirmed channel configuration of a project's filter goes into its artboard, which the project file stores: the
// project is modified and the caption says so.
TEST_F(BrowserProjectImportTest, ConfiguredChannelsOfAProjectsFilterMarkTheProjectModified)
{
    window->new_project();
    window->new_artboard();
    // A lit surface, which offers several channels, saved in the project's folder and shown on the artboard.
    auto lit = std::make_unique<PVNLib::FilterInfo>();
    PVNLib::Version version;
    ASSERT_EQ(lit->load(std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/LitSurface.pvxml", version),
              PVNLib::FILTER_READ_OK);
    PVNLib::FilterInfo* saved = storage().save_project_filter(std::move(lit), nullptr, &project_folder());
    ASSERT_NE(saved, nullptr);
    window->select_filter(saved);
    ASSERT_EQ(window->get_active_document()->get_filter(), saved);
    ASSERT_NE(window->get_active_document()->get_artboard(), nullptr);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    project().set_modified(false);
    window->update_caption();
    ASSERT_NE(window->get_form().get_text().rfind(L"* ", 0), 0u);
    Controls::PushButton& channels_button = window->get_render_strip().get_channels_button();
    const auto dialog = [&]() -> Controls::Form& {
        Controls::Form* running = Controls::Form::get_running_form(application->get_environment());
        if (running == nullptr)
            throw std::runtime_error("no dialog is running");
        return *running;
    };
    const auto button = [&](const wchar_t* caption) {
        Controls::PushButton* found = ParvaneApplicationTest::find_control<Controls::PushButton>(dialog(), caption);
        if (found == nullptr)
            throw std::runtime_error("no such button");
        found->perform_click();
    };

    ParvaneApplicationTest::later({[&] { button(L"Cancel"); }});
    channels_button.perform_click();
    EXPECT_FALSE(project().is_modified());
    // A channel ticked besides the offered ones changes the configuration, which OK confirms.
    bool ticked = false;
    ParvaneApplicationTest::later({[&] {
                                       Controls::Control& rows = dialog();
                                       std::vector<PVN::ConfigureChannelControl*> found;
                                       std::function<void(Controls::Control&)> collect = [&](Controls::Control& at) {
                                           for (Controls::ChildControl* child : at.get_children())
                                           {
                                               if (auto* row = dynamic_cast<PVN::ConfigureChannelControl*>(child))
                                                   found.push_back(row);
                                               collect(*child);
                                           }
                                       };
                                       collect(rows);
                                       for (PVN::ConfigureChannelControl* row : found)
                                           if (!ticked && !row->is_checked())
                                           {
                                               ParvaneApplicationTest::click_native(row->get_check_box());
                                               ticked = true;
                                           }
                                       if (!ticked && found.size() >= 2)
                                       {
                                           ParvaneApplicationTest::click_native(found.back()->get_check_box());
                                           ticked = true;
                                       }
                                   },
                                   [&] {
                                       if (ticked)
                                           button(L"OK");
                                       else
                                           button(L"Cancel");
                                   }});
    channels_button.perform_click();
    ASSERT_TRUE(ticked) << "the filter offers one channel only";
    EXPECT_TRUE(project().is_modified());
    EXPECT_EQ(window->get_form().get_text().rfind(L"* ", 0), 0u);
    EXPECT_TRUE(take_messages().empty());
}

// A filter that moves in the library gives the artboards that use it its new id, and marks the project modified also
// when no artboard uses it.
TEST_F(BrowserProjectImportTest, AFilterMovedInTheLibraryMarksTheProjectModified)
{
    window->new_project();
    window->new_artboard();
    PVN::Artboard& artboard = *project().get_artboards().front();
    artboard.replace_filter_id(L"lib:used");
    const struct
    {
        const wchar_t* old_id;
        const wchar_t* bound_after;
    } moves[] = {{L"lib:unused", L"lib:used"}, {L"lib:used", L"lib:moved"}};
    for (const auto& move : moves)
    {
        project().set_modified(false);
        window->update_caption();
        ASSERT_NE(window->get_form().get_text().rfind(L"* ", 0), 0u);
        PVNLib::FilterStorageBase::MoveFilterEventArgs moved(move.old_id, L"lib:moved", nullptr);
        storage().get_move_filter_event().raise(moved);
        EXPECT_EQ(artboard.get_filter_id(), move.bound_after) << Zelk::Strings::to_utf8(move.old_id);
        EXPECT_TRUE(project().is_modified()) << Zelk::Strings::to_utf8(move.old_id);
        EXPECT_EQ(window->get_form().get_text().rfind(L"* ", 0), 0u) << Zelk::Strings::to_utf8(move.old_id);
    }
}

TEST_F(BrowserProjectImportTest, ALibraryFilterDroppedOnAProjectFolderIsImportedAfterTheQuestion)
{
    window->new_project();
    window->new_artboard();
    window->choose_artboard_filter();
    PVNLib::FilterInfo& filter = library_filter();
    ASSERT_TRUE(window->select_category(storage().find_filter_category(&filter)));
    window->get_filter_list().model().set_marked_indices(
        {window->get_filter_list().model().find_item_by_data(&filter)});
    window->begin_list_drag();
    EXPECT_EQ(window->tree_drop_effect(&project_folder(), false), 2);

    PVNCommon::set_message_box_presenter(
        std::make_unique<PVNCommon::ScriptedMessageBoxPresenter>(std::vector<std::wstring>{L"Cancel"}));
    window->drop_on_tree(&project_folder(), false);
    EXPECT_EQ(take_messages(),
              std::vector<std::wstring>{L"An editable copy of this library filter will be created. Continue?"});
    EXPECT_EQ(project_folder().get_filters_count(false), 0u);

    window->begin_list_drag();
    window->drop_on_tree(&project_folder(), false);
    take_messages();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    // The drop is an import for the artboard being given its filter.
    EXPECT_EQ(project().get_artboards().front()->get_filter(), project_folder().get_filters().front());
}

TEST_F(BrowserProjectImportTest, AProjectFilterDroppedOnAUserFolderIsCopiedThereAndChosen)
{
    // The artboard's choice of a filter shows the project's folders beside the user's.
    window->new_project();
    window->new_artboard();
    window->choose_artboard_filter();
    show_in_list(library_filter());
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* project_filter = project_folder().get_filters().front();
    window->choose_artboard_filter();
    ASSERT_EQ(window->get_current_category(), &project_folder());

    window->get_filter_list().model().set_marked_indices(
        {window->get_filter_list().model().find_item_by_data(project_filter)});
    window->begin_list_drag();
    PVNLib::FilterCategory* target = my_filters();
    ASSERT_NE(target, nullptr);
    const std::uint32_t before = target->get_filters_count(false);
    EXPECT_EQ(window->tree_drop_effect(target, false), 2);
    window->drop_on_tree(target, false);

    // The user's copy has a file of its own in the folder; the project keeps its filter.
    ASSERT_EQ(target->get_filters_count(false), before + 1);
    EXPECT_EQ(project_folder().get_filters_count(false), 1u);
    PVNLib::FilterInfo* copy = dynamic_cast<PVNLib::FilterInfo*>(window->get_current_item());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, project_filter);
    EXPECT_TRUE(target->contains(copy, false));
    EXPECT_TRUE(copy->is_user_filter());
    EXPECT_FALSE(storage().is_project_filter(copy));
    EXPECT_NE(copy->get_path(), project_filter->get_path());
    EXPECT_TRUE(std::filesystem::is_regular_file(copy->get_path()));
    EXPECT_EQ(window->get_current_category(), target);
    EXPECT_EQ(window->get_active_document()->get_filter(), copy);
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserProjectImportTest, FiltersFromOutsideWaitForTheProjectWhileAnArtboardIsShown)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }, 10));
    window->new_project();
    window->new_artboard();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    PVNLib::FilterInfo& first = library_filter();
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    PVNLib::FilterInfo& second = *gradients->get_filters().front();
    requests.add_family_ids({static_cast<PVNLib::LibraryFilterInfo&>(first).get_library_id(),
                             static_cast<PVNLib::LibraryFilterInfo&>(second).get_library_id()});
    window->process_pending_requests();
    // One import after the other; the artboard without a filter takes the first.
    ASSERT_TRUE(wait_for_import());
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    ASSERT_EQ(project_folder().get_filters_count(false), 2u);
    std::vector<std::wstring> names;
    for (const PVNLib::FilterInfo* copy : project_folder().get_filters())
        names.push_back(copy->get_name());
    std::sort(names.begin(), names.end());
    std::vector<std::wstring> expected{first.get_name(), second.get_name()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    ASSERT_NE(project().get_artboards().front()->get_filter(), nullptr);
    EXPECT_EQ(project().get_artboards().front()->get_filter()->get_name(), first.get_name());
    window->get_form().show(Controls::SHOW_HIDE);
}

// A filter's thumbnail that fails while the tree has no current category (an artboard without a filter shown, as
// when the tree is rebuilt for filters imported with an artboard shown) gives the filter the error thumbnail and tells
// the user nothing; with a category, a filter it does not list gets nothing. An error thumbnail is never written,
// so that the next run renders the filter again.
TEST_F(BrowserProjectImportTest, AFailedThumbnailIsKeptInMemoryWithOrWithoutACurrentCategory)
{
    PVNLib::FilterInfo& filter = library_filter();
    PVNLib::FilterCategory* gradients = library_category(L"Gradients");
    ASSERT_NE(gradients, nullptr);
    ASSERT_FALSE(gradients->contains(&filter, false));
    window->suspend_thumbnails();
    // The filter starts without a thumbnail, on disk as in memory.
    storage().get_filter_thumbnail(filter);
    storage().remove_filter_thumbnail(filter);
    ASSERT_EQ(storage().get_filter_thumbnail(filter), nullptr);
    ASSERT_NE(window->get_thumbnails_renderer(), nullptr);
    const auto fail = [&] {
        const PVNLib::RenderWorkflowException error(L"Nested loops are over the limit.", L"Loop");
        PVNLib::RenderingStorage::QueueItem item;
        item.filter = &filter;
        PVNLib::RenderExceptionEventArgs arguments(error, item);
        window->get_thumbnails_renderer()->m_render_exception_event.raise(arguments);
    };

    ASSERT_TRUE(window->select_category(gradients));
    fail();
    EXPECT_EQ(storage().get_filter_thumbnail(filter), nullptr) << "a filter the category does not list";
    // Read again from its file, a filter whose thumbnail failed has none.
    const auto kept_in_memory_only = [&] {
        if (storage().get_filter_thumbnail(filter) == nullptr)
            return false;
        storage().get_thumbnails_of(filter).forget(filter);
        return storage().get_filter_thumbnail(filter) == nullptr;
    };
    ASSERT_TRUE(window->select_category(storage().find_filter_category(&filter)));
    fail();
    EXPECT_TRUE(kept_in_memory_only()) << "a filter of the current category";

    window->new_project();
    window->new_artboard();
    ASSERT_EQ(window->get_current_category(), nullptr);
    EXPECT_NO_THROW(fail());
    EXPECT_TRUE(take_messages().empty());
    EXPECT_TRUE(kept_in_memory_only()) << "without a current category";
}

// A filter's thumbnail that finishes while the tree has no current category (the tree rebuilt with an artboard shown)
// is stored for the filter, and the user is told nothing.
TEST_F(BrowserProjectImportTest, AThumbnailFinishedWithoutACurrentCategoryIsStoredSilently)
{
    PVNLib::FilterInfo& filter = library_filter();
    window->suspend_thumbnails();
    storage().get_filter_thumbnail(filter);
    storage().remove_filter_thumbnail(filter);
    ASSERT_EQ(storage().get_filter_thumbnail(filter), nullptr);
    ASSERT_NE(window->get_thumbnails_renderer(), nullptr);
    window->new_project();
    window->new_artboard();
    ASSERT_EQ(window->get_current_category(), nullptr);
    PVNLib::RenderingStorage::QueueItem item;
    item.filter = &filter;
    PVNLib::RenderCompleteEventArgs done(window->get_thumbnails_renderer(), item, PVNLib::RenderResult::done);
    EXPECT_NO_THROW(window->get_thumbnails_renderer()->m_render_complete_event.raise(done));
    EXPECT_TRUE(take_messages().empty());
    EXPECT_NE(storage().get_filter_thumbnail(filter), nullptr);
}

// The Lighting page offers only the factory environments, which a project file can name, for a filter shown from
// the project's folder, and the user's own as well for a filter shown from a library folder.
TEST_F(BrowserProjectImportTest, TheLightingPageOffersOnlyTheFactoryEnvironmentsInTheProjectsFolder)
{
    Zelk::Graphics::BitmapRGB_F32 map(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (float& c : map.get_row(y)[x].channels)
                c = 0.25f;
    const std::wstring own = application->get_environment_storage().add_environment(
        false, Zelk::LocalizedString(L"Own"), map, {1, 8}, 4, 4, nullptr);
    const auto offered = [&] {
        const std::vector<std::wstring>& ids = window->get_lighting_panel().get_environment_identifiers();
        return std::find(ids.begin(), ids.end(), own) != ids.end();
    };
    const auto rendered = [&] { return run_until([&] { return window->is_preview_complete(); }, 60, false); };
    window->new_project();
    window->new_artboard();
    window->choose_artboard_filter();
    show_in_list(library_filter());
    window->import_chosen_filter();
    ASSERT_TRUE(wait_for_import());
    ASSERT_EQ(project_folder().get_filters_count(false), 1u);
    window->choose_artboard_filter();
    ASSERT_EQ(window->get_current_category(), &project_folder());
    ASSERT_EQ(window->get_active_document()->get_filter(), project_folder().get_filters().front());
    ASSERT_TRUE(rendered());
    // A change of the settings brings the controls in line with them.
    Controls::CheckBox& seamless = window->get_filter_controls().get_seamless_control();
    seamless.set_checked(!seamless.is_checked());
    Controls::ControlNotificationEventArgs click(&seamless);
    seamless.click_event.raise(click);
    EXPECT_FALSE(offered()) << "the project folder's filter";

    show_in_list(library_filter());
    ASSERT_TRUE(rendered());
    EXPECT_TRUE(offered()) << "a library folder's filter";
    EXPECT_TRUE(take_messages().empty());
}

} // namespace
