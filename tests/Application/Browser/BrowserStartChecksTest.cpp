// The main window's first-show notice and questions on a temporary library: the default-image notice while the
// user has opened few images, and the update-check question at most once a day from the day after the first
// download on.
#include "BrowserWindowFixture.h"

#include "Application/DialogTestSupport.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"

#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"

#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <filesystem>

namespace
{

using ParvaneApplicationTest::BrowserMessagesTest;
using ParvaneApplicationTest::wide;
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
        auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr && notices->get_strip().has_message(id);
    }
    std::size_t notice_count()
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices = view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr ? notices->get_strip().get_shown().size() + notices->get_strip().get_queued().size()
                                  : 0;
    }
};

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
    dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager())->get_strip().remove_message(L"NewOpenCountMessageID");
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

TEST_F(BrowserStartChecksTest, APictureOpenedFromAFileReplacesTheDefaultImageAndItsNotice)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(2);
    options.set_usage_stats_sending_type(2);
    run_checks(PVNLib::LibraryStructure::get_current_day());
    ASSERT_TRUE(notice_shown(L"NewOpenCountMessageID"));
    const std::uint32_t opened = application->get_preferences().get_new_open_images_count();

    const std::filesystem::path picture = home.root() / "picture.png";
    Zelk::Graphics::BitmapRGBA_U8 bitmap(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            bitmap.get_row(y)[x] = {{static_cast<std::uint8_t>(30 * x), static_cast<std::uint8_t>(40 * y), 7, 255}};
    Zelk::IO::File file(wide(picture), Zelk::IO::File::mode_create);
    Zelk::Graphics::write_png(bitmap, file, Zelk::Graphics::png_rgba, Zelk::Graphics::png_channel_8_bits,
                              Zelk::Graphics::png_compression_default);
    file.release();
    window->load_source_image(wide(picture), 0, false);
    ASSERT_TRUE(run_until([&] { return !window->is_loading_image(); }, 30, false));
    EXPECT_EQ(window->get_active_document()->get_standard_image_id(), wide(picture));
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
    window = std::make_unique<PVN::FilterBrowserForm>(nullptr);
    ASSERT_EQ(answer_dialogs(Qt::Key_Return, [&] { window->run_start_checks(next + 1); }), 1);
    before = notice_count();
    answer();
    EXPECT_EQ(notice_count(), before + 1);
    answer();
    EXPECT_EQ(notice_count(), before + 1);
}

} // namespace
