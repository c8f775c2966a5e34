// The main window's first-show library check and usage statistics against the TLS test service on this machine:
// each LibraryCheckType and each UsageStatsSendingType, with the windows the start opens, the questions it asks
// and the service's calls counted; the silent handshake's answers; the structure update a handed-over filter file
// asks for while the library needs a newer program; and the library window that cannot show its preview pictures.
#include "BrowserWindowFixture.h"

#include "Application/DialogTestSupport.h"
#include "support/LibraryService/TestLibraryService.h"

#include "Application/Browser/BrowserOnlineLibrary.h"
#include "Application/Documents/Model/InvalidPreviewException.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyManagerNotices.h"
#include "Application/Notify/NotifyManager.h"
#include "Application/Notify/NotifyMessageControl.h"
#include "Application/OnlineLibrary/OnlineLibraryWindows.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ComboBox.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"
#include "support/ControlEvents.h"
#include "Controls/SystemColors.h"
#include "Controls/Lists/ListBox.h"
#include "Controls/Widgets/DotLabel.h"
#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Online/DownloadStorage.h"

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace
{

using namespace ParvaneApplicationTest;

// The library client's answers as the application's environment passes them on.
struct Answers
{
    bool on_handshake(Zelk::OS::Environment&, const PVNLib::HandshakeEvent& event)
    {
        handshakes.push_back(event.m_silent);
        return true;
    }
    bool on_check(Zelk::OS::Environment&, const PVNLib::CheckUpdatesReadyEvent& event)
    {
        checks.push_back(event.m_silent);
        return true;
    }
    std::vector<std::int32_t> handshakes;
    std::vector<std::int32_t> checks;
};

// Calls its function whenever a top-level window of the program shows, while it lives.
class ShownWindows : public QObject
{
public:
    explicit ShownWindows(std::function<void()> shown) : m_shown(std::move(shown))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_shown();
        return false;
    }

private:
    std::function<void()> m_shown;
};

class BrowserLibraryCheckTest : public BrowserWindowTest
{
protected:
    static void SetUpTestSuite() { s_certificates = std::make_unique<LibraryServiceTest::TestCertificates>(); }
    static void TearDownTestSuite() { s_certificates.reset(); }

