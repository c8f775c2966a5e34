/*
 * Drives two in-memory streams through writes, seeks and reads: one that owns its storage or works
 * over memory lent by the caller, and one that works over a data object. Both keep one position
 * that reads and writes advance, so the order of calls within a test decides what each later line
 * sees. The tests pin down size and position after failures as well as successes. Heap-made
 * streams end through the shared release helper, and those on the stack call release themselves.
 */
#include "IOTestSupport.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/NSDataWrapper.h"

#include <cstring>
#include <limits>
#include <vector>

using namespace Zelk::IO;
using IOTest::message_of;

namespace
{

// Byte i is (i * 7 + 3) mod 256, so the data starts 3, 10, 17. Neighbouring bytes differ, and data
// moved by a few bytes during growth no longer compares equal.
std::vector<std::uint8_t> pattern(std::size_t size)
{
    std::vector<std::uint8_t> data(size);
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return data;
}

} // namespace

TEST(MemoryStream, GrowsInWholePagesAndKeepsData)
{
    const std::size_t page = Zelk::OS::get_page_size();
    // The sizes lie exactly on a page boundary, one byte past it, and several pages further, where
    // rounding up to whole pages could go wrong.
    for (const std::size_t size : {page, page + 1, 2 * page, 5 * page + 17})
    {
        auto stream = std::make_unique<MemoryStream>();
        EXPECT_TRUE(stream->is_empty());
        const auto data = pattern(size);
        // Two writes, so growth has to keep the first part.
        stream->write(10, data.data());
        // The first write left the position at 10, so this one continues there without a seek.
        stream->write(size - 10, data.data() + 10);
        EXPECT_EQ(stream->get_size(), size);
        EXPECT_EQ(stream->get_position(), static_cast<std::int64_t>(size));
        EXPECT_EQ(std::memcmp(stream->get_data(), data.data(), size), 0);
        std::vector<std::uint8_t> back(size);
        // After the writes the position is at the end, so reading everything back needs the
        // rewind.
        stream->seek(0, 0);
        stream->read(size, back.data());
        EXPECT_EQ(back, data);
        IOTest::release(stream);
    }
}

TEST(MemoryStream, SeekArithmeticAndLimits)
{
    MemoryStream stream;
    const auto data = pattern(10);
    stream.write(10, data.data());
    EXPECT_EQ(stream.seek(0, 1), 10);
    EXPECT_EQ(stream.seek(4, 1), 6); // method 1 counts back from the end
    // Method 2 counts from the current position: 6 - 2 = 4.
    EXPECT_EQ(stream.seek(-2, 2), 4);
    EXPECT_EQ(stream.seek(100, 0), 100); // beyond the end is accepted

    std::uint8_t byte = 0;
    EXPECT_THROW(stream.read(1, &byte), IOError);
    // The failed read left the position at 100, so this byte lands at index 100 and the size
    // becomes 101. The gap, indexes 10 to 99, must read as zero.
    stream.write(1, "z");
    EXPECT_EQ(stream.get_size(), 101u);
    for (int i = 10; i < 100; ++i)
        EXPECT_EQ(stream.get_data()[i], 0) << i;

    stream.seek(5, 0);
    // From position 5 an offset of -6 would give -1. The refused seek must leave the position at
    // 5.
    const std::wstring message = message_of<SeekError>([&] { stream.seek(-6, 2); });
    EXPECT_NE(message.find(L"(offset -6, method 2) failed."), std::wstring::npos);
    EXPECT_EQ(stream.get_position(), 5);
    // Method 1 subtracts the offset from the size, and negating the smallest 64-bit value does not
    // fit the type.
    EXPECT_THROW(stream.seek(std::numeric_limits<std::int64_t>::min(), 1), SeekError); // no overflow
    EXPECT_THROW(stream.seek(0, 3), Zelk::ArgumentError);
    stream.release();
}

