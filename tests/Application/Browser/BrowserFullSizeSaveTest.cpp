// What the main window saves from a picture larger than the reduced preview: Save Image As... writes the picture's
// size whatever the preview shows, View > Preview Size renders the preview again at its new size, and each file
// equals the command-line renderer's picture of the same filter over the same picture.
#include "Application/Browser/BrowserMenuIds.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/DialogTestSupport.h"
#include "Application/RendererReference.h"
#include "Application/SaveAnswers.h"

#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyInterfaces.h"

#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include <filesystem>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

const fs::path FILTER = fs::path(PARVANE_EXAMPLES_DIR) / "filters" / "color" / "BrightnessContrast.pvxml";

class BrowserFullSizeSaveTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        folder = home.root() / "pictures";
        fs::create_directories(folder);
        picture = folder / "photo.png";
        write_gradient_png(picture, 1200, 800);
        window->load_source_image(wide(picture), 0, false);
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 60, false));
        show_example_in_list(filter, L"color/BrightnessContrast.pvxml", L"BrightnessContrastSave");
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(exchange().is_proxy_mode());
        reference_file = folder / "reference.png";
        ASSERT_EQ(render_with_renderer(FILTER, picture, reference_file).get_width(), 1200);
    }
    PVNLib::DataExchange& exchange() { return *window->get_active_document()->get_data_exchange(); }
    // The size of the result the preview shows.
    std::pair<int, int> rendered_size()
    {
        PVN::Document& document = *window->get_active_document();
        const PVNLib::BitmapCache::Size size =
            document.get_result_cache(document.get_current_channel())->get_wrap_size();
        return {size.width, size.height};
    }
    bool idle() { return window->get_form().is_enabled(); }
    void save(const fs::path& file)
    {
        SaveAnswers answers(file, {window_of(window->get_form()).get_native_window()});
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        ASSERT_TRUE(run_until([&] { return idle() && window->is_preview_complete() && fs::exists(file); }, 120, true));
    }

    PVNLib::FilterInfo filter;
    // A second filter a test shows; the window holds it until the end.
    PVNLib::FilterInfo second;
    fs::path folder;
    fs::path picture;
    // The renderer's picture of the filter over the picture.
    fs::path reference_file;
};

// From the reduced preview, PNG and JPEG files of the picture's size; the preview is reduced again afterwards.
TEST_F(BrowserFullSizeSaveTest, SaveImageAsWritesThePictureSizeFromAReducedPreview)
{
    ASSERT_EQ(rendered_size(), std::make_pair(600, 400));
    const Zelk::Graphics::BitmapRGBA_U8 reference = read_picture(reference_file);
    ScriptedAlerts alerts;
    struct Case
    {
        const wchar_t* format;
        const char* name;
        int largest;
        double mean;
    };
    for (const Case& test : {Case{L"PNG", "result.png", 1, 1.0}, Case{L"JPG", "result.jpg", 40, 2.0}})
    {
        SCOPED_TRACE(test.name);
        application->get_file_format_options().set_default_format(test.format);
        save(folder / test.name);
        const Zelk::Graphics::BitmapRGBA_U8 saved = read_picture(folder / test.name);
        EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
        EXPECT_LE(largest_difference(saved, reference), test.largest);
        EXPECT_LE(mean_difference(saved, reference), test.mean);
        EXPECT_TRUE(exchange().is_proxy_mode());
        EXPECT_EQ(rendered_size(), std::make_pair(600, 400));
    }
    EXPECT_TRUE(alerts.messages().empty());
}

// Actual renders the preview at the picture's size, and the save after it writes the same; Reduced renders it
// reduced again.
TEST_F(BrowserFullSizeSaveTest, PreviewSizeRendersAtTheChosenSizeAndTheSaveFollows)
{
    window->get_form().get_main_menu().get_item(Ids::PREVIEW_ACTUAL)->click();
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));
    EXPECT_FALSE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(1200, 800));
    application->get_file_format_options().set_default_format(L"PNG");
    save(folder / "actual.png");
    const Zelk::Graphics::BitmapRGBA_U8 saved = read_picture(folder / "actual.png");
    EXPECT_LE(largest_difference(saved, read_picture(reference_file)), 1);
    EXPECT_FALSE(exchange().is_proxy_mode());

    window->get_form().get_main_menu().get_item(Ids::PREVIEW_REDUCED)->click();
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(600, 400));
}

// In draft mode (no anti-aliasing in the preview) a save renders at full quality first: with the finest
// anti-aliasing chosen, an inclined checker saved in draft mode equals the one saved without it, and the preview
// goes back to the draft mode and the reduced size.
TEST_F(BrowserFullSizeSaveTest, ASaveInDraftModeWritesTheFullQualityPictureAndKeepsTheDraftMode)
{
    show_example_in_list(second, L"patterns/CheckerInclinedSolid.pvxml", L"CheckerDraftSave");
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    for (const std::uint32_t id : {Ids::SAMPLES_65, Ids::ALL_PIXELS})
        menu.get_item(id)->click();
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));
    ScriptedAlerts alerts;
    application->get_file_format_options().set_default_format(L"PNG");
    save(folder / "full.png");
    PVN::Document& document = *window->get_active_document();
    Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
    Controls::ControlNotificationEventArgs click(&draft);
    draft.click_event.raise(click);
    ASSERT_TRUE(document.is_draft_mode());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));
    save(folder / "draft.png");
    const Zelk::Graphics::BitmapRGBA_U8 saved = read_picture(folder / "draft.png");
    EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
    EXPECT_EQ(largest_difference(saved, read_picture(folder / "full.png")), 0);
    EXPECT_TRUE(document.is_draft_mode());
    EXPECT_TRUE(document.get_rendering_manager()->get_settings(false).antialiasing_off);
    EXPECT_TRUE(draft.is_down());
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_TRUE(alerts.messages().empty());
}

