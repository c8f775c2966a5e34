// What the main window does when it leaves a filter and when it waits: a filter looked at is recorded as used and
// History lists it, a source image still being read is given up before the filter goes and before a context menu
// opens, a slow read shows its progress window, requests from outside that waited are opened once the read or the
// next command ended, the picture's commands wait while a filter's images load, a saved edit forgets the filter's
// session, and the library client follows the switches and options it is given.
#include "Application/Services/ServicesHost.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Browser/BrowserWindowFixture.h"

#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/FilterEditorLauncher.h"
#include "Application/Panels/FilterPresetsPanel.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/FilterThumbnailsRenderingStorage.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Editor/FilterEditorWindowLauncher.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Startup/LocalApplication.h"

#include "Application/OnlineLibrary/StalledServerSupport.h"

#include "Controls/ChildControl.h"
#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SegmentedControl.h"
#include "Controls/Widgets/TrackBar.h"
#include "Controls/Lists/TreeView.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/StandardImages.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Online/DownloadStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <set>

namespace
{

namespace fs = std::filesystem;
using namespace ParvaneApplicationTest;
namespace Ids = PVN::BrowserMenuIds;

void write_png(const fs::path& path, int width, int height)
{
    namespace G = Zelk::Graphics;
    G::BitmapRGBA_U8 bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7, 255}};
    Zelk::IO::File file(wide(path), Zelk::IO::File::mode_create);
    G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
    file.release();
}

class BrowserFilterUseTest : public BrowserMessagesTest
{
protected:
    void TearDown() override
    {
        if (window)
            window->get_form().show(Controls::SHOW_HIDE);
        BrowserMessagesTest::TearDown();
    }
    // The first library category with at least three filters.
    PVNLib::FilterCategory* category_of_three()
    {
        std::vector<PVNLib::FilterCategory*> pending(storage().get_library_root()->get_subcategories().begin(),
                                                     storage().get_library_root()->get_subcategories().end());
        while (!pending.empty())
        {
            PVNLib::FilterCategory* category = pending.front();
            pending.erase(pending.begin());
            if (category->get_filters().size() >= 3 && category->get_subcategories().empty())
                return category;
            pending.insert(pending.end(), category->get_subcategories().begin(), category->get_subcategories().end());
        }
        return nullptr;
    }
    PVNLib::FilterCategory& today() { return *storage().get_recent_root()->get_subcategory(0); }
    // A test's own filter listed in a folder: it outlives the window.
    PVNLib::FilterInfo own_filter;
    std::set<std::wstring> names_in(const PVNLib::FilterCategory& category)
    {
        std::set<std::wstring> names;
        for (const PVNLib::FilterInfo* filter : category.get_filters())
            names.insert(filter->get_name());
        return names;
    }
    // A picture large enough that its read is still going on when the next call comes.
    fs::path large_picture()
    {
        const fs::path picture = home.root() / "large.png";
        write_png(picture, 1600, 1200);
        return picture;
    }
};

TEST_F(BrowserFilterUseTest, ThreeFiltersBrowsedAreAllInTodaysHistory)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(today().get_filters().empty());
    // The user's choice of the category shows its first filter; the next two rows are chosen in the list.
    ASSERT_TRUE(window->select_category(category, true));
    Controls::ListBox& list = window->get_filter_list();
    ASSERT_EQ(list.get_selected_index(), 0);
    std::set<std::wstring> browsed;
    for (int row = 0; row < 3; ++row)
    {
        if (row > 0)
            list.set_selected_index(row);
        PVNLib::FilterInfo* shown = window->get_active_document()->get_filter();
        ASSERT_EQ(shown, category->get_filters()[static_cast<std::size_t>(row)]);
        browsed.insert(shown->get_name());
    }
    // The first two were left for the next; the third is left when History's Today shows its first entry.
    EXPECT_EQ(names_in(today()).size(), 2u);
    ASSERT_TRUE(window->select_category(&today(), true));
    EXPECT_EQ(names_in(today()), browsed);
    const std::vector<std::wstring> rows = list_texts();
    EXPECT_EQ(std::set<std::wstring>(rows.begin(), rows.end()), browsed);
    // The list shows the group as it is now, its selected row the filter shown.
    ASSERT_EQ(static_cast<std::size_t>(list.get_item_count()), today().get_items_count(false));
    ASSERT_NE(window->get_current_item(), nullptr);
    EXPECT_EQ(window->get_current_item(), window->get_active_document()->get_filter());
}

