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

TEST(TerminationCleanup, ASignalAtAnyMomentOfTheFilesCreationLeavesNoTemporaryFile)
{
    // A child that creates and removes temporary files without a pause is stopped at a moment nobody chose:
    // the signal may come between a file's creation and its record, which must not leave the file behind.
    for (int round = 0; round < 40; ++round)
    {
        SCOPED_TRACE(round);
        TempFolder folder;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0)
        {
            Zelk::IO::TerminationCleanup::install();
            ::close(ready[0]);
            const char started = 's';
            if (::write(ready[1], &started, 1) != 1)
                ::_exit(4);
            // A guard against a hang: a child that is never stopped ends here.
            ::alarm(60);
            for (;;)
            {
                Zelk::IO::ReplacementFile file(folder.path(L"result.png"));
                file.release();
            }
        }
        ASSERT_GT(child, 0);
        ::close(ready[1]);
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(200 + round * 37));
        ::kill(child, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
        EXPECT_EQ(entries_of(folder.native()), std::set<std::string>{});
    }
}
