// The main window's open requests from outside: they wait until the window can take them, then open in the
// order library filters, filter files, projects; a filter file taken is found by the search at once; and the
// reselection of a filter by its id.
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Dialogs/MessageBoxKinds.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/Lists/TreeView.h"
#include "Controls/Widgets/Edit.h"
#include "Controls/Preview/FilterPreview.h"

#include "Application/Panels/FilterPresetsPanel.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/RequestChannel.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

using namespace ParvaneApplicationTest;

class BrowserRequestsTest : public BrowserMessagesTest
{
protected:
    void TearDown() override
    {
        if (window)
            window->get_form().show(Controls::SHOW_HIDE);
        BrowserMessagesTest::TearDown();
    }
    PVNCommon::ExternalRequestsManager& requests() { return application->get_external_requests_manager(); }
    PVNLib::FilterInfo* current_filter() { return dynamic_cast<PVNLib::FilterInfo*>(window->find_current_item()); }
    PVNLib::LibraryFilterInfo& some_library_filter() { return *storage().get_library_filters().back(); }
    std::vector<std::uint8_t> example_filter(const char* name)
    {
        std::ifstream in(std::filesystem::path(PARVANE_EXAMPLES_DIR) / "filters/engine/classes" / name,
                         std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void settle()
    {
        for (int pass = 0; pass < 5; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    }
};

TEST_F(BrowserRequestsTest, RequestsWaitUntilTheWindowCanTakeThemThenTheLastOpenedFilterIsSelected)
{
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    ASSERT_FALSE(file.empty());
    Zelk::OS::Environment& environment = application->get_environment();

    // Before the first show the requests only wait.
    environment.post_event(PVNCommon::ExternalCommandEvent({library.get_library_id()}));
    settle();
    EXPECT_EQ(std::vector<std::int32_t>(requests().family_ids_begin(), requests().family_ids_end()),
              std::vector<std::int32_t>{library.get_library_id()});

    // The first show takes what waited (the start's own arguments among them).
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    EXPECT_TRUE(requests().family_ids_begin() == requests().family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
    // A disabled window (a modal run over it) keeps them waiting.
    window->get_form().set_enabled(false);
    const std::wstring path = (std::filesystem::path(home.data_folder()).parent_path() / "Outside.pvxml").wstring();
    environment.post_event(PVNCommon::ExternalFilterLoadEvent(path, file));
    settle();
    EXPECT_EQ(static_cast<std::size_t>(requests().filter_loads_end() - requests().filter_loads_begin()), 1u);

    window->get_form().set_enabled(true);
    window->process_pending_requests();
    EXPECT_TRUE(requests().filter_loads_begin() == requests().filter_loads_end());
    // The file's filter is selected, the last one taken.
    PVNLib::FilterInfo* selected = current_filter();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->get_name(), L"ColorMapControl");
    EXPECT_TRUE(selected->is_user_filter());
    ASSERT_NE(window->get_active_document(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), selected);
    EXPECT_TRUE(take_messages().empty());
}

// A command from outside while the window is hidden leaves the requests waiting; a filter file from outside
// always opens what waits.
TEST_F(BrowserRequestsTest, ACommandWaitsWhileTheWindowIsHiddenAndAFilterFileOpensWhatWaits)
{
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    ASSERT_FALSE(file.empty());
    Zelk::OS::Environment& environment = application->get_environment();
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    ASSERT_TRUE(window->takes_outside_requests());
    window->get_form().show(Controls::SHOW_HIDE);
    settle();

    environment.post_event(PVNCommon::ExternalCommandEvent({library.get_library_id()}));
    settle();
    EXPECT_EQ(std::vector<std::int32_t>(requests().family_ids_begin(), requests().family_ids_end()),
              std::vector<std::int32_t>{library.get_library_id()});
    EXPECT_FALSE(window->get_form().is_visible());

    const std::wstring path = (std::filesystem::path(home.data_folder()).parent_path() / "Hidden.pvxml").wstring();
    environment.post_event(PVNCommon::ExternalFilterLoadEvent(path, file));
    settle();
    EXPECT_TRUE(requests().family_ids_begin() == requests().family_ids_end());
    EXPECT_TRUE(requests().filter_loads_begin() == requests().filter_loads_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
}

TEST_F(BrowserRequestsTest, DroppedFilterFilesAndProjectsBecomeRequestsByTheirEndingInLowerCaseOthersAreLeft)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    const std::filesystem::path folder = std::filesystem::path(home.data_folder()).parent_path();
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    for (const char* name : {"Dropped.pvxml", "Shouting.PVXML", "picture.png"})
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    // A disabled window keeps what the drop asked for waiting, so that it can be looked at.
    window->get_form().set_enabled(false);
    window->open_dropped_files({(folder / "Dropped.pvxml").wstring(), (folder / "Shouting.PVXML").wstring(),
                                (folder / "picture.png").wstring(), (folder / "gone.pvxml").wstring(),
                                (folder / "Work.pvproj").wstring()});
    settle();
    // The file that cannot be read is told; the others still go on.
    EXPECT_EQ(take_messages().size(), 1u);
    ASSERT_EQ(static_cast<std::size_t>(requests().filter_loads_end() - requests().filter_loads_begin()), 2u);
    EXPECT_EQ((*requests().filter_loads_begin())->path, (folder / "Dropped.pvxml").wstring());
    EXPECT_EQ((*requests().filter_loads_begin())->data, file);
    EXPECT_EQ((*std::next(requests().filter_loads_begin()))->path, (folder / "Shouting.PVXML").wstring());
    ASSERT_EQ(static_cast<std::size_t>(requests().projects_end() - requests().projects_begin()), 1u);
    requests().clear_projects();

    // Enabled, the drop opens the filter file at once.
    window->get_form().set_enabled(true);
    window->open_dropped_files({(folder / "Dropped.pvxml").wstring()});
    settle();
    EXPECT_TRUE(requests().filter_loads_begin() == requests().filter_loads_end());
    ASSERT_NE(current_filter(), nullptr);
    EXPECT_EQ(current_filter()->get_name(), L"ColorMapControl");
    EXPECT_TRUE(take_messages().empty());
}

// Projects asked for from outside open one after the other: one whose opening fails is told, and the requests after
// it still open.
TEST_F(BrowserRequestsTest, AProjectRequestThatFailsIsToldAndTheNextOneStillOpens)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    window->new_project();
    application->get_project()->mark_modified();
    int questions = 0;
    window->set_save_question([&](const std::wstring&) -> std::int32_t {
        if (++questions == 1)
            throw Zelk::RuntimeError(L"The question could not be asked.");
        return PVN::MessageBoxKinds::RESULT_CANCEL;
    });
    // Both wait while the window is disabled, then the next pass takes them.
    window->get_form().set_enabled(false);
    Zelk::OS::Environment& environment = application->get_environment();
    environment.post_event(PVNCommon::ExternalProjectLoadEvent(L"/nowhere/First.pvproj"));
    environment.post_event(PVNCommon::ExternalProjectLoadEvent(L"/nowhere/Second.pvproj"));
    settle();
    ASSERT_EQ(static_cast<std::size_t>(requests().projects_end() - requests().projects_begin()), 2u);
    window->get_form().set_enabled(true);
    window->process_pending_requests();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(requests().projects_begin() == requests().projects_end());
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"The question could not be asked."});
    // The second was cancelled at its question: the open project stays with its changes.
    ASSERT_TRUE(application->has_project());
    EXPECT_TRUE(application->get_project()->is_modified());
}

