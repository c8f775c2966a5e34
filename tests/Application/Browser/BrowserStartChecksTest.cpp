// The main window's first-show notice and questions on a temporary library: the default-image notice while the
// user has opened few images (gone once a picture replaces the default image), and the update-check question at most once a day from the day after the first
// download on.
#include "BrowserWindowFixture.h"
#include "support/ControlEvents.h"

#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"

#include "Application/SaveAnswers.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include "Application/Documents/Fetching/FetchingManager.h"
#include "Controls/Preview/FilterPreview.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::window_of;

class BrowserStartChecksTest : public BrowserMessagesTest
{
protected:
    // Runs the checks; every modal window they open is closed with Escape and counted.
    int run_checks(std::uint32_t day)
    {
        return answer_dialogs(Qt::Key_Escape, [&] { window->run_start_checks(day); });
    }
    // Runs the action; every dialog it opens gets the key and is counted.
    int answer_dialogs(int key, const std::function<void()>& action)
    {
        int modals = 0;
        QTimer timer;
        timer.setInterval(20);
        QWidget* main = window_of(window->get_form()).get_native_window();
        QObject::connect(&timer, &QTimer::timeout, [&modals, main, key] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top != main && top->isVisible() && top->windowType() != Qt::ToolTip &&
                    top->windowType() != Qt::Popup)
                {
                    ++modals;
                    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                    QCoreApplication::sendEvent(top, &press);
                    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                    QCoreApplication::sendEvent(top, &release);
                    return;
                }
        });
        timer.start();
        action();
        timer.stop();
        return modals;
    }
    bool notice_shown(const std::wstring& id)
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr && notices->get_strip().has_message(id);
    }
    std::size_t notice_count()
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr ? notices->get_strip().get_shown().size() + notices->get_strip().get_queued().size()
                                  : 0;
    }
};

// The user's folder holds a filter file without presets beside a whole one.
class BrowserStartLoadProblemTest : public BrowserStartChecksTest
{
protected:
    void before_application() override
    {
        std::ifstream example(std::filesystem::path(PARVANE_EXAMPLES_DIR) /
                                  "filters/engine/classes/ColorMapControl.pvxml",
                              std::ios::binary);
        const std::string whole((std::istreambuf_iterator<char>(example)), std::istreambuf_iterator<char>());
        const std::size_t start = whole.find("<Presets>");
        const std::size_t end = whole.find("</Presets>");
        ASSERT_NE(start, std::string::npos);
        ASSERT_NE(end, std::string::npos);
        std::string without = whole;
        without.erase(start, end + std::string("</Presets>").size() - start);
        const std::filesystem::path folder = home.data_folder() / "My Filters";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Kept.pvxml", std::ios::binary) << whole;
        std::ofstream(folder / "No Presets.pvxml", std::ios::binary) << without;
    }
};

// The first show tells the file that could not be listed by its name, once; the folder's other filter is listed.
TEST_F(BrowserStartLoadProblemTest, AUserFilterWithoutPresetsIsToldByItsNameAtTheFirstShow)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    take_messages();
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(run_until([&] { return window->takes_outside_requests(); }, 30));
    EXPECT_EQ(take_messages(),
              std::vector<std::wstring>{L"Cannot load 'No Presets.pvxml' \u2013 the file format is invalid."});
    ASSERT_TRUE(window->select_category(my_filters()));
    EXPECT_EQ(list_texts(), std::vector<std::wstring>{L"ColorMapControl"});
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserStartChecksTest, TheDefaultImageNoticeStopsOnceThreeImagesWereOpened)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    EXPECT_EQ(run_checks(PVNLib::LibraryStructure::get_current_day()), 0);
    EXPECT_TRUE(notice_shown(L"NewOpenCountMessageID"));

    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.count_new_open_image();
    preferences.count_new_open_image();
    preferences.count_new_open_image();
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager())
        ->get_strip()
        .remove_message(L"NewOpenCountMessageID");
    run_checks(PVNLib::LibraryStructure::get_current_day());
    EXPECT_FALSE(notice_shown(L"NewOpenCountMessageID"));
}