TEST_F(BrowserFilterUseTest, TheSameFilterChosenAgainLeavesNothing)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* first = category->get_filters()[0];
    window->select_filter(first);
    window->select_filter(first);
    EXPECT_TRUE(today().get_filters().empty());
    window->select_filter(category->get_filters()[1]);
    EXPECT_EQ(names_in(today()), std::set<std::wstring>{first->get_name()});
}

// The library read again from disk shows the tab's filter again: the filter it left was looked at, so it is used.
TEST_F(BrowserFilterUseTest, AFilterShownAgainAfterTheLibraryIsReadAgainIsInTodaysHistory)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    const std::wstring name = category->get_filters()[0]->get_name();
    window->select_filter(category->get_filters()[0]);
    ASSERT_TRUE(today().get_filters().empty());
    window->show_reloaded_library();
    EXPECT_EQ(names_in(today()), std::set<std::wstring>{name});
    ASSERT_NE(window->get_active_document()->get_filter(), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter()->get_name(), name);
}

TEST_F(BrowserFilterUseTest, LeavingAFilterGivesUpTheSourceImageStillBeingRead)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    window->select_filter(category->get_filters()[0]);
    window->load_source_image(wide(large_picture()), 0, false);
    ASSERT_TRUE(window->is_loading_image());
    window->select_filter(category->get_filters()[1]);
    // The read ended (given up or done) before the next filter came, and the window takes input again.
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
    EXPECT_EQ(window->get_active_document()->get_filter(), category->get_filters()[1]);
}

TEST_F(BrowserFilterUseTest, AContextMenuOpensOnlyOnceTheSourceImageIsRead)
{
    window->load_source_image(wide(large_picture()), 0, false);
    ASSERT_TRUE(window->is_loading_image());
    // From the keyboard, with no row marked: no menu, but the wait comes first.
    Controls::ListBox& list = window->get_filter_list();
    list.model().clear();
    Controls::ContextMenuEventArgs arguments(&list, {-1, -1});
    list.m_context_menu_event.raise(arguments);
    EXPECT_FALSE(window->is_loading_image());
    EXPECT_TRUE(window->get_form().is_enabled());
}

TEST_F(BrowserFilterUseTest, ARequestFromOutsideDuringAnImageLoadOpensWhenTheLoadEnds)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::LibraryFilterInfo& library = *storage().get_library_filters().back();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    window->load_source_image(wide(large_picture()), 0, false);
    ASSERT_TRUE(window->is_loading_image());
    // The request came while the window was busy reading: it waits in the list.
    requests.add_family_ids({library.get_library_id()});
    window->process_pending_requests();
    EXPECT_EQ(std::vector<std::int32_t>(requests.family_ids_begin(), requests.family_ids_end()),
              std::vector<std::int32_t>{library.get_library_id()});
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
    // The end of the read opened it: no later event was needed.
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
}

// A source image whose read takes long (the window's clock is the test's: two seconds pass at once) shows the
// progress window "Loading..." until the read ends; the window then takes input again with the new image.
TEST_F(BrowserFilterUseTest, ASlowImageLoadShowsItsProgressWindowUntilTheReadEnds)
{
    double clock = 100;
    window->set_clock([&] { return clock; });
    window->load_source_image(wide(large_picture()), 0, false);
    ASSERT_TRUE(window->is_loading_image());
    clock += 10;
    Zelk::OS::Environment& environment = application->get_environment();
    bool shown = false;
    const std::unique_ptr<QTimer> watch =
        when([&] { return Controls::Form::get_running_form(environment) != nullptr; }, [&] { shown = true; });
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60));
    EXPECT_TRUE(shown);
    EXPECT_EQ(Controls::Form::get_running_form(environment), nullptr);
    EXPECT_TRUE(window->get_form().is_enabled());
    std::int32_t width = 0;
    std::int32_t height = 0;
    window->get_active_document()->get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(1600, 1200));
}

