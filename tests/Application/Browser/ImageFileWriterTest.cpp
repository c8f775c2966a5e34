// Saving an image file through the long-operation protocol with a worker that the test runs: whatever ends the
// write (a cancel, an error in the last row or at the very end, nothing to write), the file that was there stays
// byte for byte as it was unless the write completed, and only the temporary file is ever removed.
#include "Application/Browser/FileProcessingOperation.h"
#include "Application/Browser/ImageFileWriter.h"

#include "Application/ApplicationTestSupport.h"
#include "support/FileSizeLimit.h"

#include "PVNLib/Imaging/FileProcessingCanceledEvent.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Stream.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

namespace
{

namespace fs = std::filesystem;
using Operation = PVN::FileProcessingOperation;
using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;

// Runs the worker when told and dispatches the posted events in order, as the window's environment would.
class Host : public Operation::Host
{
public:
    // The clock stands still, so no elapsed time ever builds up for the operation between two
    // readings.
    double now() override { return 0; }
    // The event arrives by const reference and is handled later, so the queue owns a clone of it.
    void post(const Zelk::OS::Event& event) override { queue.emplace_back(event.clone()); }
    // The body is only stored here. Nothing is written until run() calls it, which lets the test
    // look at the window between the start and the work.
    void start_worker(const std::string&, int, std::function<void()> body) override { worker = std::move(body); }
    // The body runs on the calling thread inside run(), so there is no thread to wait for.
    void join_worker() override {}
    void subscribe(Operation&) override {}
    void unsubscribe(Operation&) override {}
    void set_window_enabled(bool enabled) override { window_enabled = enabled; }
    void set_progress(std::uint32_t, std::uint32_t) override {}
    void end_progress_form() override {}
    // A cancel reaches the operation through its own cancel() in these tests, never through the
    // host.
    bool is_cancelled() const override { return false; }
    void process_pending_requests() override {}

    // Needs a started operation, since an empty worker would throw std::bad_function_call. The
    // whole write finishes before the first event is dispatched, so a cancel has to be noticed
    // inside the worker and not through a handled event.
    void run(Operation& operation)
    {
        worker();
        while (!queue.empty())
        {
            // The event leaves the queue before its handler runs, so a handler that posts another
            // event cannot disturb the one in hand; the loop then picks up the new one.
            std::unique_ptr<Zelk::OS::Event> event = std::move(queue.front());
            queue.pop_front();
            // The cast that matches picks the handler. An event of another type is dropped in
            // silence.
            if (auto* complete = dynamic_cast<PVNLib::FileProcessingCompleteEvent*>(event.get()))
                operation.on_complete(*complete);
            else if (auto* error = dynamic_cast<PVNLib::FileProcessingErrorEvent*>(event.get()))
                operation.on_error(*error);
            else if (auto* progress = dynamic_cast<PVNLib::FileProcessingProcessEvent*>(event.get()))
                operation.on_progress(*progress);
            else if (auto* canceled = dynamic_cast<PVNLib::FileProcessingCanceledEvent*>(event.get()))
                operation.on_canceled(*canceled);
        }
    }

