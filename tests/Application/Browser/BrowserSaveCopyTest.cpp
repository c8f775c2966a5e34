// Saving and copying the main window's rendered picture offscreen: Save Image As... through its panel writes the
// full picture in the chosen format next to nothing else, and Copy Image leaves exactly OpenEXR and PNG on the
// clipboard, the PNG readable as the picture.
#include "Application/Browser/BrowserMenuIds.h"
#include "support/ControlEvents.h"
#include "support/FileSizeLimit.h"
#include "Application/Browser/BrowserWindowFixture.h"
#include "Application/Browser/BrowserRenderStrip.h"
#include "Application/Browser/LoadCancelClick.h"
#include "Application/DialogTestSupport.h"
#include "Application/Dialogs/FormatOptionsRequest.h"
#include "Application/PastePictureSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyInterfaces.h"
#include "Application/Startup/LocalApplication.h"
#include "PVNCommon/Preferences/Options.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/Pasteboard.h"
#include "Zelk_IO/File.h"

#include "Controls/Form.h"
#include "Controls/Menu.h"
#include "Controls/Preview/FilterPreview.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/RadioButton.h"
#include "Controls/Widgets/ValueControl.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace
{

using namespace ParvaneApplicationTest;
namespace fs = std::filesystem;
namespace Ids = PVN::BrowserMenuIds;

// Names the file in the save panel that the running command shows and confirms it.
void choose_in_save_panel(const fs::path& file)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        auto* panel = qobject_cast<QFileDialog*>(widget);
        if (panel == nullptr || !panel->isVisible())
            continue;
        panel->setDirectory(QString::fromStdString(file.parent_path().string()));
        auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(file.filename().string()));
        static_cast<QDialog*>(panel)->accept();
        return;
    }
    ADD_FAILURE() << "no save panel";
}

class BrowserSaveCopyTest : public BrowserWindowTest
{
protected:
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        show_example_in_list(surface, L"LitSurface.pvxml", L"LitSurfaceSave");
    }
    std::pair<std::int32_t, std::int32_t> image_size()
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        window->get_active_document()->get_data_exchange()->get_image_size(width, height);
        return {width, height};
    }
    bool idle() { return window->get_form().is_enabled(); }
    // Save Image As to the path while the process may write no more than 4 KiB: true once the window is enabled
    // again with a message shown.
    bool save_where_the_disk_refuses(const fs::path& path, ScriptedAlerts& alerts)
    {
        later({[path] { choose_in_save_panel(path); }});
        ParvaneTest::FileSizeLimit limit(4096);
        EXPECT_TRUE(limit.applied());
        if (!limit.applied())
            return false;
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        return run_until([&] { return idle() && !alerts.messages().empty(); }, 60, false);
    }

    PVNLib::FilterInfo surface;
};

TEST_F(BrowserSaveCopyTest, SaveImageAsWritesTheFullPictureInTheChosenFormat)
{
    // PFM has no options dialog.
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    std::ofstream(folder / "picture.pfm") << "old";
    ScriptedAlerts alerts;
    later({[&] { choose_in_save_panel(folder / "picture"); }});
    window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
    ASSERT_TRUE(run_until([&] { return idle(); }, 60, false));

    // The name without an extension got the format's; the old file was replaced whole.
    Zelk::IO::File file((folder / "picture.pfm").wstring(), Zelk::IO::File::mode_read);
    Zelk::Graphics::BitmapMetadata metadata(file, Zelk::Graphics::storage_any);
    file.release();
    EXPECT_EQ(std::make_pair(metadata.get_width(), metadata.get_height()), image_size());
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    // Final in an HDR format is linear HDR colour.
    EXPECT_TRUE(window->has_hdr_colour_output());
    EXPECT_TRUE(alerts.messages().empty());
}

// A picture saved from a library filter counts as one use of its family in the statistics, and the filter is in
// History.
TEST_F(BrowserSaveCopyTest, ASavedPictureOfALibraryFilterCountsOneUseOfItsFamily)
{
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    PVNLib::LibraryFilterInfo* library = nullptr;
    for (const auto& candidate : storage().get_library_filters())
        if (library == nullptr && structure.has_family(candidate->get_library_id()))
            library = candidate.get();
    ASSERT_NE(library, nullptr);
    choose_in_list(storage().get_library_root()->find_owner(library), *library);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    const std::int32_t family = library->get_library_id();
    const std::uint32_t before = structure.get_stat_counter(family, PVNLib::LibraryStructure::STAT_USAGE);
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    later({[&] { choose_in_save_panel(folder / "library"); }});
    window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
    ASSERT_TRUE(run_until([&] { return idle(); }, 60, false));
    ASSERT_TRUE(fs::exists(folder / "library.pfm"));
    EXPECT_EQ(structure.get_stat_counter(family, PVNLib::LibraryStructure::STAT_USAGE), before + 1);
    EXPECT_TRUE(storage().get_recent_root()->get_subcategory(0)->contains(library, false));
}