// With the option "double click opens the editor", Return on a filter's row opens it in the editor; a saved edit
// forgets the settings the filter was left with, so that it starts from its own presets.
TEST_F(BrowserFilterUseTest, ASavedEditForgetsTheFiltersSessionAndTheOptionOpensTheEditorFromTheList)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* filter = category->get_filters()[0];
    ASSERT_TRUE(window->select_category(category, true));
    Controls::ListBox& list = window->get_filter_list();
    list.set_selected_index(1);
    ASSERT_NE(window->get_sessions().find(filter->get_offline_id()), nullptr);
    list.set_selected_index(0);
    ASSERT_EQ(window->get_current_item(), filter);

    struct Session
    {
        PVNLib::FilterInfo* filter;
        std::int32_t mode;
        bool transparency;
    };
    std::vector<Session> sessions;
    // The editor turns Use Transparency of the map images on: the window keeps it for its own menus.
    PVN::FilterEditorLauncher::install([&](Controls::Control*, PVN::ServicesHost&, PVN::DocumentServices&,
                                           PVNLib::FilterInfo*& edited, std::int32_t mode, PVNLib::FilterCategory*,
                                           bool& use_transparency) {
        sessions.push_back({edited, mode, use_transparency});
        use_transparency = true;
        return true;
    });
    ASSERT_FALSE(window->is_map_image_transparent());
    // Without the option the row stays as it is.
    application->get_options().set_dblclick_open_editor(false);
    window->open_current_item();
    EXPECT_TRUE(sessions.empty());
    application->get_options().set_dblclick_open_editor(true);
    window->open_current_item();
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].filter, filter);
    EXPECT_EQ(sessions[0].mode, PVN::FilterEditorLauncher::MODE_EDIT_LIBRARY_FILTER);
    EXPECT_FALSE(sessions[0].transparency);
    EXPECT_TRUE(window->is_map_image_transparent());
    EXPECT_EQ(window->get_sessions().find(filter->get_offline_id()), nullptr);
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
    EXPECT_EQ(window->get_current_item(), filter);
}

// While the editor runs, the list's thumbnails wait: nothing stays queued, the renderer holds no filter and takes no
// start; it is enabled again when the editor returns.
TEST_F(BrowserFilterUseTest, WhileTheEditorRunsTheListsThumbnailsWaitWithNothingQueued)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    ASSERT_TRUE(window->select_category(category, true));
    PVNLib::FilterInfo* filter = category->get_filters()[0];
    window->get_filter_list().set_selected_index(0);
    ASSERT_EQ(window->get_current_item(), filter);
    PVNLib::RenderingManager* renderer = window->get_thumbnails_renderer();
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(renderer->has_rendering_storage());
    auto* queue = dynamic_cast<PVN::FilterThumbnailsRenderingStorage*>(&renderer->get_rendering_storage());
    ASSERT_NE(queue, nullptr);
    renderer->set_enabled(false);
    try
    {
        PVNLib::ensure_filter_loaded(*category->get_filters()[1]);
        queue->add_filter(category->get_filters()[1]);
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
    ASSERT_FALSE(queue->is_queue_empty());
    renderer->set_enabled(true);

    bool enabled = true;
    bool queued = true;
    bool loaded = true;
    PVN::FilterEditorLauncher::install([&](Controls::Control*, PVN::ServicesHost&, PVN::DocumentServices&,
                                           PVNLib::FilterInfo*&, std::int32_t, PVNLib::FilterCategory*, bool&) {
        enabled = renderer->is_enabled();
        queued = !queue->is_queue_empty();
        loaded = renderer->has_filter();
        return false;
    });
    try
    {
        window->on_edit_filter();
    }
    catch (const Zelk::Exception& error)
    {
        ADD_FAILURE() << Zelk::Strings::to_utf8(error.get_message());
    }
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    EXPECT_FALSE(enabled);
    EXPECT_FALSE(queued);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(renderer->is_enabled());
}