TEST_F(BrowserRequestsTest, RequestsThatCameWhileThePresetNotesDialogRanAreTakenWhenItCloses)
{
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    Zelk::OS::Environment& environment = application->get_environment();
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    // The dialog's modal run keeps the window disabled: the request waits.
    window->get_form().set_enabled(false);
    environment.post_event(PVNCommon::ExternalCommandEvent({library.get_library_id()}));
    settle();
    ASSERT_EQ(std::vector<std::int32_t>(requests().family_ids_begin(), requests().family_ids_end()),
              std::vector<std::int32_t>{library.get_library_id()});
    window->get_form().set_enabled(true);
    Controls::ControlNotificationEventArgs closed(&window->get_presets_panel());
    window->get_presets_panel().on_notes_changed.raise(closed);
    EXPECT_TRUE(requests().family_ids_begin() == requests().family_ids_end());
    EXPECT_TRUE(take_messages().empty());
}

TEST_F(BrowserRequestsTest, ASetActiveRequestReachesTheWindowFromItsConstructionUntilItsRelease)
{
    Zelk::OS::Environment& environment = application->get_environment();
    // Not yet shown: the handler is there from the window's construction.
    int before = window->get_handled_event_count();
    environment.post_event(PVNCommon::ExternalSetActiveEvent());
    settle();
    EXPECT_EQ(window->get_handled_event_count(), before + 1);
    window->get_form().show(Controls::SHOW_NORMAL);
    // The events of the showing itself (shown, the place remembered) come in first, however late on a busy machine.
    do
    {
        before = window->get_handled_event_count();
        settle();
    } while (window->get_handled_event_count() != before);
    environment.post_event(PVNCommon::ExternalSetActiveEvent());
    settle();
    EXPECT_EQ(window->get_handled_event_count(), before + 1);
    window->get_form().show(Controls::SHOW_HIDE);
    // After the release the event reaches no method of the window.
    window->release();
    before = window->get_handled_event_count();
    environment.post_event(PVNCommon::ExternalSetActiveEvent());
    settle();
    EXPECT_EQ(window->get_handled_event_count(), before);
    window.reset();
}