// A save the disk refuses (a file-size limit stands in for a full disk) shows the write's message, which names
// the chosen file (not the temporary one it was written to), and keeps the file that was there.
TEST_F(BrowserSaveCopyTest, ASaveTheDiskRefusesShowsTheWritesMessageAndKeepsTheFile)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    std::ofstream(folder / "refused.pfm") << "old";
    ScriptedAlerts alerts;
    ASSERT_TRUE(save_where_the_disk_refuses(folder / "refused", alerts));
    ASSERT_EQ(alerts.messages().size(), 1u);
    const std::wstring message = alerts.messages().front();
    EXPECT_NE(message.find(L"'" + (folder / "refused.pfm").wstring() + L"'"), std::wstring::npos)
        << Zelk::Strings::to_utf8(message);
    EXPECT_EQ(message.find(L".refused.pfm."), std::wstring::npos) << Zelk::Strings::to_utf8(message);
    std::ifstream kept(folder / "refused.pfm");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The draft mode is on before each save below: a save leaves it for the full-quality render it writes from.
void turn_draft_mode_on(PVN::FilterBrowserForm& window)
{
    Controls::PushButton& draft = window.get_render_strip().get_draft_mode_button();
    Controls::ControlNotificationEventArgs click(&draft);
    draft.click_event.raise(click);
}

// A file that cannot be opened for writing (a folder stands at the path) ends the save with the reason before
// anything changes: the document keeps its draft mode and its finished preview, no render is waited for, and the
// folder and the rest of the folder's files stay as they were.
TEST_F(BrowserSaveCopyTest, AFileThatCannotBeOpenedEndsTheSaveBeforeAnythingChanges)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder / "blocked.pfm");
    PVN::Document& document = *window->get_active_document();
    turn_draft_mode_on(*window);
    ASSERT_TRUE(document.is_draft_mode());
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ScriptedAlerts alerts;
    LoadCancelClick cancel(*window, application->get_environment());
    later({[&] { choose_in_save_panel(folder / "blocked"); }});
    window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
    ASSERT_TRUE(run_until([&] { return idle() && !alerts.messages().empty(); }, 60, false));

    ASSERT_EQ(alerts.messages().size(), 1u);
    EXPECT_NE(alerts.messages().front().find((folder / "blocked.pfm").wstring()), std::wstring::npos)
        << Zelk::Strings::to_utf8(alerts.messages().front());
    EXPECT_FALSE(cancel.clicked()) << "the save waited for a render";
    EXPECT_TRUE(document.is_draft_mode());
    EXPECT_TRUE(window->is_preview_complete()) << "the render restarted";
    EXPECT_TRUE(fs::is_directory(folder / "blocked.pfm"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Cancelling the "Rendering..." window that a save waits in writes nothing: the file that was at the path keeps
// its bytes, no other file is left beside it (not even an empty one), no message is shown, and the document is
// back in draft mode.
TEST_F(BrowserSaveCopyTest, CancellingTheRenderWaitOfASaveLeavesNoFileAndGivesTheDraftModeBack)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    std::ofstream(folder / "waited.pfm") << "old";
    PVN::Document& document = *window->get_active_document();
    turn_draft_mode_on(*window);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ScriptedAlerts alerts;
    LoadCancelClick cancel(*window, application->get_environment());
    later({[&] { choose_in_save_panel(folder / "waited"); }});
    window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
    ASSERT_TRUE(run_until([&] { return idle() && cancel.clicked(); }, 60, false));

    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_TRUE(document.is_draft_mode());
    std::ifstream kept(folder / "waited.pfm");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), std::istreambuf_iterator<char>()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A write that fails after the full-quality render (the disk refuses the file) gives the document its draft mode
// back along with the write's message, and leaves nothing in the folder.
TEST_F(BrowserSaveCopyTest, AFailedWriteGivesTheDraftModeBack)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    PVN::Document& document = *window->get_active_document();
    turn_draft_mode_on(*window);
    ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    ScriptedAlerts alerts;
    ASSERT_TRUE(save_where_the_disk_refuses(folder / "refused", alerts));
    EXPECT_EQ(alerts.messages().size(), 1u);
    EXPECT_TRUE(document.is_draft_mode());
    EXPECT_TRUE(fs::is_empty(folder));
}