TEST_F(BrowserStartChecksTest, ABlankImageReplacesTheDefaultImageAndItsNotice)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    run_checks(PVNLib::LibraryStructure::get_current_day());
    ASSERT_TRUE(notice_shown(L"NewOpenCountMessageID"));
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_new_image_width(321);
    preferences.set_new_image_height(123);
    const std::uint32_t opened = preferences.get_new_open_images_count();

    // Cancelled: nothing changes.
    EXPECT_EQ(answer_dialogs(Qt::Key_Escape, [&] { window->create_blank_image(); }), 1);
    EXPECT_TRUE(notice_shown(L"NewOpenCountMessageID"));
    EXPECT_EQ(preferences.get_new_open_images_count(), opened);

    EXPECT_EQ(answer_dialogs(Qt::Key_Return, [&] { window->create_blank_image(); }), 1);
    std::int32_t width = 0;
    std::int32_t height = 0;
    window->get_active_document()->get_data_exchange()->get_image_size(width, height);
    EXPECT_EQ(width, 321);
    EXPECT_EQ(height, 123);
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), L"");
    EXPECT_EQ(preferences.get_new_open_images_count(), opened + 1);
    EXPECT_FALSE(notice_shown(L"NewOpenCountMessageID"));
}

// A request from outside that came while the window could not take it waits; the blank image command takes it
// when its dialog closes, whether the dialog was cancelled or confirmed.
TEST_F(BrowserStartChecksTest, ABlankImageTakesTheRequestsThatWaitedWhetherCancelledOrNot)
{
    ASSERT_FALSE(storage().get_library_filters().empty());
    const std::int32_t family = storage().get_library_filters().back()->get_library_id();
    PVNCommon::ExternalRequestsManager& requests = application->get_external_requests_manager();
    window->get_form().show(Controls::SHOW_NORMAL);
    for (const int key : {Qt::Key_Escape, Qt::Key_Return})
    {
        window->get_form().set_enabled(false);
        application->get_environment().post_event(PVNCommon::ExternalCommandEvent({family}));
        for (int pass = 0; pass < 5; ++pass)
            ParvaneTest::run_environment(application->get_environment(), 0.02, true);
        ASSERT_TRUE(requests.family_ids_begin() != requests.family_ids_end()) << key;
        window->get_form().set_enabled(true);
        EXPECT_EQ(answer_dialogs(key, [&] { window->create_blank_image(); }), 1) << key;
        EXPECT_TRUE(requests.family_ids_begin() == requests.family_ids_end()) << key;
    }
    window->get_form().show(Controls::SHOW_HIDE);
}

// With no filter chosen the view shows the new blank picture, as it shows an opened one.
TEST_F(BrowserStartChecksTest, ABlankImageIsShownWithoutAFilter)
{
    ASSERT_EQ(window->get_active_document()->get_filter(), nullptr);
    PVNCommon::Preferences& preferences = application->get_preferences();
    preferences.set_new_image_width(321);
    preferences.set_new_image_height(123);
    preferences.set_new_image_color({1.0, 0.0, 0.0, 1.0});
    window->get_form().show(Controls::SHOW_NORMAL);
    PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
    ASSERT_NE(view, nullptr);
    // The default picture is shown whole first.
    ASSERT_TRUE(run_until([&] { return view->get_fetching_manager()->is_idle(); }, 60, true));
    run_until([] { return false; }, 0.3, true);
    EXPECT_EQ(answer_dialogs(Qt::Key_Return, [&] { window->create_blank_image(); }), 1);
    ASSERT_TRUE(run_until([&] { return view->get_fetching_manager()->is_idle(); }, 60, true));
    run_until([] { return false; }, 0.3, true);
    QWidget* shown = qobject_cast<QWidget*>(view->get_preview()->get_handle().get_view()->get_native_view());
    ASSERT_NE(shown, nullptr);
    const QImage picture = shown->grab().toImage();
    const QColor middle = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    EXPECT_GT(middle.red(), 200) << middle.name().toStdString();
    EXPECT_LT(middle.green(), 60) << middle.name().toStdString();
    EXPECT_LT(middle.blue(), 60) << middle.name().toStdString();
    window->get_form().show(Controls::SHOW_HIDE);
}