// A saved filter of another category is shown in that category without the tree's selection handler running, and the tab, the library's active category and the back button
// follow that category afterwards.
TEST_F(BrowserFilterUseTest, ASavedEditShowsItsFilterInItsCategoryQuietlyThenTheTabAndButtonsFollow)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* saved = nullptr;
    PVNLib::FilterCategory* holder = nullptr;
    for (const auto& owned : storage().get_library_filters())
    {
        PVNLib::LibraryFilterInfo* candidate = owned.get();
        if (PVNLib::FilterCategory* found = storage().find_filter_category(candidate);
            saved == nullptr && found != nullptr && found != category)
        {
            saved = candidate;
            holder = found;
        }
    }
    ASSERT_NE(saved, nullptr);
    // The tree's history starts afresh at the category: nothing to go back to.
    Controls::TreeModel& tree = window->get_category_tree().model();
    tree.select_item(nullptr);
    ASSERT_TRUE(window->select_category(category, true));
    ASSERT_FALSE(window->get_back_button().is_enabled());
    ASSERT_EQ(window->get_current_item(), category->get_filters()[0]);

    PVN::FilterEditorLauncher::install([&](Controls::Control*, PVN::ServicesHost&, PVN::DocumentServices&,
                                           PVNLib::FilterInfo*& edited, std::int32_t, PVNLib::FilterCategory*, bool&) {
        edited = saved;
        return true;
    });
    testing::internal::CaptureStdout();
    window->on_edit_filter();
    const std::string said = testing::internal::GetCapturedStdout();
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    EXPECT_EQ(said.find("category selected:"), std::string::npos) << said;
    EXPECT_EQ(window->get_current_category(), holder);
    EXPECT_EQ(window->get_current_item(), saved);
    EXPECT_EQ(window->get_active_document()->get_filter(), saved);
    EXPECT_EQ(window->get_documents_view().get_current_view().filter_category, holder);
    EXPECT_EQ(storage().get_active_category(), holder);
    EXPECT_TRUE(tree.can_go_back());
    EXPECT_TRUE(window->get_back_button().is_enabled());
    EXPECT_FALSE(window->get_forward_button().is_enabled());
}

// While a filter's images load (its pages and its presets wait), the commands that replace the picture or save it
// wait too.
TEST_F(BrowserFilterUseTest, TheImageCommandsWaitWhileTheFiltersImagesLoad)
{
    // A filter whose map control takes a built-in picture not read yet: its images load before it renders.
    std::ifstream example(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) +
                          "/filters/engine/classes/ColorMapControl.pvxml");
    std::string text((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
    const std::string mode = "<ExternalImagesMode value=\"0\"/>";
    ASSERT_NE(text.find(mode), std::string::npos);
    const std::string picture = Zelk::Strings::to_utf8(PVN::get_opaque_standard_image_list().back().id);
    text.replace(text.find(mode), mode.size(),
                 "<ExternalImagesMode value=\"1\"/><InputImage value=\"" + picture + "\"/>");
    const fs::path copy = home.root() / "PictureMap.pvxml";
    std::ofstream(copy) << text;
    PVNLib::FilterInfo& waiting = own_filter;
    PVNLib::Version version;
    ASSERT_EQ(waiting.load(wide(copy), version), PVNLib::FILTER_READ_OK);
    waiting.set_offline_id(L"test-picture-map");

    Controls::MainMenu& menu = window->get_form().get_main_menu();
    ASSERT_TRUE(menu.get_item(Ids::OPEN_IMAGE)->is_enabled());
    choose_in_list(list_filter(waiting), waiting);
    EXPECT_FALSE(menu.get_item(Ids::OPEN_IMAGE)->is_enabled());
    EXPECT_FALSE(menu.get_item(Ids::SELECTION)->is_enabled());
    EXPECT_FALSE(menu.get_item(Ids::SAVE_IMAGE_AS)->is_enabled());
    EXPECT_FALSE(window->get_presets_panel().is_enabled());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_TRUE(window->get_presets_panel().is_enabled());
    EXPECT_TRUE(menu.get_item(Ids::OPEN_IMAGE)->is_enabled());
    EXPECT_TRUE(menu.get_item(Ids::SELECTION)->is_enabled());
    EXPECT_TRUE(menu.get_item(Ids::SAVE_IMAGE_AS)->is_enabled());
    // The test's own filter goes before the window lets go of it.
    window->leave_filter();
}

// A request from outside that waited is opened once the next command of the menu has run.
TEST_F(BrowserFilterUseTest, ARequestThatWaitedIsOpenedAfterTheNextCommand)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::LibraryFilterInfo& library = *storage().get_library_filters().back();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    requests.add_family_ids({library.get_library_id()});
    window->get_form().get_main_menu().get_item(Ids::ZOOM_TO_FIT)->click();
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
}