// After a save in an HDR format the preview tells how the colour was written, as far as the option asks for the
// notice; a save with the option off takes an earlier notice away.
TEST_F(BrowserSaveCopyTest, AnHdrSaveShowsTheGammaNoticeOnlyWhileTheOptionAsksForIt)
{
    application->get_file_format_options().set_default_format(L"PFM");
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    PVN::INotifyManager& notices =
        *window->get_documents_view().find_view(window->get_active_document())->get_notify_manager();
    ScriptedAlerts alerts;
    for (const bool notify : {true, false})
    {
        application->get_options().set_gamma_correction_notification(notify);
        later({[&] { choose_in_save_panel(folder / "picture"); }});
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        ASSERT_TRUE(run_until([&] { return idle(); }, 60, false));
        ASSERT_TRUE(window->has_hdr_colour_output());
        EXPECT_EQ(notices.has_message(L"GammaCorrectionMessageID"), notify) << notify;
    }
    EXPECT_TRUE(alerts.messages().empty());
}

// With HDR clipping on, a save in an HDR format asks first, with the help link under the question: No saves
// nothing, Yes saves.
TEST_F(BrowserSaveCopyTest, AnHdrSaveWithHdrClippingOnAsksWithTheHelpLink)
{
    application->get_file_format_options().set_default_format(L"PFM");
    window->get_form().get_main_menu().get_item(Ids::CLIP_HDR)->click();
    ASSERT_TRUE(window->get_active_document()->get_rendering_manager()->get_settings(true).clip_hdr_for_result);
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    Zelk::OS::Environment& environment = application->get_environment();
    for (const std::wstring answer : {L"No", L"Yes"})
    {
        SCOPED_TRACE(Zelk::Strings::to_utf8(answer));
        // Each question is noted by the link under it and answered with the button.
        std::vector<std::wstring> links;
        Controls::Form* answered = nullptr;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Controls::Form* form = Controls::Form::get_running_form(environment);
            if (form == nullptr || form == &window->get_form() || form == answered)
                return;
            auto* button = find_control<Controls::PushButton>(*form, answer);
            if (button == nullptr)
                return;
            answered = form;
            auto* link = find_control<Controls::LinkLabel>(*form);
            links.push_back(link != nullptr ? link->get_text() : std::wstring());
            button->perform_click();
        });
        timer.start();
        later({[&] { choose_in_save_panel(folder / "clipped"); }});
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        ASSERT_TRUE(run_until([&] { return idle(); }, 60, false));
        timer.stop();
        EXPECT_EQ(links, std::vector<std::wstring>{L"Help: Anti-Aliasing"});
        EXPECT_EQ(fs::exists(folder / "clipped.pfm"), answer == L"Yes");
    }
}

