/*
 * Tests a file stream on real files in a temporary folder: how it opens, reads, writes, seeks,
 * reports errors and is released. A read or write must move all the bytes asked for in one call or
 * it raises, and several tests build a situation where the system moves fewer. Error messages name
 * the path, and where they also hold a descriptor number the tests compare just the parts around
 * it. A file is normally released before it is destroyed, which the last test leaves out on
 * purpose during an exception.
 */
#include "IOTestSupport.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_IO/File.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Zelk::IO;
using IOTest::message_of;
using IOTest::TempFolder;

namespace
{

std::unique_ptr<File> open_file(const std::wstring& path, int mode)
{
    return std::make_unique<File>(path, mode);
}

} // namespace

// A created file is the owner's only, even under an open file-creation mask; a file that exists keeps its own
// permissions when it is created anew.
TEST(File, CreatesPrivateFileAndReadsBackWhatWasWritten)
{
    TempFolder folder;
    // With the mask at 0 the system removes no permission bits, so the mode found later is exactly
    // the one the class asked for. The mask belongs to the whole process, hence it is restored
    // right after opening.
    const mode_t previous_mask = ::umask(0);
    auto file = open_file(folder.path(L"data.bin"), File::mode_create);
    ::umask(previous_mask);
    EXPECT_TRUE(file->is_writable());
    file->write(5, "hello");
    EXPECT_EQ(file->get_position(), 5);
    EXPECT_EQ(file->get_size(), 5u);
    EXPECT_EQ(file->seek(0, 0), 0);
    char buffer[5];
    file->read(5, buffer);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file->get_description(), L"file '" + folder.path(L"data.bin") + L"'");
    IOTest::release(file);

    struct stat status;
    ASSERT_EQ(::stat(folder.native("data.bin").c_str(), &status), 0);
    // The & 07777 drops the file type bits and leaves the permissions.
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    // 0604 differs from the 0600 of a new file, so finding it again proves that creating over an
    // existing file did not reset the permissions.
    ASSERT_EQ(::chmod(folder.native("data.bin").c_str(), 0604), 0);
    auto again = open_file(folder.path(L"data.bin"), File::mode_create);
    IOTest::release(again);
    ASSERT_EQ(::stat(folder.native("data.bin").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST(File, CreateModeTruncatesAndUpdateModeKeepsContent)
{
    TempFolder folder;
    IOTest::write_text(folder.native("a"), "0123456789");
    auto update = open_file(folder.path(L"a"), File::mode_update);
    EXPECT_EQ(update->get_position(), 0);
    EXPECT_EQ(update->get_size(), 10u);
    // Update mode starts at position 0 and overwrites in place: two bytes change and the other
    // eight stay.
    update->write(2, "xy");
    IOTest::release(update);
    EXPECT_EQ(IOTest::read_text(folder.native("a")), "xy23456789");

    auto create = open_file(folder.path(L"a"), File::mode_create);
    // The size is 0 straight after opening, before anything is written.
    EXPECT_EQ(create->get_size(), 0u);
    IOTest::release(create);
}

TEST(File, ReadToTheEndSucceedsAndOneByteMoreFails)
{
    TempFolder folder;
    IOTest::write_text(folder.native("a"), "abcdef");
    auto file = open_file(folder.path(L"a"), File::mode_read);
    EXPECT_FALSE(file->is_writable());
    char buffer[8];
    file->read(4, buffer);
    file->read(2, buffer);
    // From position 4 two bytes remain, so asking for three must fail even though part of the data
    // is there.
    file->seek(4, 0);
    const std::wstring message = message_of<IOError>([&] { file->read(3, buffer); });
    // The descriptor number varies from run to run, so the message is checked by its beginning and
    // by the part after the number.
    EXPECT_EQ(message.rfind(L"::read(descriptor ", 0), 0u);
    EXPECT_NE(message.find(L", size 3, file '" + folder.path(L"a") + L"') failed."), std::wstring::npos);
    // The failed read is not rolled back: 4 + 2 = 6. A caller that wants to try again has to seek
    // first.
    EXPECT_EQ(file->get_position(), 6); // after the bytes that were transferred
    IOTest::release(file);
}

TEST(File, SeekMethodsAndErrors)
{
    TempFolder folder;
    IOTest::write_text(folder.native("a"), "0123456789");
    auto file = open_file(folder.path(L"a"), File::mode_read);
    // Method 0 counts from the start, 1 from the end and 2 from the current position, which is not
    // the order of SEEK_CUR and SEEK_END in lseek. The steps here are 10, 10 - 4 = 6, 6 - 2 = 4
    // and then 3.
    EXPECT_EQ(file->seek(0, 1), 10);
    EXPECT_EQ(file->seek(-4, 1), 6);
    EXPECT_EQ(file->seek(-2, 2), 4);
    EXPECT_EQ(file->seek(3, 0), 3);
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { file->seek(0, 3); }),
              L"Invalid seek method 3 for file '" + folder.path(L"a") + L"'.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { file->seek(0, -1); }),
              L"Invalid seek method -1 for file '" + folder.path(L"a") + L"'.");
    // A target before the start of the file raises SeekError, and the position stays at 3.
    const std::wstring message = message_of<SeekError>([&] { file->seek(-20, 0); });
    EXPECT_NE(message.find(L"offset -20, method 0"), std::wstring::npos);
    EXPECT_EQ(file->get_position(), 3);
    IOTest::release(file);
}