// In draft mode each pixel is sampled once: a change of the anti-aliasing is kept for later and told, the use of
// the filter noted.
TEST_F(BrowserFilterUseTest, AntiAliasingChosenInDraftModeWaitsForItsEndWithTheNotice)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* filter = category->get_filters()[0];
    window->select_filter(filter);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    window->get_render_strip().get_draft_mode_button().perform_click();
    ASSERT_TRUE(window->get_active_document()->is_draft_mode());
    ASSERT_TRUE(today().get_filters().empty());
    window->get_form().get_main_menu().get_item(Ids::SAMPLES_5 + 1)->click();
    EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_settings(false).supersampling_kernel, 3u);
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
    ASSERT_NE(notices, nullptr);
    EXPECT_TRUE(notices->get_strip().has_message(L"DraftModeSuppressMessageID"));
    EXPECT_TRUE(today().contains(filter, false));
}

// A filter chosen takes the draft mode of its document, whatever the one left rendered with.
TEST_F(BrowserFilterUseTest, AChosenFilterRendersInItsDocumentsDraftMode)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    const struct
    {
        bool draft;
        std::size_t filter;
    } cases[] = {{true, 0}, {false, 1}, {true, 2}};
    for (const auto& entry : cases)
    {
        window->get_active_document()->set_draft_mode(entry.draft);
        window->select_filter(category->get_filters()[entry.filter]);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false)) << entry.filter;
        EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_settings(false).antialiasing_off,
                  entry.draft)
            << entry.filter;
    }
}

// A filter chosen, or a picture loaded, while the diagnostics are shown renders the result, and the menu marks it.
TEST_F(BrowserFilterUseTest, AFilterChosenOrAPictureLoadedUnderTheDiagnosticsShowsTheResultWithTheMarkOff)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    const std::wstring picture = PVN::get_opaque_standard_image_list().at(1).id;
    const std::function<void()> changes[] = {
        [&] { window->select_filter(category->get_filters()[1]); },
        [&] { window->load_source_image(picture, 0, false); },
    };
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    for (std::size_t number = 0; number < std::size(changes); ++number)
    {
        window->select_filter(category->get_filters()[0]);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false)) << number;
        menu.get_item(Ids::DIAGNOSTICS_ZONES)->click();
        ASSERT_EQ(window->get_active_document()->get_rendering_manager()->get_output_type(), 1u) << number;
        changes[number]();
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image() && window->is_preview_complete(); }, 60, false))
            << number;
        EXPECT_EQ(window->get_active_document()->get_rendering_manager()->get_output_type(), 0u) << number;
        EXPECT_TRUE(menu.get_item(Ids::DIAGNOSTICS_OFF)->is_checked()) << number;
        EXPECT_FALSE(menu.get_item(Ids::DIAGNOSTICS_ZONES)->is_checked()) << number;
        EXPECT_EQ(
            window->get_documents_view().find_view(window->get_active_document())->get_preview()->get_fetch_mode(), 0)
            << number;
    }
}

// Show Original off turns the preview to the result only for a document that renders a filter: a tab without a
// filter keeps showing its picture.
TEST_F(BrowserFilterUseTest, ShowOriginalOffShowsTheResultOnlyWhereAFilterRenders)
{
    const Controls::FilterPreview& preview =
        *window->get_documents_view().find_view(window->get_active_document())->get_preview();
    ASSERT_EQ(window->get_active_document()->get_filter(), nullptr);
    window->set_show_original(true);
    window->set_show_original(false);
    EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_SOURCE) << "without a filter";
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    window->select_filter(category->get_filters()[0]);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    window->set_show_original(true);
    EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_SOURCE) << "the original";
    window->set_show_original(false);
    EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_RESULT) << "the filter's result";
}