TEST_F(BrowserRequestsTest, AFilterFileFromOutsideIsFoundBySearchAtOnce)
{
    std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    std::string text(file.begin(), file.end());
    const std::string plain = "name-en=\"ColorMapControl\"";
    const std::size_t at = text.find(plain);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, plain.size(), "name-en=\"Zephyrtint\"");
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    const std::wstring path = (std::filesystem::path(home.data_folder()).parent_path() / "Zephyrtint.pvxml").wstring();
    application->get_environment().post_event(
        PVNCommon::ExternalFilterLoadEvent(path, std::vector<std::uint8_t>(text.begin(), text.end())));
    ASSERT_TRUE(
        run_until([&] { return current_filter() != nullptr && current_filter()->get_name() == L"Zephyrtint"; }, 10));

    window->search(L"zephyrtint", 1);
    ASSERT_TRUE(run_until([&] {
        PVNLib::FilterCategory* category = window->get_current_category();
        return category != nullptr && category->get_type() == PVNLib::CATEGORY_SEARCH_RESULT;
    }));
    EXPECT_EQ(list_texts(), std::vector<std::wstring>{L"Zephyrtint"});
}

// A request that waited while the window could not take it is taken when a search's results arrive.
TEST_F(BrowserRequestsTest, ARequestThatWaitedIsTakenWhenSearchResultsArrive)
{
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    window->get_form().set_enabled(false);
    application->get_environment().post_event(PVNCommon::ExternalCommandEvent({library.get_library_id()}));
    settle();
    ASSERT_EQ(std::vector<std::int32_t>(requests().family_ids_begin(), requests().family_ids_end()),
              std::vector<std::int32_t>{library.get_library_id()});
    window->get_form().set_enabled(true);

    // Nothing else takes the request: the search's results are the window's first event since it was enabled.
    window->search(L"zephyrtint", 1);
    ASSERT_TRUE(run_until([&] { return requests().family_ids_begin() == requests().family_ids_end(); }, 10));
    // The requested filter is opened after the results were shown.
    EXPECT_EQ(current_filter(), &library);
    EXPECT_TRUE(take_messages().empty());
}

// A file without presets among the files handed over is told by its name; the others are taken.
TEST_F(BrowserRequestsTest, AFilterFileWithoutPresetsIsToldByItsNameAndTheOthersAreTaken)
{
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    std::string without(file.begin(), file.end());
    const std::size_t start = without.find("<Presets>");
    const std::size_t end = without.find("</Presets>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    without.erase(start, end + std::string("</Presets>").size() - start);
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    take_messages();
    const std::filesystem::path outside = std::filesystem::path(home.data_folder()).parent_path();
    window->get_form().set_enabled(false);
    Zelk::OS::Environment& environment = application->get_environment();
    environment.post_event(PVNCommon::ExternalFilterLoadEvent(
        (outside / "No Presets.pvxml").wstring(), std::vector<std::uint8_t>(without.begin(), without.end())));
    environment.post_event(PVNCommon::ExternalFilterLoadEvent((outside / "Outside.pvxml").wstring(), file));
    settle();
    ASSERT_EQ(static_cast<std::size_t>(requests().filter_loads_end() - requests().filter_loads_begin()), 2u);

    window->get_form().set_enabled(true);
    window->process_pending_requests();
    EXPECT_EQ(take_messages(),
              std::vector<std::wstring>{L"Cannot load 'No Presets.pvxml' \u2013 the file format is invalid."});
    EXPECT_TRUE(requests().filter_loads_begin() == requests().filter_loads_end());
    PVNLib::FilterInfo* selected = current_filter();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->get_name(), L"ColorMapControl");
    EXPECT_TRUE(selected->is_user_filter());
    EXPECT_EQ(my_filters()->get_filters_count(false), 1u);
}