    void before_application() override
    {
        service = std::make_unique<LibraryServiceTest::TestLibraryService>(*s_certificates);
        std::ofstream(home.data_folder() / "Preferences.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Preferences>\r\n\t<Debug>\r\n"
            << "\t\t<UseDebugLibrary value=\"" << service->url() << "\"/>\r\n\t</Debug>\r\n</Preferences>\r\n";
    }
    void SetUp() override
    {
        BrowserWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        client().get_client().set_certificate_authorities(s_certificates->ca_file());
        library.emplace(PVN::ServicesHost::get(), *application);
        window->set_online_library(&*library);
        Zelk::OS::Environment& environment = application->get_environment();
        environment.add_handler(HandshakeHandler(&Answers::on_handshake, &answers));
        environment.add_handler(CheckHandler(&Answers::on_check, &answers));
        answer_version(0);
        // The user has opened pictures of their own: the default-image notice stays away.
        for (int opened = 0; opened < 3; ++opened)
            application->get_preferences().count_new_open_image();
        // Filters were downloaded for weeks and statistics wait to be sent: both questions are due today.
        PVNLib::LibraryStructure& structure = storage().get_library_structure();
        for (int download = 0; download < 5; ++download)
            structure.increment_download_filter_count();
        structure.note_first_download_day();
        today = structure.get_download_filter_first_day() + 20;
        structure.add_search_request(L"tile");
        ASSERT_TRUE(client().is_usage_stats_due());
    }
    void TearDown() override
    {
        if (application)
        {
            Zelk::OS::Environment& environment = application->get_environment();
            environment.remove_handler(HandshakeHandler(&Answers::on_handshake, &answers));
            environment.remove_handler(CheckHandler(&Answers::on_check, &answers));
        }
        if (window)
            window->set_online_library(nullptr);
        BrowserWindowTest::TearDown();
        service.reset();
    }

    PVNLib::DownloadStorage& client() { return window->get_visual().get_download_storage(); }
    // The service answers the program's own version, or one raised by the major step.
    void answer_version(int major_step)
    {
        const PVNLib::Version& program = PVNLib::get_application_version();
        const int major = program.get_major() + major_step;
        const int minor = program.get_minor();
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = major;
                response.minor = minor;
            });
    }
    std::size_t calls(const std::string& operation) const
    {
        std::size_t count = 0;
        for (const auto& request : service->requests())
            count += request.action.size() >= operation.size() &&
                             request.action.compare(request.action.size() - operation.size(), operation.size(),
                                                    operation) == 0
                         ? 1
                         : 0;
        return count;
    }
    std::size_t notice_count()
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr ? notices->get_strip().get_shown().size() + notices->get_strip().get_queued().size()
                                  : 0;
    }
    // Whether a notice shown or waiting reads the text.
    bool notice_reads(const std::wstring& text)
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        if (notices == nullptr)
            return false;
        for (const auto* list : {&notices->get_strip().get_shown(), &notices->get_strip().get_queued()})
            for (PVN::NotifyMessageControl* message : *list)
                if (auto* control = find_control<Controls::ScriptBasedControl>(*message);
                    control != nullptr && shown_text(*control) == text)
                    return true;
        return false;
    }
    bool notice_shown(const std::wstring& id)
    {
        PVN::DocumentView* view = window->get_documents_view().find_view(window->get_active_document());
        auto* notices =
            view != nullptr ? dynamic_cast<PVN::NotifyManagerNotices*>(view->get_notify_manager()) : nullptr;
        return notices != nullptr && notices->get_strip().has_message(id);
    }

    // Runs the first show's checks. The questions (windows titled with the product's name) are answered with the
    // choice and OK; the library's connection windows end by themselves. Each window is noted as its title and
    // its line (a connection window's text, a question's first choice), in the order they came.
    std::vector<std::wstring> run_checks(std::int32_t choice)
    {
        std::vector<std::wstring> windows;
        Zelk::OS::Environment& environment = application->get_environment();
        // Each window is noted when it shows, so that a connection window whose answer comes at once is not missed
        // between two looks; the timer answers the questions.
        const auto describe = [&](Controls::Form& form) {
            std::wstring line;
            if (auto* label = find_control<Controls::DotLabel>(form))
                line = label->get_base_text();
            else if (auto* combo = find_control<Controls::ComboBox>(form))
                line = combo->get_item_text(0);
            const std::wstring seen = form.get_text() + L": " + line;
            if (windows.empty() || windows.back() != seen)
                windows.push_back(seen);
        };
        const auto running = [&]() -> Controls::Form* {
            Controls::Form* form = Controls::Form::get_running_form(environment);
            return form == &window->get_form() ? nullptr : form;
        };
        ShownWindows shown([&] {
            if (Controls::Form* form = running())
                describe(*form);
        });
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            Controls::Form* form = running();
            if (form == nullptr)
                return;
            describe(*form);
            if (form->get_text() == L"Filter Library")
                return;
            if (auto* combo = find_control<Controls::ComboBox>(*form))
                combo->set_selected_index(choice);
            press_key(*form, Qt::Key_Return);
        });
        // A window that waits for an answer that never comes fails the test instead of stopping the run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "a window waited too long";
            if (Controls::Form* form = Controls::Form::get_running_form(environment))
                close_box(*form);
        });
        guard.start(60000);
        timer.start();
        window->run_start_checks(today);
        timer.stop();
        return windows;
    }

    using HandshakeHandler = Zelk::OS::MethodEventHandler<PVNLib::HandshakeEvent, Answers>;
    using CheckHandler = Zelk::OS::MethodEventHandler<PVNLib::CheckUpdatesReadyEvent, Answers>;
    inline static std::unique_ptr<LibraryServiceTest::TestCertificates> s_certificates;
    std::unique_ptr<LibraryServiceTest::TestLibraryService> service;
    std::optional<PVN::OnlineLibraryWindows> library;
    Answers answers;
    // The day of the checks, 20 stamp units after the first download.
    std::uint32_t today = 0;
};

