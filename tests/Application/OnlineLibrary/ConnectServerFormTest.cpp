// The library connection window against the TLS test service on this machine: the result codes of each way a
// handshake ends, Retry after a failure, Cancel, Escape and the close box, untrusted certificates, requests that
// fail inside the client, and the window-free rules that turn statuses into codes and messages.
#include "Application/OnlineLibrary/ConnectServerForm.h"

#include "Application/OnlineLibraryFixture.h"
#include "Application/OnlineLibrary/StalledServerSupport.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/DotLabel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNLib/Online/DownloadEvents.h"
#include "PVNLib/Filters/FilterInfo.h"

#include "Zelk_Core/Strings.h"

#include "support/SilentServer.h"
#include "support/UnansweringListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

namespace
{

using namespace ParvaneApplicationTest;
namespace Results = PVN::ConnectServerResults;
using PVNLib::DownloadResult;
using PVNLib::Version;

const std::wstring UNREACHABLE =
    L"Unable to connect to the server. Please make sure you are connected to the Internet.";

TEST(ConnectServerResults, StatusesBecomeTheOperationsCodes)
{
    const Version program(10, 2);
    const struct
    {
        std::int32_t status;
        bool offline;
        bool mismatch;
        Version service;
        std::int32_t code;
    } handshakes[] = {
        {DownloadResult::STATUS_OK, false, false, program, Results::CONNECTED},
        {DownloadResult::STATUS_CANCELED, false, false, program, Results::CONNECT_CANCELLED},
        {DownloadResult::STATUS_ERROR, true, false, program, Results::OFFLINE},
        {DownloadResult::STATUS_ERROR, true, true, Version(11, 0), Results::OFFLINE},
        {DownloadResult::STATUS_ERROR, false, true, Version(11, 0), Results::NEEDS_NEWER_PROGRAM},
        {DownloadResult::STATUS_ERROR, false, true, Version(10, 3), Results::NEEDS_NEWER_PROGRAM},
        // A service older than the program is no newer program: offering it as an update would install an
        // older one.
        {DownloadResult::STATUS_ERROR, false, true, Version(9, 9), Results::CONNECT_FAILED},
        {DownloadResult::STATUS_ERROR, false, false, program, Results::CONNECT_FAILED},
        {DownloadResult::STATUS_TCP_ERROR, false, false, program, Results::CONNECT_FAILED},
    };
    for (const auto& row : handshakes)
        EXPECT_EQ(Results::of_handshake(row.status, row.offline, row.mismatch, row.service, program), row.code)
            << row.status << " " << row.offline << row.mismatch;

    const struct
    {
        std::int32_t status;
        bool flag;
        std::int32_t code;
    } answers[] = {
        {DownloadResult::STATUS_OK, false, 1},    {DownloadResult::STATUS_CANCELED, false, 2},
        {DownloadResult::STATUS_ERROR, false, 2}, {DownloadResult::STATUS_TCP_ERROR, false, 2},
        {DownloadResult::STATUS_ERROR, true, 3},  {DownloadResult::STATUS_OK, true, 3},
    };
    for (const auto& row : answers)
    {
        EXPECT_EQ(Results::of_authorization(row.status, row.flag), row.code) << row.status << row.flag;
        EXPECT_EQ(Results::of_submission(row.status, row.flag), row.code) << row.status << row.flag;
    }
}

TEST(ConnectServerResults, FailuresShowTheirReasonAsText)
{
    using Operation = Results::Operation;
    const struct
    {
        Operation operation;
        std::int32_t status;
        const wchar_t* reason;
        const wchar_t* message;
    } rows[] = {
        {Operation::search, DownloadResult::STATUS_OK, L"", L""},
        {Operation::search, DownloadResult::STATUS_CANCELED, L"", L""},
        {Operation::search, DownloadResult::STATUS_TCP_ERROR, L"", UNREACHABLE.c_str()},
        // A reason from the network is never a format.
        {Operation::search, DownloadResult::STATUS_ERROR, L"50%s %ls %n", L"Search failed. Reason: '50%s %ls %n'."},
        {Operation::usage_stats, DownloadResult::STATUS_ERROR, L"busy", L"Usage stats sending failed. Reason: 'busy'."},
        {Operation::library_update, DownloadResult::STATUS_ERROR, L"any",
         L"Library server connection timed out.Please try again later."},
        {Operation::filter_check, DownloadResult::STATUS_ERROR, L"",
         L"Library server connection timed out.Please try again later."},
        {Operation::filter_download, DownloadResult::STATUS_ERROR, L"gone", L"Filter download failed. Reason: 'gone'."},
        {Operation::authorization, DownloadResult::STATUS_ERROR, L"",
         L"Authorization failed. Please check your login and password and try again."},
        {Operation::authorization, DownloadResult::STATUS_ERROR, L"locked", L"Authorization failed. Reason: 'locked'."},
        {Operation::submission, DownloadResult::STATUS_ERROR, L"full",
         L"Submission failed. Connection error. Reason: 'full'. Please try again later."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Results::failure_message(row.operation, row.status, row.reason), row.message) << row.reason;
}

// The texts stand as they are whatever went wrong: the structure update and the check tell the time-out text for
// any reason, a server that could not be reached is told by the connection message, and the others quote the
// result's reason.
TEST(ConnectServerResults, FailureTextsStandWhateverTheReason)
{
    using Operation = Results::Operation;
    const std::wstring answered = L"The server's certificate does not match its name.";
    for (const Operation operation :
         {Operation::usage_stats, Operation::library_update, Operation::filter_check, Operation::filter_download,
          Operation::search, Operation::authorization, Operation::submission})
        EXPECT_EQ(Results::failure_message(operation, DownloadResult::STATUS_TCP_ERROR, L"timed out"), UNREACHABLE);
    EXPECT_EQ(Results::failure_message(Operation::library_update, DownloadResult::STATUS_ERROR, answered),
              L"Library server connection timed out.Please try again later.");
    EXPECT_EQ(Results::failure_message(Operation::filter_check, DownloadResult::STATUS_ERROR, answered),
              L"Library server connection timed out.Please try again later.");
    EXPECT_EQ(Results::failure_message(Operation::search, DownloadResult::STATUS_ERROR, answered),
              L"Search failed. Reason: '" + answered + L"'.");
}

// A request whose body failed with an unexpected error is told as its operation's failure with an empty reason;
// authorization does not blame the login and password.
TEST(ConnectServerResults, AnUnexpectedFailureIsTheOperationsFailureWithoutAReason)
{
    using Operation = Results::Operation;
    const struct
    {
        Operation operation;
        const wchar_t* message;
    } rows[] = {
        {Operation::usage_stats, L"Usage stats sending failed. Reason: ''."},
        {Operation::library_update, L"Library server connection timed out.Please try again later."},
        {Operation::filter_download, L"Filter download failed. Reason: ''."},
        {Operation::search, L"Search failed. Reason: ''."},
        {Operation::authorization, L"Authorization failed. Reason: ''."},
        {Operation::submission, L"Submission failed. Connection error. Reason: ''. Please try again later."},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Results::unexpected_failure_message(row.operation), row.message) << row.message;
}

// What a request in its own window answered and the messages it showed.
struct Outcome
{
    std::int32_t code;
    std::vector<std::wstring> messages;
};

class ConnectServerFormTest : public OnlineLibraryFixture
{
protected:
    void SetUp() override
    {
        OnlineLibraryFixture::SetUp();
        storage = &open_library().get_download_storage();
        const Version& program = PVNLib::get_application_version();
        answer_version(program.get_major(), program.get_minor());
    }
    void answer_version(int major, int minor)
    {
        service->answer<_ns1__GetServiceVersionEx, _ns1__GetServiceVersionExResponse>(
            "GetServiceVersionEx", [major, minor](struct soap*, const auto&, auto& response) {
                response.GetServiceVersionExResult = true;
                response.major = major;
                response.minor = minor;
            });
    }
    std::size_t handshakes() const
    {
        std::size_t count = 0;
        for (const auto& request : service->requests())
            count += request.action.find("GetServiceVersionEx") != std::string::npos ? 1 : 0;
        return count;
    }
    // Connects in a new window; step runs once the window shows.
    std::int32_t connect(const std::function<void(PVN::ConnectServerForm&)>& step = {})
    {
        PVN::ConnectServerForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        if (step)
            later({[&] { step(window); }});
        close_running_window_after(120000);
        const std::int32_t code = window.connect();
        watchdog.reset();
        EXPECT_EQ(window.get_form().get_text(), L"Filter Library");
        guard.release();
        return code;
    }

    // Runs one request in a new window, the message boxes answered in turn.
    Outcome run_window(const std::function<std::int32_t(PVN::ConnectServerForm&)>& request,
                       std::vector<std::wstring> answers = {})
    {
        ScriptedAlerts alerts(std::move(answers));
        PVN::ConnectServerForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
        Zelk::ReleaseGuard guard(window);
        close_running_window_after(120000);
        const std::int32_t code = request(window);
        watchdog.reset();
        guard.release();
        return {code, alerts.messages()};
    }

    PVNLib::DownloadStorage* storage = nullptr;
};

TEST_F(ConnectServerFormTest, AHandshakeConnectsOrTellsWhyNot)
{
    {
        ScriptedAlerts alerts;
        EXPECT_EQ(connect([](PVN::ConnectServerForm& window) {
                      EXPECT_EQ(window.get_label().get_base_text(), L"Connecting to the server");
                      EXPECT_TRUE(window.get_cancel_button().is_enabled());
                  }),
                  Results::CONNECTED);
        EXPECT_TRUE(alerts.messages().empty());
    }
    {
        // A newer service asks for a newer program without a word; the caller offers it.
        answer_version(PVNLib::get_application_version().get_major() + 1, 0);
        ScriptedAlerts alerts;
        EXPECT_EQ(connect(), Results::NEEDS_NEWER_PROGRAM);
        EXPECT_TRUE(alerts.messages().empty());
    }
}

TEST_F(ConnectServerFormTest, AnUnreachableServerIsTriedAgainOnRetry)
{
    storage->set_library_url(L"https://127.0.0.1:1");
    ScriptedAlerts alerts({L"Retry", L"Cancel"});
    EXPECT_EQ(connect(), Results::CONNECT_FAILED);
    EXPECT_EQ(alerts.messages(), (std::vector<std::wstring>{UNREACHABLE, UNREACHABLE}));
}

// A failed handshake asks with the connection message, whatever the server answered: a fault, an HTTP error or
// redirections without end.
TEST_F(ConnectServerFormTest, AFailedHandshakeAsksWithTheConnectionMessageWhateverTheServerAnswered)
{
    const struct
    {
        LibraryServiceTest::ServiceBehaviour behaviour;
        std::wstring message;
    } rows[] = {
        {LibraryServiceTest::ServiceBehaviour::Fault, UNREACHABLE},
        {LibraryServiceTest::ServiceBehaviour::BareHttp500, UNREACHABLE},
        {LibraryServiceTest::ServiceBehaviour::Redirect, UNREACHABLE},
    };
    for (const auto& row : rows)
    {
        service->set_behaviour(row.behaviour);
        ScriptedAlerts alerts({L"Cancel"});
        EXPECT_EQ(connect(), Results::CONNECT_FAILED);
        EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{row.message});
    }
}

// The client's own check of the peer refused a certificate issued for another name: the handshake failed, and the
// question is the connection message as for any failed handshake.
TEST_F(ConnectServerFormTest, ACertificateForAnotherNameFailsTheHandshakeWithTheConnectionMessage)
{
    LibraryServiceTest::TestLibraryService stranger(*s_certificates, LibraryServiceTest::ServerCertificate::OtherHost);
    storage->set_library_url(Zelk::Strings::from_utf8(stranger.url()));
    ScriptedAlerts alerts({L"Cancel"});
    EXPECT_EQ(connect(), Results::CONNECT_FAILED);
    EXPECT_EQ(alerts.messages(), std::vector<std::wstring>{UNREACHABLE});
}

TEST_F(ConnectServerFormTest, AnUntrustedCertificateFailsTheConnection)
{
    storage->get_client().set_certificate_authorities(std::string());
    ScriptedAlerts alerts({L"Cancel"});
    EXPECT_EQ(connect(), Results::CONNECT_FAILED);
    EXPECT_EQ(alerts.messages().size(), 1u);
    EXPECT_EQ(handshakes(), 0u);
}

TEST_F(ConnectServerFormTest, AServiceWhoseCertificateIsNotTrustedFailsEveryRequestWithItsMessage)
{
    LibraryServiceTest::TestLibraryService stranger(*s_certificates,
                                                    LibraryServiceTest::ServerCertificate::UnknownIssuer);
    storage->set_library_url(Zelk::Strings::from_utf8(stranger.url()));
    PVNLib::FilterInfo filter;
    PVNLib::Version version;
    ASSERT_EQ(
        filter.load(Zelk::Strings::from_utf8(PARVANE_TEST_DATA_DIR) + L"/PVNLib/filters/minimal_filter.pvxml", version),
        PVNLib::FILTER_READ_OK);
    const struct
    {
        std::function<std::int32_t(PVN::ConnectServerForm&)> request;
        std::vector<std::wstring> answers;
        Outcome expected;
    } rows[] = {
        {[](PVN::ConnectServerForm& window) { return window.connect(); },
         {L"Cancel"},
         {Results::CONNECT_FAILED, {UNREACHABLE}}},
        {[](PVN::ConnectServerForm& window) { return window.authorize(L"anna", L"secret"); },
         {},
         {Results::FAILED, {L"Authorization failed. Reason: 'is_submission_allowed() failed.'."}}},
        {[&](PVN::ConnectServerForm& window) { return window.submit_filter(filter, 1, 0, {}, 0, 0, 0, 0, {}); },
         {},
         {Results::FAILED,
          {L"Submission failed. Connection error. Reason: 'submit_filter() failed.'. Please try again later."}}},
    };
    for (const auto& row : rows)
    {
        const Outcome outcome = run_window(row.request, row.answers);
        EXPECT_EQ(outcome.code, row.expected.code);
        EXPECT_EQ(outcome.messages, row.expected.messages);
    }
    // Nothing was sent to it, the password least of all.
    EXPECT_TRUE(stranger.requests().empty());
}

TEST_F(ConnectServerFormTest, ARequestThatFailsInsideTheClientIsAFailureWithoutAReasonNotACancel)
{
    // Texts in a language the program does not know make the client's request fail inside; an empty filter
    // cannot be written for the upload. The failure's text does not reach the window: each request tells its
    // failure with an empty reason, authorization without sending the user to check the login.
    service->answer<_ns1__IsFilterLibraryOnline, _ns1__IsFilterLibraryOnlineResponse>(
        "IsFilterLibraryOnline", [](struct soap* soap, const auto&, auto& response) {
            response.IsFilterLibraryOnlineResult = false;
            response.StatusMessage = soap_new_ns1__ArrayOfLanguageStringPair(soap);
            auto* pair = soap_new_ns1__LanguageStringPair(soap);
            pair->Language = L"xx";
            pair->Message = L"Wartung";
            response.StatusMessage->LanguageStringPair.push_back(pair);
        });
    service->answer<_ns1__IsSubmissionAllowed, _ns1__IsSubmissionAllowedResponse>(
        "IsSubmissionAllowed", [](struct soap* soap, const auto&, auto& response) {
            response.IsSubmissionAllowedResult = true;
            response.submissionAllowed = false;
            response.StatusMessage = soap_new_ns1__ArrayOfSubmissionClosedMessage(soap);
            auto* closed = soap_new_ns1__SubmissionClosedMessage(soap);
            closed->Language = L"xx";
            closed->Title = L"Zu";
            closed->Message = L"Bald";
            response.StatusMessage->SubmissionClosedMessage.push_back(closed);
        });
    const PVNLib::FilterInfo empty;
    {
        // The failed handshake is offered again, and tried again on Retry.
        const Outcome outcome =
            run_window([](PVN::ConnectServerForm& window) { return window.connect(); }, {L"Retry", L"Cancel"});
        EXPECT_EQ(outcome.code, Results::CONNECT_FAILED);
        EXPECT_EQ(outcome.messages, (std::vector<std::wstring>{UNREACHABLE, UNREACHABLE}));
    }
    {
        const Outcome outcome =
            run_window([](PVN::ConnectServerForm& window) { return window.authorize(L"anna", L"secret"); });
        EXPECT_EQ(outcome.code, Results::FAILED);
        EXPECT_EQ(outcome.messages, std::vector<std::wstring>{L"Authorization failed. Reason: ''."});
    }
    {
        const Outcome outcome = run_window(
            [&](PVN::ConnectServerForm& window) { return window.submit_filter(empty, 1, 0, {}, 0, 0, 0, 0, {}); });
        EXPECT_EQ(outcome.code, Results::FAILED);
        EXPECT_EQ(outcome.messages, std::vector<std::wstring>{
                                        L"Submission failed. Connection error. Reason: ''. Please try again later."});
    }
}

TEST_F(ConnectServerFormTest, CancelEscapeAndTheCloseBoxEndAStalledHandshakeAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const std::function<void(PVN::ConnectServerForm&)> ways[] = {
        [](PVN::ConnectServerForm& window) {
            click(window.get_form(), "Cancel");
            EXPECT_FALSE(window.get_cancel_button().is_enabled());
            // Pressed again: the client is aborted once more, which changes nothing.
            press_key(window.get_form(), Qt::Key_Escape);
        },
        [](PVN::ConnectServerForm& window) {
            // Escape with Shift held does nothing.
            press_key(window.get_form(), Qt::Key_Escape, Qt::ShiftModifier);
            EXPECT_TRUE(window.get_cancel_button().is_enabled());
            press_key(window.get_form(), Qt::Key_Escape);
        },
        [](PVN::ConnectServerForm& window) { close_box(window.get_form()); },
    };
    // The service reads each request and never answers it, and serves one connection at a time: a later
    // handshake waits in its TLS greeting, as it does with a server that accepts and never answers at all.
    service->set_behaviour(LibraryServiceTest::ServiceBehaviour::Stall);
    ParvaneTests::SilentServer silent;
    for (const bool silent_server : {false, true})
    {
        if (silent_server)
            storage->set_library_url(Zelk::Strings::from_utf8(silent.https_url()));
        for (std::size_t way = 0; way < std::size(ways); ++way)
        {
            // With the silent server, the user leaves once the client waits for the answer to its greeting.
            const std::size_t connection = silent.connections();
            std::optional<Clock::time_point> left;
            std::unique_ptr<QTimer> leaving;
            ScriptedAlerts alerts;
            EXPECT_EQ(connect([&](PVN::ConnectServerForm& window) {
                          leaving = when([&] { return !silent_server || silent.received(connection) > 0; },
                                         [&] {
                                             left = Clock::now();
                                             ways[way](window);
                                         });
                      }),
                      Results::CONNECT_CANCELLED);
            leaving.reset();
            // The user ended the window, not a late answer of the request before.
            ASSERT_TRUE(left) << "way " << way << ", " << silent_server;
            EXPECT_LT(Clock::now() - *left, std::chrono::seconds(5)) << "way " << way << ", " << silent_server;
            EXPECT_TRUE(alerts.messages().empty());
        }
    }
    // The client closed every connection it made to the silent server.
    EXPECT_GE(silent.connections(), 3u);
    for (std::size_t connection = 0; connection < silent.connections(); ++connection)
    {
        Clock::time_point closed;
        for (const auto limit = Clock::now() + std::chrono::seconds(10);
             !silent.closed_at(connection, closed) && Clock::now() < limit;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(silent.closed_at(connection, closed)) << connection;
    }
}

TEST_F(ConnectServerFormTest, CancelEndsAConnectionAttemptThatTheHostNeverAnswersAtOnce)
{
    using Clock = std::chrono::steady_clock;
    ParvaneTests::UnansweringListener listener;
    storage->set_library_url(L"https://127.0.0.1:" + std::to_wstring(listener.port()));
    std::optional<Clock::time_point> left;
    std::unique_ptr<QTimer> leaving;
    ScriptedAlerts alerts;
    EXPECT_EQ(connect([&](PVN::ConnectServerForm& window) {
                  leaving = when([&] { return listener.is_attempted(); },
                                 [&] {
                                     left = Clock::now();
                                     click(window.get_form(), "Cancel");
                                 });
              }),
              Results::CONNECT_CANCELLED);
    leaving.reset();
    ASSERT_TRUE(left);
    EXPECT_LT(Clock::now() - *left, std::chrono::seconds(5));
    EXPECT_TRUE(alerts.messages().empty());
    EXPECT_FALSE(listener.is_attempted()) << "the connection attempt was left running";
}

TEST_F(ConnectServerFormTest, AnEmptySearchIsRefusedBeforeTheWindowShows)
{
    PVN::ConnectServerForm window(nullptr, PVN::ServicesHost::get(), PVN::LocalApplication::get_instance());
    Zelk::ReleaseGuard guard(window);
    EXPECT_THROW(window.search_filters(L""), Zelk::ArgumentError);
    EXPECT_FALSE(window.get_form().is_visible());
    guard.release();
}

} // namespace