// The draft mode reduces the preview of a picture larger than the reduced preview whatever size was chosen, and
// leaving it gives the chosen size back. A size chosen in the draft mode waits, told by the draft notice, until the
// draft mode ends; a save in the draft mode writes the picture's size.
TEST_F(BrowserFullSizeSaveTest, TheDraftModeReducesThePreviewAndASizeChosenMeanwhileWaitsForItsEnd)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    PVN::Document& document = *window->get_active_document();
    PVN::INotifyManager& notices = *window->get_documents_view().find_view(&document)->get_notify_manager();
    Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
    Controls::ControlNotificationEventArgs click(&draft);
    const auto toggle_draft = [&] {
        draft.click_event.raise(click);
        return run_until([&] { return window->is_preview_complete(); }, 120, false);
    };
    const auto choose = [&](std::uint32_t id) {
        menu.get_item(id)->click();
        return run_until([&] { return window->is_preview_complete(); }, 120, false);
    };
    ASSERT_TRUE(choose(Ids::PREVIEW_ACTUAL));
    ASSERT_FALSE(exchange().is_proxy_mode());
    ASSERT_TRUE(toggle_draft());
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(600, 400));
    ASSERT_TRUE(toggle_draft());
    EXPECT_FALSE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(1200, 800));

    // Reduced in the draft mode is what the preview shows already; Actual waits and says so.
    ASSERT_TRUE(toggle_draft());
    ASSERT_TRUE(choose(Ids::PREVIEW_REDUCED));
    EXPECT_FALSE(notices.has_message(L"DraftModeSuppressMessageID"));
    ASSERT_TRUE(choose(Ids::PREVIEW_ACTUAL));
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_TRUE(menu.get_item(Ids::PREVIEW_ACTUAL)->is_checked());
    EXPECT_TRUE(notices.has_message(L"DraftModeSuppressMessageID"));

    ScriptedAlerts alerts;
    application->get_file_format_options().set_default_format(L"PNG");
    save(folder / "draft.png");
    const Zelk::Graphics::BitmapRGBA_U8 saved = read_picture(folder / "draft.png");
    EXPECT_EQ(std::make_pair(saved.get_width(), saved.get_height()), std::make_pair(1200, 800));
    EXPECT_TRUE(document.is_draft_mode());
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_TRUE(alerts.messages().empty());

    ASSERT_TRUE(toggle_draft());
    EXPECT_FALSE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(1200, 800));
    // Reduced chosen in the draft mode stays after it.
    ASSERT_TRUE(toggle_draft());
    ASSERT_TRUE(choose(Ids::PREVIEW_REDUCED));
    ASSERT_TRUE(toggle_draft());
    EXPECT_TRUE(exchange().is_proxy_mode());
    EXPECT_EQ(rendered_size(), std::make_pair(600, 400));
}

// Hide Notice toggles its check mark and the preference; in the draft mode it also says that the change waits for
// the draft mode's end, outside it it says nothing.
TEST_F(BrowserFullSizeSaveTest, HideNoticeTogglesThePreferenceAndInTheDraftModeSaysTheChangeWaits)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    PVN::Document& document = *window->get_active_document();
    PVN::INotifyManager& notices = *window->get_documents_view().find_view(&document)->get_notify_manager();
    PVNCommon::Preferences& preferences = application->get_preferences();
    Controls::PushButton& draft = window->get_render_strip().get_draft_mode_button();
    Controls::ControlNotificationEventArgs click(&draft);
    const bool hidden = preferences.get_hide_preview_size_notice();
    Controls::MenuItem& hide = *menu.get_item(Ids::HIDE_SIZE_NOTICE);

    hide.click();
    EXPECT_EQ(preferences.get_hide_preview_size_notice(), !hidden);
    EXPECT_EQ(hide.is_checked(), !hidden);
    EXPECT_FALSE(notices.has_message(L"DraftModeSuppressMessageID"));

    draft.click_event.raise(click);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 120, false));
    ASSERT_TRUE(document.is_draft_mode());
    hide.click();
    EXPECT_EQ(preferences.get_hide_preview_size_notice(), hidden);
    EXPECT_EQ(hide.is_checked(), hidden);
    EXPECT_TRUE(notices.has_message(L"DraftModeSuppressMessageID"));
}

// Zoom In and Zoom Out step around the middle of the preview's view, the part its scroll bars leave: the pixel
// there stays there.
TEST_F(BrowserFullSizeSaveTest, ZoomStepsKeepThePixelInTheMiddleOfTheView)
{
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    PVN::Document& document = *window->get_active_document();
    Controls::FilterPreview& preview = *window->get_documents_view().find_view(&document)->get_preview();
    preview.set_zoom(2);
    const Zelk::NativeSize view = preview.get_view_size();
    const Zelk::NativePoint middle{static_cast<double>(static_cast<std::int64_t>(view.width) / 2),
                                   static_cast<double>(static_cast<std::int64_t>(view.height) / 2)};
    for (const std::uint32_t id : {Ids::ZOOM_IN, Ids::ZOOM_OUT})
    {
        const Zelk::Graphics::IntPoint before = preview.view_to_image_pixel(middle);
        const int zoom = preview.get_zoom_factor();
        ASSERT_TRUE(menu.get_item(id)->is_enabled()) << id;
        menu.get_item(id)->click();
        ASSERT_NE(preview.get_zoom_factor(), zoom) << id;
        const Zelk::Graphics::IntPoint after = preview.view_to_image_pixel(middle);
        EXPECT_EQ(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y)) << id;
    }
}

} // namespace
