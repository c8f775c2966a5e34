// The download window's large preview against the TLS test service: the selected library filter rendered on the
// built-in image, the presets pager with its wrapping steps from the menu and the mouse, "Show Original" and when it
// is offered, the screens of no, several and a not yet described selection, the notice of a filter that needs a
// newer program, and the missing lighting message shown once per filter and never over the About box.
#include "Application/OnlineLibrary/DownloadWindowFixture.h"

#include "Application/Dialogs/AboutPanel.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/CommandTable.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PaginatorControl.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Strings.h"

#include "support/ControlEvents.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <set>

namespace
{

using namespace ParvaneApplicationTest;
using Preview = Controls::FilterPreview;

// The example filter that passes the image through, with `extra` presets after its default one, each naming the
// image; `environment` names the default preset's lighting environment.
std::string pass_through_filter(int extra, const std::string& image, const std::string& environment = "")
{
    std::string text = DownloadWindowFixture::read_text(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) +
                                                        "/filters/ImagePassThrough.pvxml");
    const std::size_t source = text.find("<Source value=\"\"/>", text.find("<DefaultPreset>"));
    text.replace(source, 18, "<Source value=\"" + environment + "\"/>");
    std::string presets;
    for (int i = 0; i < extra; ++i)
        presets += "<Preset preview_image=\"" + image + "\"><Settings size_factor=\"" + std::to_string(i + 2) +
                   "\" variation=\"1\" seamless=\"false\" antialiasing=\"1\" map_type=\"1\" edges_only=\"false\"/>"
                   "<Controls/></Preset>";
    text.replace(text.find("</Presets>"), 10, presets + "</Presets>");
    return text;
}

class DownloadFiltersPreviewTest : public DownloadWindowFixture
{
protected:
    void SetUp() override
    {
        DownloadWindowFixture::SetUp();
        // "Soft blur" (9101): an effect with three presets; "Glow" (9100): the minimal texture with two; "Bricks"
        // (9205): an effect with one preset whose lighting environment this installation lacks.
        serve_real_filters(
            {{9101, pass_through_filter(2, "GARLIC_OPAQUE")}, {9205, pass_through_filter(0, "", "Nowhere Valley")}});
    }

    // True once the single selected row has its information and the window has opened it.
    static bool shows_open_filter(Form& window)
    {
        return window.has_open_filter() && window.get_filter_list().model().get_selected_indices().size() == 1 &&
               window.get_row_entry(window.get_filter_list().model().get_selected_index()).has_info();
    }

    static bool enabled(Form& window, std::uint32_t id) { return window.find_menu_item(id)->is_enabled(); }

    // Runs the application's events (a nested loop, as a modal window's) until `done` or the time is over.
    void pump_until(const std::function<bool()>& done, int milliseconds = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < milliseconds)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
    }
};

