// A termination signal takes the temporary files being written with it, in a child process that installs the
// cleanup; the child still ends by the signal, and a file committed earlier stays.
#include "IOTestSupport.h"

#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/TerminationCleanup.h"

#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using IOTest::TempFolder;

namespace
{

std::set<std::string> entries_of(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// In a child: installs the cleanup (after ignoring the signal when asked), commits "kept.png", starts writing
// "result.png" and sends itself the signal. A child that survives it releases the file and exits with 3.
int run_child(const TempFolder& folder, int signal, bool ignored)
{
    const pid_t child = ::fork();
    if (child == 0)
    {
        if (ignored)
            ::signal(signal, SIG_IGN);
        Zelk::IO::TerminationCleanup::install();
        {
            Zelk::IO::ReplacementFile kept(folder.path(L"kept.png"));
            kept.write(4, "kept");
            kept.commit();
            kept.release();
        }
        Zelk::IO::ReplacementFile file(folder.path(L"result.png"));
        file.write(4, "half");
        ::kill(::getpid(), signal);
        file.release();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

} // namespace

TEST(TerminationCleanup, ATerminationSignalRemovesTheFileBeingWrittenAndStillEndsTheProcess)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        TempFolder folder;
        const int status = run_child(folder, signal, false);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(entries_of(folder.native()), std::set<std::string>{"kept.png"});
    }
}

TEST(TerminationCleanup, ASignalTheProgramWasStartedWithIgnoredStaysIgnored)
{
    TempFolder folder;
    const int status = run_child(folder, SIGINT, true);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 3);
    EXPECT_EQ(entries_of(folder.native()), std::set<std::string>{"kept.png"});
}