// Save Image As shows the chosen format's options window over the main window: OK writes the choice into
// FileFormatOptions.xml at once (long before the shut-down writes it), Cancel leaves the file as it was and saves
// no picture. Every format's requests are the window's forms from its construction on, before and after a save.
TEST_F(BrowserSaveCopyTest, TheOptionsChosenForASaveAreWrittenToTheSettingsFileOnOk)
{
    PVNCommon::FileFormatOptions& formats = application->get_file_format_options();
    const std::vector<PVNCommon::BitmapFormatOptions*> with_forms = {
        &formats.get_bmp_options(), &formats.get_jpeg_options(), &formats.get_tiff_options(),
        &formats.get_tga_options(), &formats.get_png_options(),  &formats.get_exr_options()};
    ASSERT_NE(formats.get_png_options().bit_depth, 2u);
    ASSERT_NE(formats.get_jpeg_options().quality, 20u);
    const fs::path settings = home.data_folder() / "FileFormatOptions.xml";
    const fs::path folder = home.root() / "pictures";
    fs::create_directories(folder);
    const auto bytes_of = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // What the settings file holds, read by options of its own from a copy.
    struct Stored
    {
        std::wstring default_format;
        std::uint32_t png_depth = 0;
        std::uint32_t jpeg_quality = 0;
    };
    const auto stored = [&] {
        const fs::path copy = home.root() / "FileFormatOptions copy.xml";
        fs::copy_file(settings, copy, fs::copy_options::overwrite_existing);
        PVNCommon::FileFormatOptions read;
        read.set_file_name(copy.wstring());
        const Stored held{read.get_default_format(), read.get_png_options().bit_depth, read.get_jpeg_options().quality};
        read.release();
        return held;
    };
    const auto sixteen_bits = [](Controls::Form& form) {
        auto* radio = find_control<Controls::RadioButton>(form, L"16 bit");
        ASSERT_NE(radio, nullptr);
        click_native(*radio);
    };
    const auto quality_20 = [](Controls::Form& form) {
        auto* quality = find_control<Controls::ValueControl>(form);
        ASSERT_NE(quality, nullptr);
        quality->set_value(20);
    };
    struct Case
    {
        const wchar_t* format;
        const char* name;
        std::function<void(Controls::Form&)> change;
        const wchar_t* button;
        const wchar_t* title;
        const char* picture;
    };
    const std::vector<Case> cases = {
        {L"PNG", "png-cancelled", sixteen_bits, L"Cancel", L"PNG Options", nullptr},
        {L"PNG", "png-16", sixteen_bits, L"OK", L"PNG Options", "png-16.png"},
        {L"JPG", "jpeg-cancelled", quality_20, L"Cancel", L"JPEG Options", nullptr},
        {L"JPG", "jpeg-20", quality_20, L"OK", L"JPEG Options", "jpeg-20.jpg"},
    };
    const auto windows_forms = [&] {
        for (PVNCommon::BitmapFormatOptions* format : with_forms)
        {
            std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter> handler(format->take_request_changes_handler());
            EXPECT_NE(dynamic_cast<PVN::FormatOptionsRequest*>(handler.get()), nullptr);
            format->set_request_changes_handler(handler.release());
        }
    };
    windows_forms();
    ScriptedAlerts alerts;
    Zelk::OS::Environment& environment = application->get_environment();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        const bool existed = fs::exists(settings);
        const std::string earlier = existed ? bytes_of(settings) : std::string();
        formats.set_default_format(test.format);
        // The options window is changed and closed with the case's button; its title and parent are noted.
        std::vector<std::pair<std::wstring, bool>> shown;
        Controls::Form* answered = nullptr;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Controls::Form* form = Controls::Form::get_running_form(environment);
            if (form == nullptr || form == &window->get_form() || form == answered ||
                form->get_text().find(L" Options") == std::wstring::npos)
                return;
            auto* button = find_control<Controls::PushButton>(*form, test.button);
            if (button == nullptr)
                return;
            answered = form;
            shown.emplace_back(form->get_text(), form->get_parent() == &window->get_form());
            test.change(*form);
            button->perform_click();
        });
        timer.start();
        later({[&] { choose_in_save_panel(folder / test.name); }});
        window->get_form().get_main_menu().get_item(Ids::SAVE_IMAGE_AS)->click();
        ASSERT_TRUE(run_until([&] { return idle(); }, 60, false));
        timer.stop();
        EXPECT_EQ(shown, (std::vector<std::pair<std::wstring, bool>>{{test.title, true}}));
        if (test.picture == nullptr)
        {
            EXPECT_EQ(fs::exists(settings), existed);
            EXPECT_EQ(existed ? bytes_of(settings) : std::string(), earlier);
        }
        else
        {
            EXPECT_TRUE(fs::exists(folder / test.picture));
            ASSERT_TRUE(fs::exists(settings));
            const Stored held = stored();
            EXPECT_EQ(held.default_format, test.format);
            EXPECT_EQ(held.png_depth, 2u);
            EXPECT_EQ(held.jpeg_quality,
                      std::wstring(test.format) == L"JPG" ? 20u : formats.get_jpeg_options().quality);
        }
    }
    // Only the confirmed saves wrote a picture.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    EXPECT_TRUE(alerts.messages().empty());
    windows_forms();
}

TEST_F(BrowserSaveCopyTest, CopyImageOffersExactlyOpenExrThenPng)
{
    window->get_form().get_main_menu().get_item(Ids::COPY_IMAGE)->click();
    ASSERT_TRUE(run_until([&] { return idle(); }, 60, true));
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->formats(), (QStringList{QStringLiteral("image/x-exr"), QStringLiteral("image/png")}));
    QImage png;
    ASSERT_TRUE(png.loadFromData(data->data(QStringLiteral("image/png")), "PNG"));
    EXPECT_EQ(std::make_pair(png.width(), png.height()), image_size());
    // The window's own paste takes the OpenEXR back as its source.
    EXPECT_TRUE(window->can_paste_image());
}