// The preview follows the library's selection: a sub-category's row shows the source image, a filter's row its
// result or, with Show Original, the source. Show Original belongs to its tab: a tab without a filter has it off,
// and coming back finds it as the user left it, after the sub-category's row showed the source image as well.
TEST_F(BrowserFilterUseTest, ShowOriginalComesBackWithItsTabAfterTheSelectionShowedTheSource)
{
    PVNLib::FilterCategory* holder = nullptr;
    PVNLib::FilterCategoryItem* folder = nullptr;
    for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
        for (std::uint32_t index = 0; folder == nullptr && index < group->get_items_count(false); ++index)
            if (dynamic_cast<PVNLib::FilterCategory*>(group->get_item(index)) != nullptr)
            {
                holder = group;
                folder = group->get_item(index);
            }
    ASSERT_NE(folder, nullptr) << "a group that lists a sub-category";
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    Controls::MenuItem& menu_item = *window->get_form().get_main_menu().get_item(Ids::SHOW_ORIGINAL);
    const Controls::CheckBox& check = *find_control<Controls::CheckBox>(window->get_form(), L"Show Original");
    const Controls::Control& tools = *window->get_tool_row().front();
    PVN::Document* first = window->get_active_document();
    const Controls::FilterPreview& preview = *window->get_documents_view().find_view(first)->get_preview();
    PVN::Document* second = nullptr;

    for (const bool original : {true, false})
    {
        SCOPED_TRACE(original ? "Show Original left on" : "Show Original left off");
        ASSERT_TRUE(window->select_category(holder));
        select_in_list(folder);
        EXPECT_EQ(preview.get_view_mode(), Controls::FilterPreview::VIEW_SOURCE) << "a sub-category's row";
        EXPECT_TRUE(tools.is_enabled());
        ASSERT_TRUE(window->select_category(category));
        select_in_list(category->get_filters()[0]);
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
        window->set_show_original(original);
        EXPECT_EQ(preview.get_view_mode(),
                  original ? Controls::FilterPreview::VIEW_SOURCE : Controls::FilterPreview::VIEW_RESULT);

        if (second == nullptr)
        {
            window->new_tab();
            ASSERT_TRUE(run_until([&] { return window->get_active_document() != first; }, 20));
            second = window->get_active_document();
        }
        else
            window->get_documents_view().select_document(second);
        ASSERT_EQ(second->get_filter(), nullptr);
        EXPECT_FALSE(check.is_checked()) << "a tab without a filter";
        EXPECT_EQ(window->get_documents_view().find_view(second)->get_preview()->get_view_mode(),
                  Controls::FilterPreview::VIEW_SOURCE);

        window->get_documents_view().select_document(first);
        EXPECT_EQ(check.is_checked(), original);
        EXPECT_EQ(menu_item.is_checked(), original);
        EXPECT_EQ(preview.get_preview_mode(), Controls::FilterPreview::PREVIEW_IMAGE);
        EXPECT_EQ(preview.get_view_mode(),
                  original ? Controls::FilterPreview::VIEW_SOURCE : Controls::FilterPreview::VIEW_RESULT);
        EXPECT_TRUE(tools.is_enabled());
    }
}

// A row chosen in the list is the one its category comes back to, a sub-category's row as well as a filter's.
TEST_F(BrowserFilterUseTest, TheRowChosenInTheListIsTheOneItsCategoryComesBackTo)
{
    PVNLib::FilterCategory* holder = nullptr;
    PVNLib::FilterCategoryItem* folder = nullptr;
    for (PVNLib::FilterCategory* group : storage().get_library_root()->get_subcategories())
        for (std::uint32_t index = 1; folder == nullptr && index < group->get_items_count(false); ++index)
            if (dynamic_cast<PVNLib::FilterCategory*>(group->get_item(index)) != nullptr)
            {
                holder = group;
                folder = group->get_item(index);
            }
    ASSERT_NE(folder, nullptr) << "a group that lists a sub-category after its first row";
    ASSERT_TRUE(window->select_category(holder));
    select_in_list(folder);
    EXPECT_EQ(storage().get_position(holder), folder);
}

// The tool buttons' data event of a double click on the zoom tool (data 1) shows the preview at actual pixels;
// other data leaves the zoom.
TEST_F(BrowserFilterUseTest, ADoubleClickOnTheZoomToolShowsTheActualPixels)
{
    Controls::FilterPreview& preview =
        *window->get_documents_view().find_view(window->get_active_document())->get_preview();
    auto* tools = dynamic_cast<Controls::SegmentedControl*>(window->get_tool_row().front());
    ASSERT_NE(tools, nullptr);
    const struct
    {
        std::uintptr_t data;
        int zoom;
    } cases[] = {{2, 2}, {1, 1}};
    for (const auto& entry : cases)
    {
        preview.set_zoom(2);
        Controls::DataEventArgs arguments(tools);
        arguments.data = reinterpret_cast<void*>(entry.data);
        tools->data_event.raise(arguments);
        EXPECT_EQ(preview.get_zoom_factor(), entry.zoom) << entry.data;
    }
}