TEST(File, OpeningErrors)
{
    TempFolder folder;
    const std::wstring missing = folder.path(L"missing/x");
    // The folder itself does not exist, so mode 1 fails like mode 0; opening creates no folders.
    EXPECT_EQ(message_of<FileNotFound>([&] { File file(missing, 0); }), L"File '" + missing + L"' not found.");
    EXPECT_EQ(message_of<FileNotFound>([&] { File file(missing, 1); }), L"File '" + missing + L"' not found.");
    const std::wstring path = folder.path(L"a");
    // The file does not exist either, yet the error is about the mode: the mode is checked before
    // the path is opened.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { File file(path, 3); }),
              L"Invalid file access mode 3 for file '" + path + L"'.");
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { File file(path, -1); }),
              L"Invalid file access mode -1 for file '" + path + L"'.");

    // Another refusal than a missing node names the call.
    IOTest::write_text(folder.native("locked"), "x");
    ::chmod(folder.native("locked").c_str(), 0);
    // The superuser may open a file whatever its permission bits say, so the refusal can be tested
    // for ordinary users only.
    if (::geteuid() != 0)
    {
        const std::wstring locked = folder.path(L"locked");
        // 13 is EACCES on Linux. Such an error keeps its code and is not reported as a missing
        // file.
        EXPECT_EQ(message_of<Zelk::SystemCallError>([&] {
                      File file(locked, 0);
                  }).rfind(L"::open(file '" + locked + L"') failed with error code 13", 0),
                  0u);
    }
}

TEST(File, WritingToReadOnlyFileAndZeroSizeTransfers)
{
    TempFolder folder;
    IOTest::write_text(folder.native("a"), "abc");
    auto file = open_file(folder.path(L"a"), File::mode_read);
    EXPECT_EQ(message_of<InvalidFileAccessMode>([&] { file->write(1, "x"); }),
              L"Invalid file access mode for writing to file '" + folder.path(L"a") + L"'.");
    // Zero bytes return before the access mode is looked at, so the same read-only file raises
    // nothing here.
    file->write(0, "x");
    file->release();
    // Zero bytes do nothing even on a released file.
    file->read(0, nullptr);
    file->write(0, nullptr);
    // A call that needs the descriptor raises StateError after release, and the message can still
    // name the path.
    EXPECT_EQ(message_of<Zelk::StateError>([&] { file->get_size(); }),
              L"Internal file handle was released for file '" + folder.path(L"a") + L"'.");
    EXPECT_THROW(file->seek(0, 0), Zelk::StateError);
    file->release(); // a second release is harmless
    file.reset();
}

// Reading needs a regular file: a folder, a device or a FIFO without a writer is refused at once, with the
// error a size query gives, and a FIFO never blocks the open.
TEST(File, ReadingRefusesAnythingButARegularFile)
{
    TempFolder folder;
    // Nobody opens this FIFO for writing. A plain blocking open for reading would wait for a
    // writer and hang the test.
    ASSERT_EQ(::mkfifo(folder.native("fifo").c_str(), 0600), 0);
    const std::wstring paths[] = {folder.path(), L"/dev/null", folder.path(L"fifo")};
    for (const std::wstring& path : paths)
    {
        // The constructor itself must raise, so a caller never holds a File on one of these paths.
        const std::wstring message = message_of<Zelk::RuntimeError>([&] { File file(path, File::mode_read); });
        EXPECT_EQ(message.rfind(L"Unexpected mode ", 0), 0u) << IOTest::narrow(path);
        EXPECT_NE(message.find(L" for file '" + path + L"' (descriptor "), std::wstring::npos) << IOTest::narrow(path);
    }
    // A regular file reads as before, and its reads wait again (the descriptor is blocking once open).
    IOTest::write_text(folder.native("a"), "abc");
    auto file = open_file(folder.path(L"a"), File::mode_read);
    EXPECT_EQ(file->get_size(), 3u);
    int flags = -1;
    // On Linux this folder has one link for each open descriptor of the process, so the descriptor
    // is found by comparing link targets with the path.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code ignored;
        // The error_code overload keeps an entry that cannot be read from raising; it just does
        // not match.
        if (std::filesystem::read_symlink(entry.path(), ignored) == folder.native("a"))
            flags = ::fcntl(std::stoi(entry.path().filename().string()), F_GETFL);
    }
    // This has to stop the test: -1 has all bits set and would make the O_NONBLOCK check below
    // fail for the wrong reason.
    ASSERT_NE(flags, -1);
    EXPECT_EQ(flags & O_NONBLOCK, 0);
    IOTest::release(file);
}