TEST_F(BrowserStartChecksTest, AnOpenedPictureReplacesTheDefaultImageAndItsNotice)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    run_checks(PVNLib::LibraryStructure::get_current_day());
    ASSERT_TRUE(notice_shown(L"NewOpenCountMessageID"));
    const std::uint32_t opened = application->get_preferences().get_new_open_images_count();

    namespace G = Zelk::Graphics;
    G::BitmapRGBA_U8 bitmap(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(20 * x), static_cast<std::uint8_t>(25 * y), 90, 255}};
    const std::wstring picture = ParvaneApplicationTest::wide(home.root() / "picture.png");
    {
        Zelk::IO::File file(picture, Zelk::IO::File::mode_create);
        G::write_png(bitmap, file, G::png_rgba, G::png_channel_8_bits, G::png_compression_default);
        file.release();
    }
    // The notice's link opens the picture as the main image through the open panel.
    {
        ParvaneApplicationTest::SaveAnswers answers(home.root() / "picture.png",
                                                    {window_of(window->get_form()).get_native_window()});
        window->on_link_clicked(L"OpenLink");
    }
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), picture);
    EXPECT_EQ(application->get_preferences().get_new_open_images_count(), opened + 1);
    EXPECT_FALSE(notice_shown(L"NewOpenCountMessageID"));
}

TEST_F(BrowserStartChecksTest, TheUpdateQuestionComesOnceADayFromTheDayAfterTheFirstDownload)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(1);
    options.set_usage_stats_sending_type(2);
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    const std::uint32_t today = PVNLib::LibraryStructure::get_current_day();

    // Before any download: no question.
    EXPECT_EQ(run_checks(today + 1), 0);
    structure.increment_download_filter_count();
    structure.note_first_download_day();
    // On the day of the first download: none either.
    EXPECT_EQ(run_checks(structure.get_download_filter_first_day()), 0);
    // The next day once; cancelled, the day stays noted and the same day asks nothing more.
    const std::uint32_t next = structure.get_download_filter_first_day() + 1;
    EXPECT_EQ(run_checks(next), 1);
    EXPECT_EQ(structure.get_last_balloon_permission_form_displayed_day(), next);
    EXPECT_EQ(run_checks(next), 0);
    EXPECT_EQ(run_checks(next + 1), 1);
    EXPECT_EQ(options.get_library_check_type(), 1u);
}

// Agreeing to the start-up check makes its first answer without updates tell so, once; only the first answer
// of the window's life is told at all.
TEST_F(BrowserStartChecksTest, TheFirstUpdateAnswerWithoutUpdatesIsToldOnlyAfterTheUserAgreedToTheCheck)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(1);
    options.set_usage_stats_sending_type(2);
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    structure.increment_download_filter_count();
    structure.note_first_download_day();
    const std::uint32_t next = structure.get_download_filter_first_day() + 1;
    const auto answer = [&] {
        PVNLib::CheckUpdatesReadyEvent event(PVNLib::DownloadResult(PVNLib::DownloadResult::STATUS_OK, L""),
                                             PVNLib::CheckUpdatesReadyEvent::CODE_OFFERS_READY, 0);
        application->get_environment().send_event(event);
    };
    // Declined: the answer without updates is not told.
    ASSERT_EQ(run_checks(next), 1);
    std::size_t before = notice_count();
    answer();
    EXPECT_EQ(notice_count(), before);

    window->release();
    window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                      PVN::LocalApplication::get_instance());
    ASSERT_EQ(answer_dialogs(Qt::Key_Return, [&] { window->run_start_checks(next + 1); }), 1);
    before = notice_count();
    answer();
    EXPECT_EQ(notice_count(), before + 1);
    answer();
    EXPECT_EQ(notice_count(), before + 1);
}

} // namespace