    std::deque<std::unique_ptr<Zelk::OS::Event>> queue;
    std::function<void()> worker;
    // Starts as true so that finding it false after start() proves that the operation disabled the
    // window.
    bool window_enabled = true;
};

// A file that cannot be opened reads as an empty string, the same as an empty file, so a caller
// that expects no bytes needs another check that the file exists.
std::string read(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(ImageFileWriterTest, OnlyACompletedSaveReplacesTheFile)
{
    enum class End
    {
        completes,
        // Needs at least two rows, because the cancel is asked for at row 1, when row 0 is already
        // in the stream.
        cancelled_in_the_middle,
        fails_in_the_last_row,
        fails_after_the_last_row,
        // The writing callback returns normally here, so the cancel can only show up in the step
        // that follows it.
        cancelled_after_the_last_row,
    };
    struct Case
    {
        const char* what;
        std::uint32_t rows;
        End end;
        Operation::Outcome outcome;
    };
    const Case cases[] = {
        {"no rows", 0, End::completes, Operation::Outcome::completed},
        {"one row", 1, End::completes, Operation::Outcome::completed},
        {"three rows", 3, End::completes, Operation::Outcome::completed},
        {"overwrite, then cancel", 3, End::cancelled_in_the_middle, Operation::Outcome::cancelled},
        {"a write error in the last row", 3, End::fails_in_the_last_row, Operation::Outcome::failed},
        {"a failure after the last row", 3, End::fails_after_the_last_row, Operation::Outcome::failed},
        {"a cancel while the file is finished", 3, End::cancelled_after_the_last_row, Operation::Outcome::cancelled},
    };
    // The length is given because the text holds a null byte, where a plain pointer would end the
    // string after 19 bytes. The 23 bytes are the 22 written out plus the literal's own
    // terminating null.
    const std::string original("\x89PNG original bytes\0\x01\x02", 23);
    for (const Case& test : cases)
    {
        // A new home for each case keeps one case's files out of the next one's count of the
        // folder.
        TemporaryHome home;
        const fs::path folder = home.root() / "pictures";
        fs::create_directories(folder);
        const fs::path target = folder / "picture.png";
        // The unnamed stream closes at the end of this statement, so the original bytes are on
        // file before the save starts.
        std::ofstream(target, std::ios::binary) << original;

        Host host;
        Operation operation(Operation::Kind::save_image, &host, host);
        // No case expects this value, so a finish callback that is never called fails the
        // comparison below.
        Operation::Outcome outcome = Operation::Outcome::none;
        // The callbacks capture locals by reference and run later, inside host.run(); that works
        // because the run ends within the same pass of the loop.
        operation.start(
            [&](const Operation::Progress& progress) {
                PVN::write_image_file(
                    wide(target),
                    [&](Zelk::IO::Stream& stream) {
                        for (std::uint32_t row = 0; row < test.rows; ++row)
                        {
                            // Asked for before row 1 reports its progress, so that this report is
                            // the first one to meet the cancel.
                            if (test.end == End::cancelled_in_the_middle && row == 1)
                                operation.cancel();
                            progress(row, test.rows, 0, 0);
                            stream.write(4, "row.");
                            // Thrown after the bytes of the last row went to the stream: with
                            // three rows, at row 2 with all 12 bytes handed over.
                            if (test.end == End::fails_in_the_last_row && row + 1 == test.rows)
                                throw Zelk::RuntimeError(L"The disk is full.");
                        }
                        if (test.end == End::fails_after_the_last_row)
                            throw Zelk::RuntimeError(L"The file could not be finished.");
                        if (test.end == End::cancelled_after_the_last_row)
                            operation.cancel();
                    },
                    // As the saves do: the last row again, which answers a Cancel.
                    [&] {
                        // The count is unsigned, so with no rows the subtraction would wrap round
                        // to 4294967295.
                        if (test.rows > 0)
                            progress(test.rows - 1, test.rows, 0, 0);
                    });
            },
            [&](Operation::Outcome result, const Zelk::Exception*) { outcome = result; });
        // The worker has not run yet, so it is start() itself that must have disabled the window.
        EXPECT_FALSE(host.window_enabled) << test.what;
        host.run(operation);

        EXPECT_EQ(outcome, test.outcome) << test.what;
        EXPECT_TRUE(host.window_enabled) << test.what;
        // For no rows the expected content is empty, which a missing file would match too; the
        // count of one entry in the folder then proves that the file is there.
        if (test.outcome == Operation::Outcome::completed)
        {
            std::string rows;
            for (std::uint32_t row = 0; row < test.rows; ++row)
                rows += "row.";
            EXPECT_EQ(read(target), rows) << test.what;
        }
        else
            EXPECT_EQ(read(target), original) << test.what;
        // Nothing but the target is left in the folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << test.what;
    }
}

// The write goes to a temporary file beside the chosen one; a failure of that write (a file-size limit stands in
// for a full disk) is told with the chosen file's path, never the temporary file's.
TEST(ImageFileWriterTest, AFailedWriteNamesTheChosenFile)
{
    TemporaryHome home;
    const fs::path target = home.root() / "picture.png";
    std::wstring message;
    {
        // The inner scope lifts the limit before the checks below. The 16 blocks of 1024 bytes
        // make 16384, four times the limit, so the write must fail at some point however the
        // stream buffers it.
        ParvaneTest::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.applied());
        try
        {
            PVN::write_image_file(wide(target), [](Zelk::IO::Stream& stream) {
                const std::string block(1024, 'x');
                for (int i = 0; i < 16; ++i)
                    stream.write(block.size(), block.data());
            });
        }
        catch (const Zelk::Exception& error)
        {
            message = error.get_message();
        }
    }
    // Still empty if nothing was thrown, in which case the checks of the text would mean nothing.
    ASSERT_FALSE(message.empty());
    EXPECT_NE(message.find(L"'" + wide(target) + L"'"), std::wstring::npos) << Zelk::Strings::to_utf8(message);
    // The dot on both sides is what tells the temporary name apart: the chosen path has a slash
    // before the name and a quote after it.
    EXPECT_EQ(message.find(L".picture.png."), std::wstring::npos) << Zelk::Strings::to_utf8(message);
    EXPECT_FALSE(fs::exists(target));
}

// The flag shows that the refusal comes before the callback gets a stream, and the sub-folder
// shows that the contents of the folder were left alone.
TEST(ImageFileWriterTest, AFolderOrDeviceInPlaceOfTheFileIsNeverReplaced)
{
    TemporaryHome home;
    const fs::path folder = home.root() / "picture.png";
    fs::create_directories(folder / "inside");
    bool written = false;
    EXPECT_THROW(PVN::write_image_file(wide(folder), [&](Zelk::IO::Stream&) { written = true; }), Zelk::Exception);
    EXPECT_FALSE(written);
    EXPECT_TRUE(fs::is_directory(folder / "inside"));
    EXPECT_THROW(PVN::write_image_file(L"/dev/null", [&](Zelk::IO::Stream&) { written = true; }), Zelk::Exception);
    EXPECT_FALSE(written);
}

} // namespace