TEST(MemoryStream, ReadErrorsLeavePositionUnchanged)
{
    MemoryStream stream;
    stream.write(4, "abcd");
    stream.seek(2, 0);
    char buffer[8];
    // Only 2 bytes remain after position 2, so a request for 3 fails as a whole instead of
    // delivering a short read.
    const std::wstring message = message_of<IOError>([&] { stream.read(3, buffer); });
    EXPECT_NE(message.find(L" (size 3) failed."), std::wstring::npos); // error code 0
    EXPECT_EQ(stream.get_position(), 2);
    // 1 << 63 is one more than the largest signed 64-bit position, so it is refused as an
    // argument, not as a failed read. A result of 0 from rfind with start 0 means that the message
    // begins with the text.
    EXPECT_EQ(message_of<Zelk::ArgumentError>([&] {
                  stream.read(1ull << 63, buffer);
              }).rfind(L"Invalid read data size 9223372036854775808 for memory stream ", 0),
              0u);
    EXPECT_THROW(stream.write(1ull << 63, buffer), Zelk::ArgumentError);
    // Transfers of 0 bytes must accept a null buffer.
    stream.read(0, nullptr);
    stream.write(0, nullptr);
    stream.release();
}

TEST(MemoryStream, WriteFarBeyondTheEndFailsInsteadOfOverflowing)
{
    MemoryStream stream;
    // The seek itself succeeds. The write would end one past the largest position, so it has to
    // fail before the size changes.
    stream.seek(std::numeric_limits<std::int64_t>::max(), 0);
    EXPECT_THROW(stream.write(1, "x"), IOError);
    EXPECT_EQ(stream.get_size(), 0u);
    stream.release();
}

TEST(MemoryStream, ViewOverCallerMemory)
{
    char memory[10] = {};
    MemoryStream view(memory, 10);
    view.seek(9, 0);
    // This fills index 9, the last byte of the lent memory, and moves the position to 10. The next
    // write would need growth, which a view cannot do.
    view.write(1, "q");
    EXPECT_EQ(memory[9], 'q');
    EXPECT_EQ(view.get_data(), reinterpret_cast<std::uint8_t*>(memory));
    const std::wstring message = message_of<IOError>([&] { view.write(1, "r"); });
    EXPECT_EQ(message.rfind(L"Failed to write data to memory stream ", 0), 0u);
    EXPECT_EQ(view.get_size(), 10u);
    view.release();
    EXPECT_EQ(view.get_data(), reinterpret_cast<std::uint8_t*>(memory)); // a view keeps its pointer

    // Clearing a view empties it and keeps the lent memory: a fresh block of its capacity 0 would belong to
    // nobody (a view never frees its storage), and the leak checker of the sanitized build reports it.
    MemoryStream cleared(memory, 10);
    // Moves off the start, so that the position of 0 after the clear is the work of the clear.
    cleared.seek(4, 0);
    cleared.clear();
    EXPECT_EQ(cleared.get_size(), 0u);
    EXPECT_EQ(cleared.get_position(), 0);
    EXPECT_EQ(cleared.get_data(), reinterpret_cast<std::uint8_t*>(memory));
    EXPECT_EQ(memory[9], 'q');
    cleared.release();

    int dummy = 0;
    // Storage lent with a size of 0 is refused in the constructor, and the message carries the
    // address of that storage.
    const std::wstring invalid = message_of<Zelk::ArgumentError>([&] { MemoryStream bad(&dummy, 0); });
    EXPECT_EQ(invalid, Zelk::Strings::format(L"Invalid storage size 0 (storage %p).", static_cast<void*>(&dummy)));
}

// A cleared stream can be written again from position 0, while a released one refuses access to
// its storage.
TEST(MemoryStream, ReleaseFreesStorageAndClearStartsOver)
{
    MemoryStream stream;
    stream.write(3, "abc");
    stream.clear();
    EXPECT_TRUE(stream.is_empty());
    EXPECT_EQ(stream.get_position(), 0);
    stream.write(2, "xy");
    EXPECT_EQ(std::memcmp(stream.get_data(), "xy", 2), 0);
    stream.release();
    const std::wstring released =
        Zelk::Strings::format(L"Internal storage was released for memory stream %p.", static_cast<void*>(&stream));
    EXPECT_EQ(message_of<Zelk::StateError>([&] { stream.get_data(); }), released);
    // Reading and writing freed storage are refused the same way; transfers of 0 bytes still do nothing.
    char buffer[2];
    // Seeking still works after the release, so the errors below come from the freed storage and
    // not from the position.
    stream.seek(0, 0);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { stream.read(2, buffer); }), released);
    EXPECT_EQ(message_of<Zelk::StateError>([&] { stream.write(2, "zz"); }), released);
    stream.read(0, buffer);
    stream.write(0, "");
}