// The anti-aliasing diagnostics render in one pass: a sampling change while they are shown restarts without
// progressive passes, and the result itself renders in the passes of the options.
TEST_F(BrowserFilterUseTest, SamplingChangesUnderTheDiagnosticsRenderInOnePass)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    window->select_filter(category->get_filters()[0]);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    const std::int32_t passes = application->get_options().get_progressive_passes();
    ASSERT_GT(passes, 0);
    const auto first_pass = [&] { return window->get_active_document()->get_preview_storage()->get_first_pass(); };
    const struct
    {
        std::uint32_t item;
        std::int32_t passes;
    } steps[] = {{Ids::DIAGNOSTICS_OFF + 1, passes}, // AA Zones
                 {Ids::SAMPLES_5 + 1, 0},
                 {Ids::DIAGNOSTICS_OFF + 2, passes}, // AA Edges
                 {Ids::SAMPLES_5 + 3, 0},
                 {Ids::DIAGNOSTICS_OFF, passes},
                 {Ids::SAMPLES_5 + 2, passes}};
    for (const auto& step : steps)
    {
        window->get_form().get_main_menu().get_item(step.item)->click();
        EXPECT_EQ(first_pass(), step.passes) << step.item;
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false)) << step.item;
    }
}

// The render's progress bar is plain only while the preview renders: dimmed at 100 once it is complete, plain at 0
// when a change starts it again, dimmed again when it completes and while the original is shown.
TEST_F(BrowserFilterUseTest, TheProgressBarIsPlainOnlyWhileThePreviewRenders)
{
    PVN::BrowserRenderStrip& strip = window->get_render_strip();
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    window->select_filter(category->get_filters()[0]);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(strip.get_progress(), 100);
    EXPECT_TRUE(strip.is_progress_dimmed());

    window->get_form().get_main_menu().get_item(Ids::SAMPLES_5 + 1)->click();
    ASSERT_FALSE(window->is_preview_complete());
    EXPECT_FALSE(strip.is_progress_dimmed()) << "a render that runs";
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    EXPECT_EQ(strip.get_progress(), 100);
    EXPECT_TRUE(strip.is_progress_dimmed());

    window->set_show_original(true);
    EXPECT_EQ(strip.get_progress(), 100);
    EXPECT_TRUE(strip.is_progress_dimmed());
    window->set_show_original(false);
}

// The library client sends the usage statistics by itself exactly while the option says so, also after a change.
TEST_F(BrowserFilterUseTest, TheLibraryClientFollowsTheUsageStatisticsOption)
{
    PVNLib::DownloadStorage& client = window->get_visual().get_download_storage();
    for (const std::uint32_t type : {2u, 0u, 1u})
    {
        application->get_options().set_usage_stats_sending_type(type);
        application->get_environment().post_event(PVN::OptionsChangedEvent());
        for (int pass = 0; pass < 3; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, false);
        EXPECT_EQ(client.get_send_usage_stats(), type == 0) << type;
    }
}

// The window's handler of the options' event applies them itself: the application's image source takes the
// dither and a track bar in a scroll box the wheel option, also while the options' own change notice is held back.
TEST_F(BrowserFilterUseTest, TheOptionsEventAppliesTheOptionsToTheApplication)
{
    PVNCommon::Options& options = application->get_options();
    auto* bar = new Controls::TrackBar(&window->get_form());
    for (const bool on : {false, true})
    {
        options.begin_update();
        options.set_dither(on);
        options.set_mouse_wheel_scrolling_in_scrollbox(on);
        Controls::TrackBar::set_mouse_wheel_scrolling_in_scrollbox(!on);
        application->get_environment().post_event(PVN::OptionsChangedEvent());
        for (int pass = 0; pass < 3; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, false);
        EXPECT_EQ(application->get_own_data_exchange().get_shade().m_dither, on) << on;
        EXPECT_EQ(bar->wheel_bubbles(), on) << on;
        options.end_update();
    }
}

// The hidden Debug/LogSoapFailures switch, on in the preferences the program starts with: the library client writes
// its requests to its logs in the temporary folder.
class BrowserLibraryLogTest : public BrowserWindowTest
{
protected:
    void before_application() override
    {
        std::ofstream out(fs::path(home.data_folder()) / "Preferences.xml", std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n\t<Debug>\r\n"
               "\t\t<LogSoapFailures value=\"true\"/>\r\n\t</Debug>\r\n</Preferences>\r\n";
    }
};

TEST_F(BrowserLibraryLogTest, TheSwitchOpensTheLibraryClientsLogs)
{
    ASSERT_TRUE(application->get_preferences().get_log_soap_failures());
    window->get_visual().get_download_storage().write_log(L"a line of the client");
    std::ifstream log(home.root() / "tmp" / "pv_download.log");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line, "a line of the client");
    EXPECT_TRUE(fs::exists(home.root() / "tmp" / "pv_soap.log"));
}