// While requested files enter the library the documents hold their updates and the tree and the list their drawing:
// the message about a file that cannot be read comes while both are held; afterwards both are free again.
TEST_F(BrowserRequestsTest, RequestedFilesEnterTheLibraryWhileTheDocumentsHoldTheirUpdates)
{
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    std::string without(file.begin(), file.end());
    const std::size_t start = without.find("<Presets>");
    const std::size_t end = without.find("</Presets>");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    without.erase(start, end + std::string("</Presets>").size() - start);
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    take_messages();
    // Each message records whether the documents hold their updates and the library's lists their drawing.
    class HeldSeen : public PVNCommon::ScriptedMessageBoxPresenter
    {
    public:
        explicit HeldSeen(std::function<bool()> probe) : m_probe(std::move(probe)) {}
        std::size_t present(const PVNCommon::MessageBoxRequest& request) override
        {
            held.push_back(m_probe());
            return ScriptedMessageBoxPresenter::present(request);
        }
        std::vector<bool> held;

    private:
        std::function<bool()> m_probe;
    };
    auto seen = std::make_unique<HeldSeen>(
        [&] { return window->get_documents_view().is_update_held() && window->is_library_redraw_paused(); });
    HeldSeen& watch = *seen;
    auto before = PVNCommon::set_message_box_presenter(std::move(seen));
    const std::filesystem::path outside = std::filesystem::path(home.data_folder()).parent_path();
    requests().add_filter_load(PVNCommon::ExternalFilterLoadEvent(
        (outside / "No Presets.pvxml").wstring(), std::vector<std::uint8_t>(without.begin(), without.end())));
    window->process_pending_requests();
    const std::vector<bool> held = watch.held;
    PVNCommon::set_message_box_presenter(std::move(before));
    EXPECT_EQ(held, std::vector<bool>{true});
    EXPECT_FALSE(window->get_documents_view().is_update_held());
    EXPECT_FALSE(window->is_library_redraw_paused());
}

// A filter file of the start whose map control reads its own picture from outside the data folder (an absolute
// path): the picture is imported before anything renders the filter, which then renders it without a message.
TEST_F(BrowserRequestsTest, AStartFilterWithItsOwnPictureOutsideTheDataFolderRendersItWithoutAMessage)
{
    const std::filesystem::path outside = std::filesystem::path(home.data_folder()).parent_path();
    const std::filesystem::path picture = outside / "own.png";
    {
        Zelk::Graphics::BitmapRGBA_U8 bitmap(40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                bitmap.get_row(y)[x] = {{200, 40, 10, 255}};
        Zelk::IO::File file(picture.wstring(), Zelk::IO::File::mode_create);
        Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                                  Zelk::Graphics::png_compression_default);
        file.release();
    }
    const std::vector<std::uint8_t> file = example_filter("ColorMapControl.pvxml");
    std::string text(file.begin(), file.end());
    const std::string plain = "<ExternalImagesMode value=\"0\"/>";
    const std::size_t at = text.find(plain);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, plain.size(), "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + picture.string() + "\"/>");
    // As a start argument: the request waits for the window's first show.
    application->get_environment().post_event(PVNCommon::ExternalFilterLoadEvent(
        (outside / "Own.pvxml").wstring(), std::vector<std::uint8_t>(text.begin(), text.end())));
    settle();
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until(
        [&] { return current_filter() != nullptr && current_filter()->get_name() == L"ColorMapControl"; }, 20));
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60));
    settle();
    EXPECT_EQ(take_messages(), std::vector<std::wstring>());
    // The preview shows the map's own picture.
    Controls::FilterPreview& preview =
        *window->get_documents_view().find_view(window->get_active_document())->get_preview();
    const PVNLib::BitmapCache::Size size = preview.get_image_size();
    Controls::PreviewBitmapCache& shown = *preview.find_channel_caches(1).result[0];
    Controls::PreviewBitmapCache::CellData& cell = shown.get_cell_data(size.width / 2, size.height / 2);
    const std::uint8_t* pixel =
        cell.bitmap.get_row_data(size.height / 2 - cell.rect.top) + (size.width / 2 - cell.rect.left) * 4;
    EXPECT_NEAR(pixel[0], 200, 3);
    EXPECT_NEAR(pixel[1], 40, 3);
    EXPECT_NEAR(pixel[2], 10, 3);
}