TEST(MemoryStream, ReadTokenAndLine)
{
    // One stream per case: the reads follow each other on it, and the final position shows how
    // many separator bytes they consumed.
    struct Case
    {
        std::string content;
        bool token;
        std::size_t max_length;
        std::vector<std::string> expected; // successive results
        std::int64_t final_position;
    };
    // A max_length of 0 sets no limit. In the first case the three tokens take 4 bytes and their
    // separators 3, which ends at 7. In the second, CR and LF are both consumed after "AB", giving
    // 4. With a limit of 3 the read stops inside the word at 3.
    const std::vector<Case> cases = {
        {"PF\n3 2\n", true, 0, {"PF", "3", "2"}, 7},
        {"AB\r\nC", true, 0, {"AB"}, 4},
        {"AB\r\nC", false, 0, {"AB", "C"}, 5},
        {"ABCDE", true, 0, {"ABCDE"}, 5},
        {"one two\nthree", false, 0, {"one two", "three"}, 13},
        {std::string(100, 'x') + "\nyz", false, 0, {std::string(100, 'x'), "yz"}, 103},
        {"abcdefgh ij", true, 3, {"abc"}, 3},
        {"", false, 0, {""}, 0},
    };
    for (const Case& test : cases)
    {
        MemoryStream stream;
        stream.write(test.content.size(), test.content.data());
        stream.seek(0, 0);
        for (const std::string& expected : test.expected)
            EXPECT_EQ(test.token ? read_token(stream, test.max_length) : read_line(stream, test.max_length), expected)
                << test.content;
        EXPECT_EQ(stream.get_position(), test.final_position) << test.content;
        stream.release();
    }
}

TEST(GlobalMemoryStream, LengthGrowthAndDetach)
{
    // The stream starts with 8 bytes and position 0, so writing 10 bytes overwrites those and
    // grows it to 10.
    auto stream = std::make_unique<GlobalMemoryStream>(8);
    EXPECT_EQ(stream->get_size(), 8u);
    stream->write(10, "0123456789");
    EXPECT_EQ(stream->get_size(), 10u);
    // Method 1 counts back from the end here too: 10 - 3 = 7.
    EXPECT_EQ(stream->seek(3, 1), 7);
    char buffer[3];
    stream->read(3, buffer);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_THROW(stream->read(1, buffer), IOError);
    // Position 12 is two past the end, so indexes 10 and 11 form the gap and the size becomes 13.
    stream->seek(12, 0);
    stream->write(1, "z"); // the gap reads as zero bytes
    EXPECT_EQ(stream->get_size(), 13u);

    // The caller owns the detached object and has to delete it, hence the unique_ptr.
    std::unique_ptr<Zelk::NSDataWrapper_Interface> data(stream->detach_data());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->get_length(), 13u);
    EXPECT_EQ(static_cast<const char*>(data->get_bytes())[10], '\0');
    EXPECT_EQ(stream->get_size(), 0u);
    stream->write(1, "x"); // nothing happens without a data object
    stream->read(1, buffer);
    // Without a data object the seek changes nothing and answers the old position, 13, where the
    // write of "z" ended.
    EXPECT_EQ(stream->seek(5, 0), 13);
    IOTest::release(stream);
}

TEST(GlobalMemoryStream, SharedDataObjectIsReadOnly)
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{'a', 'b', 'c'});
    // The wrapper holds a second reference to the bytes, and the stream takes ownership of the
    // wrapper.
    auto stream = std::make_unique<GlobalMemoryStream>(new Zelk::NSStaticData_Wrapper(bytes));
    char buffer[3];
    stream->read(3, buffer);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    stream->seek(0, 0);
    // Four bytes from position 0 do not fit the 3 shared ones, and the object must not be resized.
    const std::wstring message = message_of<IOError>([&] { stream->write(4, "wxyz"); });
    EXPECT_EQ(message.rfind(L"Cannot change size for shared memory stream ", 0), 0u);
    EXPECT_EQ(stream->get_size(), 3u);
    IOTest::release(stream);
    EXPECT_EQ(bytes.use_count(), 1); // the stream deleted its wrapper
}