// A command run from the window's own keys ends as a menu command does: a request that waited is opened.
TEST_F(BrowserFilterUseTest, ARequestThatWaitedIsOpenedAfterACommandFromTheKeys)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    PVNLib::LibraryFilterInfo& library = *storage().get_library_filters().back();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    requests.add_family_ids({library.get_library_id()});
    const std::size_t tabs = application->get_documents().size();
    window->get_documents_view().get_current_view().get_preview()->set_focus();
    ParvaneTest::send_key(window->get_form(), u'd', Zelk::PMF_CONTROL);
    EXPECT_EQ(application->get_documents().size(), tabs + 1) << "Ctrl+D duplicates the tab";
    EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end());
    EXPECT_TRUE(storage().is_new_filter(&library));
}

// The window's tab keys act whatever their menu items' enabling: Ctrl+D duplicates and Ctrl+W closes the tab while
// those items are disabled.
TEST_F(BrowserFilterUseTest, TabKeysActWhileTheirMenuItemsAreDisabled)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }));
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    const std::size_t tabs = application->get_documents().size();
    window->get_documents_view().get_current_view().get_preview()->set_focus();
    menu.get_item(PVN::BrowserMenuIds::DUPLICATE_TAB)->set_enabled(false);
    ParvaneTest::send_key(window->get_form(), u'd', Zelk::PMF_CONTROL);
    EXPECT_EQ(application->get_documents().size(), tabs + 1) << "Ctrl+D duplicates the tab";
    menu.get_item(PVN::BrowserMenuIds::CLOSE_TAB)->set_enabled(false);
    ParvaneTest::send_key(window->get_form(), u'w', Zelk::PMF_CONTROL);
    EXPECT_EQ(application->get_documents().size(), tabs) << "Ctrl+W closes the tab";
}

} // namespace

// A search that ends while the editor runs (the search field, left for the editor, commits its search) waits until
// the editor has closed: the editor renders into the active document, into which the results' first filter would
// be selected under it. Once the editor has closed the results show, and the filter the session started from is
// selected again.
TEST_F(BrowserFilterUseTest, ASearchEndingWhileTheEditorRunsIsShownOnceTheEditorHasClosed)
{
    PVNLib::FilterCategory* category = category_of_three();
    ASSERT_NE(category, nullptr);
    PVNLib::FilterInfo* filter = category->get_filters()[0];
    auto* found = dynamic_cast<PVNLib::LibraryFilterInfo*>(category->get_filters()[1]);
    ASSERT_NE(found, nullptr);
    ASSERT_TRUE(window->select_category(category, true));
    ASSERT_EQ(window->get_current_item(), filter);
    Zelk::OS::Environment& environment = application->get_environment();
    PVNLib::FilterInfo* shown_before = filter;
    PVNLib::FilterInfo* shown_meanwhile = filter;
    PVNLib::FilterCategory* category_meanwhile = nullptr;
    PVN::FilterEditorLauncher::install([&](Controls::Control*, PVN::ServicesHost&, PVN::DocumentServices&,
                                           PVNLib::FilterInfo*&, std::int32_t, PVNLib::FilterCategory*, bool&) {
        shown_before = window->get_active_document()->get_filter();
        environment.post_event(
            PVNLib::FilterSearch::SearchCompleteEvent<PVNLib::FilterSearch::SearchTargetType::Browser>(
                L"found words", {std::to_wstring(found->get_library_id())}, 1));
        dispatch_posted_events(environment);
        shown_meanwhile = window->get_active_document()->get_filter();
        category_meanwhile = window->get_current_category();
        return false;
    });
    window->on_edit_filter();
    PVN::install_filter_editor_window(&PVN::LocalApplication::find_resources);
    EXPECT_EQ(shown_meanwhile, shown_before);
    EXPECT_EQ(category_meanwhile, category);
    PVNLib::FilterCategory* results = window->get_current_category();
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->get_type(), PVNLib::CATEGORY_SEARCH_RESULT);
    ASSERT_EQ(results->get_filters().size(), 1u);
    EXPECT_EQ(results->get_filters()[0], found);
    EXPECT_EQ(window->get_active_document()->get_filter(), filter);
}