TEST_F(BrowserSaveCopyTest, PasteImageTakesAPngFromTheClipboard)
{
    ASSERT_TRUE(ParvaneApplicationTest::put_png_on_clipboard(23, 11));
    ASSERT_TRUE(window->can_paste_image());
    try
    {
        window->get_form().get_main_menu().get_item(Ids::PASTE_IMAGE)->click();
        ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
        // The filter renders again, at the pasted image's size.
        ASSERT_TRUE(run_until([&] { return window->is_preview_complete(); }, 60, false));
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
    EXPECT_EQ(image_size(), std::make_pair(23, 11));
    // The document names the pasted picture by the clipboard's identifier.
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), L"ClipboardImage");
    EXPECT_TRUE(window->get_form().is_enabled());
    // The pasted bytes lived in a private file only until the load ended.
    const fs::path temporary = Zelk::Strings::to_utf8(application->get_temporary_folder());
    ASSERT_TRUE(fs::is_directory(temporary));
    EXPECT_TRUE(
        std::none_of(fs::directory_iterator(temporary), fs::directory_iterator(), [](const fs::directory_entry& entry) {
            return entry.path().filename().string().rfind("paste-", 0) == 0;
        }));

    // An empty clipboard is refused with the message.
    QApplication::clipboard()->clear();
    ScriptedAlerts alerts;
    try
    {
        window->paste_image();
    }
    catch (const Zelk::Exception& error)
    {
        FAIL() << Zelk::Strings::to_utf8(error.get_message());
    }
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{L"Clipboard does not have the image with suitable format."});
}


// Ctrl+V pastes only an image: with none on the clipboard the key does nothing, whether the menu's key equivalent
// or the window's own key handler takes it; an image put there after the Edit menu showed its item disabled is
// pasted by the key all the same.
TEST_F(BrowserSaveCopyTest, CtrlVPastesOnlyAnImageWhateverTheEditMenuShowedLast)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    QWidget* native = window->get_form().get_handle().get_window()->get_native_window();
    QApplication::setActiveWindow(native);
    QApplication::processEvents();
    window->get_documents_view().get_current_view().get_preview()->set_focus();
    Controls::MainMenu& menu = window->get_form().get_main_menu();
    Controls::MenuItem& paste = *menu.get_item(Ids::PASTE_IMAGE);
    const auto open_edit_menu = [&] {
        Controls::MenuPopupEventArgs arguments(menu.get_item(Ids::EDIT_MENU));
        menu.get_item(Ids::EDIT_MENU)->popup_event.raise(arguments);
    };
    const std::pair<std::int32_t, std::int32_t> before = image_size();
    QApplication::clipboard()->clear();
    {
        ScriptedAlerts alerts;
        ASSERT_TRUE(paste.is_enabled()) << "the menu's key equivalent is live";
        QTest::keyClick(native, Qt::Key_V, Qt::ControlModifier);
        ParvaneTest::send_key(window->get_form(), u'v', Zelk::PMF_CONTROL);
        EXPECT_FALSE(window->is_loading_image());
        EXPECT_TRUE(alerts.messages().empty());
        open_edit_menu();
        EXPECT_FALSE(paste.is_enabled());
        QTest::keyClick(native, Qt::Key_V, Qt::ControlModifier);
        EXPECT_TRUE(alerts.messages().empty());
    }
    EXPECT_EQ(image_size(), before);

    // The filter's size keeps its ratio to the picture's shorter side.
    PVNLib::RenderingManager& manager = *window->get_active_document()->get_rendering_manager();
    const PVNLib::RenderingSettings old = manager.get_settings(false);
    const double ratio = std::min(old.output_width, old.output_height) * old.sampling_rate / old.size;
    ASSERT_TRUE(ParvaneApplicationTest::put_png_on_clipboard(23, 11));
    ScriptedAlerts alerts;
    QTest::keyClick(native, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(
        run_until([&] { return !window->is_loading_image() && image_size() == std::make_pair(23, 11); }, 30, false));
    EXPECT_TRUE(alerts.messages().empty());
    const PVNLib::RenderingSettings pasted = manager.get_settings(false);
    EXPECT_NEAR(pasted.size, 11 * pasted.sampling_rate / ratio, 1e-3 * pasted.size);
    open_edit_menu();
    EXPECT_TRUE(paste.is_enabled());
    QApplication::clipboard()->clear();
    window->get_form().show(Controls::SHOW_HIDE);
}

} // namespace