TEST_F(DownloadFiltersPreviewTest, TheSelectedFilterRendersAndItsPresetsStepRoundInBothDirections)
{
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Preview& preview = window.get_preview();
    Controls::PaginatorControl& pager = window.get_presets_pager();
    const bool downloaded = run_until(
        window,
        {
            [&] {
                // Row 0 ("Soft blur", selected at the start) is opened once its information has arrived.
                if (!shows_open_filter(window))
                    return false;
                EXPECT_EQ(preview.get_preview_mode(), Preview::PREVIEW_IMAGE);
                EXPECT_EQ(preview.get_content_state(), Preview::CONTENT_IMAGE);
                EXPECT_EQ(pager.get_page_count(), 3);
                EXPECT_EQ(pager.get_current_page(), 0);
                EXPECT_TRUE(enabled(window, Form::NEXT_PRESET));
                EXPECT_TRUE(enabled(window, Form::PREVIOUS_PRESET));
                EXPECT_TRUE(enabled(window, Form::SHOW_ORIGINAL)) << "an effect with presets";
                EXPECT_TRUE(window.get_show_original_box().is_enabled());
                EXPECT_NE(window.get_information_panel().get_script().find(L"Image pass-through"), std::wstring::npos);
                const auto size = preview.get_image_size();
                EXPECT_EQ(size.width, 331);
                EXPECT_EQ(size.height, 331);
                return true;
            },
            [&] {
                // The pass-through shows the built-in picture itself: many colours, not one blank screen.
                if (!window.get_preview_rendering_manager()->is_rendering_complete())
                    return false;
                QCoreApplication::processEvents();
                const QImage image = preview.get_handle().get_view()->get_native_view()->grab().toImage();
                std::set<QRgb> colours;
                for (int y = 0; y < image.height(); y += 7)
                    for (int x = 0; x < image.width(); x += 7)
                        colours.insert(image.pixel(x, y));
                EXPECT_GT(colours.size(), 20u) << "the rendered picture reached the preview";

                // "Show Original" shows the source; a preset step turns it off again.
                window.set_show_original(true);
                EXPECT_EQ(preview.get_view_mode(), Preview::VIEW_SOURCE);
                EXPECT_TRUE(window.find_menu_item(Form::SHOW_ORIGINAL)->is_checked());
                window.next_preset();
                EXPECT_EQ(pager.get_current_page(), 1);
                EXPECT_FALSE(window.get_show_original_box().is_checked());
                EXPECT_EQ(preview.get_view_mode(), Preview::VIEW_RESULT);
                // Next past the last preset wraps to the first, Previous before the first to the last; a click of
                // the right button steps back, the left one forward.
                window.next_preset();
                window.next_preset();
                EXPECT_EQ(pager.get_current_page(), 0);
                window.previous_preset();
                EXPECT_EQ(pager.get_current_page(), 2);
                ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, ParvaneTest::RIGHT);
                ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, 100, 100, ParvaneTest::RIGHT);
                EXPECT_EQ(pager.get_current_page(), 1);
                ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_DOWN, 100, 100, ParvaneTest::LEFT);
                ParvaneTest::send_mouse(preview, Zelk::EC_EVENT_MOUSE_UP, 100, 100, ParvaneTest::LEFT);
                EXPECT_EQ(pager.get_current_page(), 2);

                // Two rows: the "several" screen, no text, no preset commands; no row: the "none" screen.
                window.select_all();
                EXPECT_EQ(preview.get_content_state(), Preview::CONTENT_TEXT_B);
                EXPECT_TRUE(window.get_information_panel().get_script().empty());
                EXPECT_EQ(pager.get_page_count(), 0);
                EXPECT_FALSE(enabled(window, Form::NEXT_PRESET));
                EXPECT_FALSE(enabled(window, Form::SHOW_ORIGINAL));
                window.get_filter_list().model().clear_selection();
                EXPECT_EQ(preview.get_content_state(), Preview::CONTENT_TEXT_A);
                // The texture "Glow" (row 1): presets to step through, but no original to compare with.
                window.get_filter_list().model().set_selected_index(1);
                return true;
            },
            [&] {
                // Row 0's filter stays open until row 1's arrives; the row's information is in before the window
                // is told of it (the storage's thread fills it), so the window shows row 1 once its presets are in.
                if (!shows_open_filter(window) || pager.get_page_count() == 0)
                    return false;
                EXPECT_EQ(pager.get_page_count(), 2);
                EXPECT_TRUE(enabled(window, Form::NEXT_PRESET));
                EXPECT_FALSE(enabled(window, Form::SHOW_ORIGINAL)) << "a texture has no original";
                EXPECT_FALSE(window.get_show_original_box().is_enabled());
                window.set_show_original(true);
                EXPECT_EQ(preview.get_view_mode(), Preview::VIEW_RESULT) << "a disabled box changes nothing";
                window.close_window();
                return true;
            },
        });
    EXPECT_FALSE(downloaded);
    EXPECT_FALSE(window.has_open_filter()) << "the run's end closes the filter";
    for (const std::wstring& message : unexpected(alerts))
        ADD_FAILURE() << Zelk::Strings::to_utf8(message);
    guard.release();
}