TEST(File, ModificationTimeIsInFileTimeUnits)
{
    TempFolder folder;
    IOTest::write_text(folder.native("a"), "abc");
    struct stat status;
    ASSERT_EQ(::stat(folder.native("a").c_str(), &status), 0);
    auto file = open_file(folder.path(L"a"), File::mode_read);
    // st_mtime holds whole seconds, so this equality also says that the fraction of a second is
    // not part of the result.
    EXPECT_EQ(file->get_modification_time(),
              static_cast<std::uint64_t>(Zelk::OS::unix_time_to_file_time(status.st_mtime)));
    // File time counts steps of 100 nanoseconds from 1601, ten million to the second; 11644473600
    // is the number of seconds from then to 1970.
    EXPECT_EQ(file->get_modification_time() / 10000000ull,
              static_cast<std::uint64_t>(status.st_mtime) + 11644473600ull);
    IOTest::release(file);
}

// A read is one call for all the bytes: a transfer that hands over fewer (here a FIFO that holds only a first
// piece; opened for update, as reading takes regular files only) fails the read instead of being collected.
TEST(File, AReadThatGetsFewerBytesThanAskedFails)
{
    TempFolder folder;
    const std::string fifo = folder.native("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Tells the writer thread when the read is over, so that it keeps its end of the FIFO open
    // until then.
    std::atomic<bool> read_done{false};
    std::thread writer([&] {
        // Opening for writing waits until the FIFO has a reader, so the thread gets past this line
        // once the main thread has opened the file.
        const int descriptor = ::open(fifo.c_str(), O_WRONLY);
        const char chunk[4] = {'a', 'b', 'c', 'd'};
        (void)!::write(descriptor, chunk, 4);
        while (!read_done.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::close(descriptor);
    });
    // Update mode also reads, and it does not demand a regular file.
    auto file = open_file(folder.path(L"fifo"), File::mode_update);
    std::vector<char> buffer(32);
    std::wstring message;
    try
    {
        // Waits for the first bytes and then gets 4 of the 32 asked for. A loop that went on
        // collecting would block here, as no more data come.
        file->read(buffer.size(), buffer.data());
    }
    catch (const IOError& error)
    {
        // The message is kept and checked after the join. Leaving the test with the thread still
        // joinable would end the program.
        message = error.get_message();
    }
    // Must come before join, or the writer would wait for the flag and the test for the writer.
    read_done = true;
    writer.join();
    EXPECT_EQ(message.rfind(L"::read(descriptor ", 0), 0u) << Zelk::Strings::to_utf8(message);
    EXPECT_NE(message.find(L", size 32, file '" + folder.path(L"fifo") + L"') failed"), std::wstring::npos)
        << Zelk::Strings::to_utf8(message);
    IOTest::release(file);
}

// A write call that stores fewer bytes than asked (here the file-size limit stops it after 10) fails the write at
// once with E2BIG and the count stored; the bytes stored stay in the file. Run in a child, as the limit holds for
// the whole process.
TEST(File, AShortWriteFailsWithTheCountStored)
{
    // The child's result travels as its exit code, because a failed expectation in the child would
    // not reach the parent's test.
    enum Outcome
    {
        as_expected = 0,
        no_failure = 1,
        wrong_code = 2,
        wrong_message = 3,
    };
    TempFolder folder;
    const std::wstring path = folder.path(L"limited");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        // This starting value also stands if another exception ends the block early, so such a
        // case is not taken for success.
        int outcome = no_failure;
        try
        {
            File file(path, File::mode_create);
            // Set after the file is open. A write that crosses the limit is cut to 10 bytes, but
            // one that starts at the limit raises SIGXFSZ, so trying to write the rest would kill
            // the child.
            const struct rlimit limit = {10, 10};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try
            {
                file.write(20, "0123456789abcdefghij");
            }
            catch (const IOError& error)
            {
                const std::wstring ending = L", size 20, file '" + path + L"') wrote 10.";
                const std::wstring& message = error.get_message();
                // A short write is not an error to the system and sets no code; E2BIG comes from
                // the class.
                if (error.get_error_code() != E2BIG)
                    outcome = wrong_code;
                else if (message.find(ending) == std::wstring::npos)
                    outcome = wrong_message;
                else
                    outcome = as_expected;
            }
            file.release();
        }
        catch (...)
        {
        }
        ::_exit(outcome);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, in which case there would be no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), as_expected);
    EXPECT_EQ(IOTest::read_text(folder.native("limited")), "0123456789");
}

TEST(File, DestroyedUnreleasedWhileUnwindingClosesSilently)
{
    TempFolder folder;
    try
    {
        // Destroyed by the exception without a release. A destructor that raised during unwinding
        // would end the program, so reaching the check below shows that it stayed silent.
        File file(folder.path(L"a"), File::mode_create);
        throw std::runtime_error("unwind");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_TRUE(std::filesystem::exists(folder.native("a")));
}