const std::wstring CHECK_QUESTION = L"Parvane: Auto-check on startup";
const std::wstring USAGE_QUESTION = L"Parvane: Send automatically";
const std::wstring CONNECTING = L"Filter Library: Connecting to the server";

// "Check for updates automatically": no window, a silent handshake, then a silent check whose result is taken
// without a notice; the statistics go along with the check only when they are sent automatically.
TEST_F(BrowserLibraryCheckTest, TheAutomaticCheckIsASilentHandshakeAndASilentCheck)
{
    for (const std::uint32_t sending : {2u, 0u})
    {
        SCOPED_TRACE(sending);
        PVNCommon::Options& options = application->get_options();
        options.set_library_check_type(0);
        options.set_usage_stats_sending_type(sending);
        const std::size_t votes = calls("VoteNotify");
        const std::size_t handshakes = calls("GetServiceVersionEx");
        answers = Answers();
        const std::size_t notices = notice_count();
        {
            ScriptedAlerts alerts;
            EXPECT_TRUE(run_checks(0).empty());
            ASSERT_TRUE(run_until([&] { return !answers.checks.empty(); }, 60, false));
            EXPECT_TRUE(alerts.messages().empty());
        }
        EXPECT_EQ(answers.handshakes, std::vector<std::int32_t>{1});
        EXPECT_EQ(answers.checks, std::vector<std::int32_t>{1});
        EXPECT_EQ(calls("GetServiceVersionEx"), handshakes + 1);
        EXPECT_GE(calls("GetCategoriesListEx"), 1u);
        EXPECT_EQ(calls("VoteNotify") - votes, sending == 0 ? 2u : 0u);
        EXPECT_EQ(notice_count(), notices);
        EXPECT_EQ(client().is_usage_stats_due(), sending != 0);
        // The silent result was the window's first: a later one is not told either.
        PVNLib::CheckUpdatesReadyEvent later(PVNLib::DownloadResult(PVNLib::DownloadResult::STATUS_OK, L""),
                                             PVNLib::CheckUpdatesReadyEvent::CODE_REVISION_CHANGED, 0);
        application->get_environment().send_event(later);
        EXPECT_EQ(notice_count(), notices);
    }
}

// A service of another version answers the silent handshake with a mismatch and no check follows; only a newer
// one brings the notice of a newer program (an older service announces no update of this program).
TEST_F(BrowserLibraryCheckTest, ANewerServiceAnnouncesTheProgramUpdateWithoutACheck)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(0);
    options.set_usage_stats_sending_type(2);
    for (const int step : {-1, 1})
    {
        SCOPED_TRACE(step);
        answers = Answers();
        answer_version(step);
        EXPECT_TRUE(run_checks(0).empty());
        ASSERT_TRUE(run_until([&] { return !answers.handshakes.empty(); }, 60, false));
        run_until([] { return false; }, 0.3, false);
        EXPECT_EQ(notice_shown(L"ToolsUpdates"), step > 0);
        EXPECT_TRUE(answers.checks.empty());
        EXPECT_EQ(calls("GetCategoriesListEx"), 0u);
    }
}