TEST_F(BrowserRequestsTest, AMissingLibraryFilterFailsTheBatchWithoutSelectingAnything)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    PVNLib::FilterCategoryItem* before = window->find_current_item();
    PVNLib::LibraryFilterInfo& present = some_library_filter();
    requests().add_family_ids({present.get_library_id(), 987654});
    window->process_pending_requests();
    // The numbers are taken whatever happens; without the library connection nothing of the batch is opened.
    EXPECT_TRUE(requests().family_ids_begin() == requests().family_ids_end());
    EXPECT_EQ(window->find_current_item(), before);
}

// A folder row chosen in the list does not stand in the way of a library filter asked for from outside: the
// filter opens and is chosen, and the request is taken.
TEST_F(BrowserRequestsTest, ALibraryFilterAskedForWhileAFolderRowIsChosenOpens)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    // A filter renders in the tab, then a folder row of the library is chosen.
    window->select_filter(storage().get_library_filters().front().get());
    ASSERT_NE(window->get_active_document(), nullptr);
    ASSERT_TRUE(window->get_active_document()->is_render_ready());
    PVNLib::FilterCategory* root = storage().get_library_root();
    ASSERT_TRUE(window->select_category(root));
    ASSERT_FALSE(root->get_subcategories().empty());
    select_in_list(root->get_subcategories().front());
    ASSERT_EQ(window->find_current_item(), root->get_subcategories().front());
    PVNLib::LibraryFilterInfo& asked = some_library_filter();
    requests().add_family_ids({asked.get_library_id()});
    EXPECT_NO_THROW(window->process_pending_requests());
    EXPECT_TRUE(requests().family_ids_begin() == requests().family_ids_end());
    EXPECT_EQ(current_filter(), &asked);
    EXPECT_EQ(window->get_active_document()->get_filter(), &asked);
}

// A category given to the reselection shows the filter there, and the search box keeps its text as the user typed
// it, spaces around it included.
TEST_F(BrowserRequestsTest, ReselectionIntoAGivenCategoryKeepsTheSearchTextAsTyped)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    PVNLib::FilterCategory* holder = storage().find_filter_category(&library);
    ASSERT_NE(holder, nullptr);
    Controls::Edit& search = window->get_search_edit();
    search.set_trim_spaces(false);
    search.set_text(L"  glow ");
    search.set_trim_spaces(true);
    window->reselect_filter(library.get_offline_id(), holder, false);
    EXPECT_EQ(window->get_current_category(), holder);
    EXPECT_EQ(current_filter(), &library);
    EXPECT_TRUE(search.get_trim_spaces());
    search.set_trim_spaces(false);
    EXPECT_EQ(search.get_text(), L"  glow ");
    search.set_trim_spaces(true);
}

TEST_F(BrowserRequestsTest, ReselectionFallsBackToTheFirstFilterUnlessAskedToStayEmpty)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    settle();
    PVNLib::LibraryFilterInfo& library = some_library_filter();
    window->reselect_filter(library.get_offline_id(), nullptr, false);
    EXPECT_EQ(current_filter(), &library);
    EXPECT_EQ(window->get_active_document()->get_filter(), &library);

    window->reselect_filter(L"Library_999999", nullptr, false);
    EXPECT_EQ(current_filter(), storage().get_filter(0));

    // Kept empty, the tree's first entry is chosen and the tree shows the part the tab had in view when it was
    // last left.
    Controls::TreeView& tree_view = window->get_category_tree();
    for (Controls::TreeView::Item* item = tree_view.model().get_first_item(); item != nullptr;
         item = tree_view.model().get_next_item(item, true))
        tree_view.model().expand(item);
    tree_view.set_scroll_position(Controls::SCROLL_VERTICAL, 1e9);
    const double bottom = tree_view.get_scroll_position(Controls::SCROLL_VERTICAL);
    ASSERT_GT(bottom, 0) << "the tree must scroll for this check";
    tree_view.set_scroll_position(Controls::SCROLL_VERTICAL, 0);
    window->get_documents_view().get_current_view().tree_position = bottom;
    window->reselect_filter(L"Library_999999", nullptr, true);
    Controls::TreeModel& tree = window->get_category_tree().model();
    EXPECT_EQ(tree.get_selected_item(), tree.get_first_item());
    EXPECT_EQ(tree_view.get_scroll_position(Controls::SCROLL_VERTICAL), bottom);
    // The list keeps what it showed: no filter was chosen for the unknown id.
    EXPECT_EQ(window->get_active_document()->get_filter(), storage().get_filter(0));
}

} // namespace