// However many presets a filter has, the pager steps through all of them.
TEST_F(DownloadFiltersPreviewTest, EveryPresetOfAFilterWithVeryManyIsAPage)
{
    constexpr int EXTRA = 1005;
    serve_real_filters({{9101, pass_through_filter(EXTRA, "GARLIC_OPAQUE")}});
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Controls::PaginatorControl& pager = window.get_presets_pager();
    run_until(window, {
                          [&] {
                              if (!shows_open_filter(window))
                                  return false;
                              EXPECT_EQ(pager.get_page_count(), EXTRA + 1);
                              window.previous_preset();
                              EXPECT_EQ(pager.get_current_page(), EXTRA);
                              window.close_window();
                              return true;
                          },
                      });
    guard.release();
}

TEST_F(DownloadFiltersPreviewTest, AMissingLightingIsToldOncePerFilterAndNeverOverTheAboutBox)
{
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    const std::wstring missing =
        L"Lighting environment 'Nowhere Valley' is missing. A default lighting environment will be used.";
    const auto messages = [&] {
        std::size_t count = 0;
        for (const std::wstring& message : alerts.messages())
            count += message == missing;
        return count;
    };
    // While the About box runs, "Bricks" (category 1) is selected and opened: nothing is said.
    window.set_about_box([&](Controls::Control*) {
        window.get_category_list().set_selected_index(1);
        pump_until([&] { return shows_open_filter(window); });
        EXPECT_TRUE(shows_open_filter(window));
        EXPECT_EQ(messages(), 0u);
    });
    run_until(window, {
                          [&] {
                              window.show_about();
                              // Opened again after the box: told now, and only this once.
                              window.get_category_list().set_selected_index(0);
                              window.get_category_list().set_selected_index(1);
                              EXPECT_EQ(messages(), 1u);
                              EXPECT_EQ(window.get_presets_pager().get_page_count(), 1);
                              EXPECT_FALSE(enabled(window, Form::NEXT_PRESET)) << "one preset";
                              window.get_category_list().set_selected_index(0);
                              window.get_category_list().set_selected_index(1);
                              EXPECT_EQ(messages(), 1u);
                              window.close_window();
                              return true;
                          },
                      });
    guard.release();
}

TEST_F(DownloadFiltersPreviewTest, AFilterForANewerProgramShowsTheNoticeAndAsksTheLibraryForNothing)
{
    const int newer = PVNLib::get_application_version().get_major() + 1;
    PVNLib::LibraryStructure& store = storage->get_store();
    store.set_filter_info(9102, 2, newer, Zelk::LocalizedString(L"Future glow"), L"D. Author", 5);
    service->answer<_ns1__GetFamiliesVersions, _ns1__GetFamiliesVersionsResponse>(
        "GetFamiliesVersions", [](struct soap* soap, const auto&, auto& response) {
            response.GetFamiliesVersionsResult = true;
            response.filters = soap_new_ns1__ArrayOfFamilyVersion(soap);
            for (const auto& [family, version] : {std::pair{9100, 3}, {9101, 1}, {9102, 2}, {9205, 7}})
            {
                auto* item = soap_new_ns1__FamilyVersion(soap);
                item->id = family;
                item->version = version;
                response.filters->FamilyVersion.push_back(item);
            }
        });
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Preview& preview = window.get_preview();
    run_until(window, {
                          [&] {
                              int row = -1;
                              for (int i = 0; i < window.get_filter_list().model().get_item_count(); ++i)
                                  if (window.get_row_entry(i).get_family_id() == 9102)
                                      row = i;
                              EXPECT_GE(row, 0);
                              if (row < 0)
                                  return true;
                              window.get_filter_list().model().set_selected_index(row);
                              EXPECT_EQ(preview.get_preview_mode(), Preview::PREVIEW_VERSION);
                              EXPECT_TRUE(window.get_newer_version_link().is_visible());
                              EXPECT_FALSE(window.has_open_filter());
                              EXPECT_EQ(window.get_presets_pager().get_page_count(), 0);
                              // Whatever the window would ask for has reached the service after a while.
                              pump_until([] { return false; }, 700);
                              return true;
                          },
                          [&] {
                              for (const auto& request : service->requests())
                              {
                                  // The tiles ask for their thumbnails; the selection asks for nothing.
                                  if (request.action.find("GetFilterXml") != std::string::npos)
                                  {
                                      EXPECT_EQ(request.body.find(">9102<"), std::string::npos) << request.action;
                                  }
                              }
                              window.close_window();
                              return true;
                          },
                      });
    guard.release();
}

