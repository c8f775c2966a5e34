// The library client's host name resolution: a resolver that never answers is left to end by itself when the
// call is aborted, and a later call resolves anew.
#include "PVNLib/Online/LibraryServiceClient.h"

#include "support/LibraryService/TestLibraryService.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <utility>

using namespace PVNLib;
using LibraryServiceTest::TestCertificates;
using LibraryServiceTest::TestLibraryService;

namespace
{

// A resolver that answers only once released: the stand-in for one that waits for a name server that never
// answers. It counts the resolutions begun and ended.
struct StalledResolver
{
    static inline std::atomic<int> begun{0};
    static inline std::atomic<int> ended{0};
    static inline std::atomic<bool> released{false};

    static int resolve(const char* host, const char* service, const addrinfo* hints, addrinfo** addresses)
    {
        begun.fetch_add(1);
        while (!released.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int status = ::getaddrinfo(host, service, hints, addresses);
        ended.fetch_add(1);
        return status;
    }
};

TEST(LibraryClientResolution, AnAbortBreaksOffAHostNameResolutionThatNeverAnswersAtOnce)
{
    using Clock = std::chrono::steady_clock;
    const TestCertificates certificates;
    TestLibraryService service(certificates);
    LibraryServiceClient client(77);
    client.set_library_url(Zelk::Strings::from_utf8(service.url()));
    client.set_certificate_authorities(certificates.ca_file());
    StalledResolver::released = false;
    StalledResolver::begun = 0;
    StalledResolver::ended = 0;
    client.set_name_resolver(&StalledResolver::resolve);
    const auto begun = [](int count) {
        for (const auto limit = Clock::now() + std::chrono::seconds(5);
             StalledResolver::begun.load() < count && Clock::now() < limit;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return StalledResolver::begun.load() >= count;
    };
    auto running = std::async(std::launch::async, [&]() -> std::pair<std::wstring, bool> {
        try
        {
            client.get_service_version();
        }
        catch (const DownloadStorageError& error)
        {
            return {error.get_message(), error.is_connection_error()};
        }
        return {};
    });
    if (!begun(1))
    {
        StalledResolver::released = true;
        FAIL() << "the name was not resolved through the client's resolver";
    }
    const auto start = Clock::now();
    client.set_aborted(true);
    const auto [message, connection] = running.get();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(message, L"get_service_version() failed.");
    EXPECT_TRUE(connection);
    client.set_aborted(false);

    // The next call resolves anew while the abandoned resolution still runs; both end once the resolver answers,
    // the abandoned one freeing its own answer, and the call goes through.
    auto next = std::async(std::launch::async, [&] { return client.get_service_version(); });
    if (!begun(2))
    {
        StalledResolver::released = true;
        FAIL() << "the next call did not resolve the name anew";
    }
    EXPECT_EQ(StalledResolver::ended.load(), 0);
    StalledResolver::released = true;
    EXPECT_EQ(next.get(), Version(2, 1));
    for (const auto limit = Clock::now() + std::chrono::seconds(5);
         StalledResolver::ended.load() < 2 && Clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(StalledResolver::ended.load(), 2);
    EXPECT_EQ(service.requests().size(), 1u);
}

} // namespace