// "Ask me before checking": the question, then the connection and the check under their windows; the check's
// result is the window's first and is told. "Don't check anymore" asks nothing of the service; "Don't check and
// don't ask" asks nothing at all.
TEST_F(BrowserLibraryCheckTest, TheAskedCheckRunsUnderConnectionWindowsByTheChoice)
{
    PVNCommon::Options& options = application->get_options();
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    options.set_usage_stats_sending_type(2);
    const struct
    {
        std::uint32_t type;
        std::int32_t choice;
        std::vector<std::wstring> windows;
        std::uint32_t type_after;
        std::uint32_t day_after;
        bool checked;
    } rows[] = {
        {2, 1, {}, 2, 0, false},
        {1, 2, {CHECK_QUESTION}, 2, 0, false},
        {1, 1, {CHECK_QUESTION, CONNECTING, L"Filter Library: Checking for updates"}, 1, today, true},
        {1, 0, {CHECK_QUESTION, CONNECTING, L"Filter Library: Checking for updates"}, 0, 0, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.choice));
        window->release();
        window = std::make_unique<PVN::FilterBrowserForm>(nullptr, PVN::ServicesHost::get(),
                                                          PVN::LocalApplication::get_instance());
        window->set_online_library(&*library);
        options.set_library_check_type(row.type);
        structure.set_last_balloon_permission_form_displayed_day(0);
        answers = Answers();
        const std::size_t handshakes = calls("GetServiceVersionEx");
        const std::size_t checks = calls("GetCategoriesListEx");
        const std::size_t notices = notice_count();
        ScriptedAlerts alerts;
        EXPECT_EQ(run_checks(row.choice), row.windows);
        EXPECT_TRUE(alerts.messages().empty());
        EXPECT_EQ(options.get_library_check_type(), row.type_after);
        EXPECT_EQ(structure.get_last_balloon_permission_form_displayed_day(), row.day_after);
        EXPECT_EQ(calls("GetServiceVersionEx") - handshakes, row.checked ? 1u : 0u);
        EXPECT_EQ(calls("GetCategoriesListEx") > checks, row.checked);
        EXPECT_EQ(answers.handshakes, row.checked ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
        EXPECT_EQ(answers.checks, row.checked ? std::vector<std::int32_t>{0} : std::vector<std::int32_t>{});
        EXPECT_EQ(notice_count(), notices + (row.checked ? 1 : 0));
    }
}