// Filter files from the server that cannot be loaded (an entity bomb, a graph that loops into itself): the preview area says why, the file is asked for once however often the row is selected, and no
// message box or exception leaves the window.
TEST_F(DownloadFiltersPreviewTest, AFilterThatCannotBeLoadedShowsWhyInThePreviewOnce)
{
    std::string looping =
        read_text(Zelk::Strings::to_utf8(PARVANE_EXAMPLES_DIR) + "/filters/blends/BlendDifference.pvxml");
    const std::size_t input = looping.find("<Foreground source=\"cool\"");
    ASSERT_NE(input, std::string::npos);
    looping.replace(input, 26, "<Foreground source=\"blend\"");
    // The two filters of the category shown; bytes that are no filter at all are the library client's test.
    serve_real_filters(
        {{9100, read_text(PARVANE_TEST_DATA_DIR "/PVNLib/hostile/xml_billion_laughs.xml")}, {9101, looping}});
    const auto xml_requests = [this](std::int32_t family) {
        int count = 0;
        for (const auto& request : service->requests())
            if (request.action.find("GetFilterXml") != std::string::npos &&
                request.body.find(">" + std::to_string(family) + "<") != std::string::npos)
                ++count;
        return count;
    };
    ScriptedAlerts alerts;
    Form window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    Preview& preview = window.get_preview();
    const auto row_of = [&](std::int32_t family) {
        for (int i = 0; i < window.get_filter_list().model().get_item_count(); ++i)
            if (window.get_row_entry(i).get_family_id() == family)
                return i;
        return -1;
    };
    std::vector<std::function<bool()>> steps;
    for (const std::int32_t family : {9100, 9101})
    {
        for (int time = 0; time < 2; ++time)
        {
            steps.push_back([&, family] {
                EXPECT_GE(row_of(family), 0) << family;
                window.get_filter_list().model().set_selected_index(row_of(family));
                return true;
            });
            // The message comes instead of "Loading...", which never stays.
            steps.push_back([&, family] {
                if (preview.get_preview_mode() == Preview::PREVIEW_LOADING)
                    return false;
                EXPECT_EQ(preview.get_preview_mode(), Preview::PREVIEW_MESSAGE) << family;
                EXPECT_EQ(preview.get_title_text(), L"This filter cannot be loaded.") << family;
                EXPECT_FALSE(preview.get_body_text().empty()) << family;
                EXPECT_FALSE(window.has_open_filter()) << family;
                // Whatever more the window would ask for has reached the service after a while.
                pump_until([] { return false; }, 300);
                EXPECT_EQ(xml_requests(family), 1) << family;
                return true;
            });
            // Nothing selected in between.
            steps.push_back([&] {
                window.get_filter_list().model().clear_selection();
                return true;
            });
        }
    }
    steps.push_back([&] {
        window.close_window();
        return true;
    });
    run_until(window, steps);
    guard.release();
    EXPECT_TRUE(unexpected(alerts).empty())
        << (unexpected(alerts).empty() ? "" : Zelk::Strings::to_utf8(unexpected(alerts).front()));
}

} // namespace
