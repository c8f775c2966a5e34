// Durable replacements flushed together: the files are in place at their commit, the batch is the thread's
// own and nests, and a commit after the batch flushes on its own again.
#include "IOTestSupport.h"

#include "Zelk_IO/FlushBatch.h"
#include "Zelk_IO/Utils.h"

#include <thread>

using namespace Zelk::IO;
using IOTest::TempFolder;

TEST(FlushBatch, FilesAreInPlaceAtTheirCommitAndTheBatchIsTheThreadsOwnAndNests)
{
    TempFolder folder;
    EXPECT_EQ(FlushBatch::current(), nullptr);
    {
        FlushBatch outer;
        EXPECT_EQ(FlushBatch::current(), &outer);
        replace_file_contents(folder.path(L"first.pvxml"), "first", 5);
        EXPECT_EQ(IOTest::read_text(folder.native("first.pvxml")), "first");
        {
            FlushBatch inner;
            EXPECT_EQ(FlushBatch::current(), &inner);
            replace_file_contents(folder.path(L"second.pvxml"), "second", 6);
            // Another thread has no batch: its commits flush one by one.
            std::thread([] { EXPECT_EQ(FlushBatch::current(), nullptr); }).join();
            inner.flush();
            // A batch flushed once flushes again what is committed after.
            replace_file_contents(folder.path(L"third.pvxml"), "third", 5);
            inner.flush();
        }
        EXPECT_EQ(FlushBatch::current(), &outer);
        EXPECT_EQ(IOTest::read_text(folder.native("second.pvxml")), "second");
        EXPECT_EQ(IOTest::read_text(folder.native("third.pvxml")), "third");
        outer.flush();
    }
    EXPECT_EQ(FlushBatch::current(), nullptr);
    // Ended by an exception, before its flush: the files stay whole.
    try
    {
        FlushBatch batch;
        replace_file_contents(folder.path(L"first.pvxml"), "again", 5);
        throw std::runtime_error("on the way");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(FlushBatch::current(), nullptr);
    EXPECT_EQ(IOTest::read_text(folder.native("first.pvxml")), "again");
}