// A service that needs a newer program: the question whether to update, and on No nothing more.
TEST_F(BrowserLibraryCheckTest, ANewerServiceOffersTheProgramUpdateInPlaceOfTheCheckOrTheSending)
{
    PVNCommon::Options& options = application->get_options();
    answer_version(1);
    const struct
    {
        std::uint32_t check;
        std::uint32_t sending;
        std::wstring question;
        std::wstring message;
    } rows[] = {
        {1, 2, CHECK_QUESTION, L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?"},
        {2, 1, USAGE_QUESTION, L"To send the usage stats, you must have a newer version\nof Parvane. Update now?"},
    };
    for (const auto& row : rows)
    {
        options.set_library_check_type(row.check);
        options.set_usage_stats_sending_type(row.sending);
        const std::size_t notices = notice_count();
        ScriptedAlerts alerts({L"No"});
        EXPECT_EQ(run_checks(1), (std::vector<std::wstring>{row.question, CONNECTING}));
        ASSERT_EQ(alerts.requests().size(), 1u);
        EXPECT_EQ(alerts.requests()[0].message, row.message);
        EXPECT_EQ(alerts.requests()[0].headline, L"Filter Library");
        EXPECT_EQ(notice_count(), notices);
    }
    EXPECT_EQ(calls("GetCategoriesListEx"), 0u);
    EXPECT_EQ(calls("VoteNotify"), 0u);
    EXPECT_EQ(calls("SearchNotify"), 0u);
}

// A library filter file handed over from outside that the outdated library does not know, with the structure
// update agreed to while the library needs a newer program: the program update is offered and nothing more is
// told.
TEST_F(BrowserLibraryCheckTest, TheStructureUpdateForAHandedOverFileOffersTheNewerProgram)
{
    PVNCommon::Options& options = application->get_options();
    options.set_library_check_type(0);
    options.set_usage_stats_sending_type(0);
    answer_version(1);
    window->get_form().show(Controls::SHOW_NORMAL);
    ParvaneTest::run_environment(application->get_environment(), 0.1, true);
    const std::filesystem::path handed =
        std::filesystem::path(storage().get_folder()) / "System" / "Library" / "Library_424242-1.pvxml";
    std::filesystem::copy_file(storage().get_library_filters().back()->get_path(), handed);
    ScriptedAlerts alerts({L"Yes", L"No"});
    application->get_environment().post_event(PVNCommon::ExternalFilterLoadEvent(handed.wstring(), {}));
    ASSERT_TRUE(run_until([&] { return alerts.requests().size() >= 2; }, 30));
    ParvaneTest::run_environment(application->get_environment(), 0.1, true);
    ASSERT_EQ(alerts.requests().size(), 2u);
    EXPECT_EQ(alerts.requests()[0].message, L"Cannot load 'Library_424242-1.pvxml' \u2013 you need to update the "
                                            L"Filter Library structure.\nConnect and update now?");
    EXPECT_EQ(alerts.requests()[1].message,
              L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?");
    EXPECT_EQ(alerts.requests()[1].headline, L"Filter Library");
    EXPECT_TRUE(application->get_external_requests_manager().filter_loads_begin() ==
                application->get_external_requests_manager().filter_loads_end());
    window->get_form().show(Controls::SHOW_HIDE);
}

// "Always ask me before sending": the question, then the connection and the sending under their windows, and the
// notice that they were sent; "Never send my usage stats" sends nothing; "Send the usage stats automatically" and
// "Never send" ask nothing at the start.
TEST_F(BrowserLibraryCheckTest, TheAskedUsageStatisticsAreSentUnderConnectionWindowsByTheChoice)
{
    PVNCommon::Options& options = application->get_options();
    PVNLib::LibraryStructure& structure = storage().get_library_structure();
    options.set_library_check_type(2);
    const struct
    {
        std::uint32_t type;
        std::uint32_t choice;
        std::vector<std::wstring> windows;
        std::uint32_t type_after;
        std::uint32_t day_after;
        bool sent;
    } rows[] = {
        {0, 1, {}, 0, 0, false},
        {2, 1, {}, 2, 0, false},
        {1, 2, {USAGE_QUESTION}, 2, 0, false},
        {1, 1, {USAGE_QUESTION, CONNECTING, L"Filter Library: Sending usage stats"}, 1, today, true},
        {1, 0, {USAGE_QUESTION, CONNECTING, L"Filter Library: Sending usage stats"}, 0, 0, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.type) + " " + std::to_string(row.choice));
        options.set_usage_stats_sending_type(row.type);
        structure.set_last_usage_permission_form_displayed_day(0);
        structure.add_search_request(L"tile");
        structure.set_last_vote_sync_time(0);
        const std::size_t votes = calls("VoteNotify");
        const std::size_t searches = calls("SearchNotify");
        const std::size_t notices = notice_count();
        ScriptedAlerts alerts;
        EXPECT_EQ(run_checks(static_cast<std::int32_t>(row.choice)), row.windows);
        EXPECT_TRUE(alerts.messages().empty());
        EXPECT_EQ(options.get_usage_stats_sending_type(), row.type_after);
        EXPECT_EQ(structure.get_last_usage_permission_form_displayed_day(), row.day_after);
        EXPECT_EQ(calls("VoteNotify") - votes, row.sent ? 2u : 0u);
        EXPECT_EQ(calls("SearchNotify") - searches, row.sent ? 1u : 0u);
        EXPECT_EQ(client().is_usage_stats_due(), !row.sent);
        EXPECT_EQ(notice_count(), notices + (row.sent ? 1 : 0));
        EXPECT_EQ(notice_reads(L"The usage stats have been sent successfully.\nThank you for contributing your data!"),
                  row.sent);
    }
    // Nothing else was asked of the service than the handshakes of the sendings.
    EXPECT_EQ(calls("GetServiceVersionEx"), 2u);
    EXPECT_EQ(calls("GetCategoriesListEx"), 0u);
}

// The library window that cannot show its preview pictures: the message, and the window goes on as after a
// normal end of the library window.
class UnbuildableLibraryWindow : public PVN::BrowserOnlineLibrary
{
public:
    void check_program_updates(Controls::Control*) override {}
    std::uint32_t run_library_window(Controls::Control*, bool) override
    {
        ++runs;
        throw PVN::InvalidPreviewException(L"Library preview Lifesaver.png has invalid dimensions.");
    }
    std::int32_t connect(Controls::Control*) override { return 0; }
    bool run_structure_update(Controls::Control*, const std::wstring&) override { return false; }
    void offer_program_update(Controls::Control*, const std::wstring&) override {}
    void check_library_updates(Controls::Control*) override {}
    bool send_usage_statistics(Controls::Control*) override { return false; }
    void submit_filter(Controls::Control*, PVNLib::FilterInfo&, std::int32_t, const std::vector<std::int32_t>&) override
    {
    }
    void check_for_update(Controls::Control*, const PVNLib::Version&, const std::wstring&) override {}
    FamilyDownload download_families(Controls::Control*, const std::vector<std::int32_t>&) override { return {}; }
    int runs = 0;
};

TEST_F(BrowserMessagesTest, ALibraryWindowWithoutItsPreviewPicturesIsToldAndTheWindowGoesOn)
{
    UnbuildableLibraryWindow library;
    window->set_online_library(&library);
    EXPECT_NO_THROW(window->run_library_window(false));
    EXPECT_EQ(library.runs, 1);
    EXPECT_EQ(take_messages(), std::vector<std::wstring>{L"Invalid default preview image."});
    // The library column still works: the next run reaches the library again.
    EXPECT_NO_THROW(window->run_library_window(false));
    EXPECT_EQ(library.runs, 2);
    window->set_online_library(nullptr);
}

// The pixels of the filter list's top band, where an empty list's text stands, that differ from the background.
int list_text_pixels(Controls::ListBox& list)
{
    const QImage image = list.get_handle().get_view()->get_native_view()->grab().toImage();
    const Controls::RGBColor colour = Controls::Utils::get_system_color(0);
    const std::array<int, 3> background{colour.red, colour.green, colour.blue};
    const double scale = double(image.width()) / list.get_client_rect().width();
    int drawn = 0;
    for (int y = int(4 * scale); y < int(40 * scale); ++y)
        for (int x = int(4 * scale); x < image.width() - int(4 * scale); ++x)
            drawn += ParvaneTest::rgb_at(image, x, y) != background;
    return drawn;
}

// A library window that looks at the filter list while it runs.
class WatchedLibraryWindow : public UnbuildableLibraryWindow
{
public:
    explicit WatchedLibraryWindow(std::function<void()> watch) : m_watch(std::move(watch)) {}
    std::uint32_t run_library_window(Controls::Control*, bool) override
    {
        m_watch();
        return 0;
    }

private:
    std::function<void()> m_watch;
};

// An empty category's list shows the text of its kind; while the library window runs the list stays blank, its
// text included, and shows it again once the window has closed.
TEST_F(BrowserMessagesTest, TheEmptyListsTextStaysAwayWhileTheLibraryWindowRuns)
{
    window->get_form().show(Controls::SHOW_NORMAL);
    ASSERT_TRUE(window->select_category(storage().get_search_root()));
    Controls::ListBox& list = window->get_filter_list();
    ASSERT_EQ(list.get_item_count(), 0);
    EXPECT_GT(list_text_pixels(list), 20);
    int running = -1;
    WatchedLibraryWindow library([&] { running = list_text_pixels(list); });
    window->set_online_library(&library);
    window->run_library_window(false);
    window->set_online_library(nullptr);
    EXPECT_EQ(running, 0);
    ASSERT_TRUE(window->select_category(storage().get_search_root()));
    EXPECT_GT(list_text_pixels(list), 20);
}

} // namespace
