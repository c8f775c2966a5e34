// The window-free rules of the start: start arguments, the open-files limit, the cache limit, the host's
// settings block and the arguments a second start hands over.
#include "Application/Startup/CacheLimit.h"
#include "Application/Startup/HostSettingsBlock.h"
#include "Application/Startup/OpenFilesLimit.h"
#include "Application/Startup/RunningInstanceHandover.h"
#include "Application/Startup/StartArguments.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <limits>

namespace
{

using Arguments = std::vector<std::wstring>;

TEST(StartArguments, NamedValuesAndPlainWords)
{
    struct Case
    {
        Arguments arguments;
        std::wstring spk;
        bool sfr;
        bool delay;
    };
    const Case cases[] = {
        {{}, L"", false, false},
        {{L".SPK:42/42", L".SFR"}, L"42/42", true, false},
        // A value with nothing behind the colon reads as absent, also before another one: the first wins.
        {{L".SPK:", L".SPK:7/7"}, L"", false, false},
        {{L".SPK:1/1", L".SPK:2/2"}, L"1/1", false, false},
        // Names are case-sensitive; plain words must equal the whole argument.
        {{L".spk:1/1", L" .SFR", L"delay_start_now"}, L"", false, false},
        {{L"delay_start", L"/restore"}, L"", false, true},
    };
    for (const Case& test : cases)
    {
        EXPECT_EQ(PVN::get_start_argument(L".SPK", test.arguments), test.spk);
        EXPECT_EQ(PVN::is_started_from_host(test.arguments), !test.spk.empty());
        EXPECT_EQ(PVN::has_start_word(L".SFR", test.arguments), test.sfr);
        EXPECT_EQ(PVN::has_start_word(L"delay_start", test.arguments), test.delay);
    }
}

TEST(StartArguments, HostWindowHandleIsHexadecimal)
{
    unsigned long long handle = 0;
    EXPECT_TRUE(PVN::get_host_window_handle(handle, {L".WH:1A2b"}));
    EXPECT_EQ(handle, 0x1A2Bu);
    EXPECT_FALSE(PVN::get_host_window_handle(handle, {L".WH:"}));
    EXPECT_FALSE(PVN::get_host_window_handle(handle, {L".WH:xyz"}));
    EXPECT_FALSE(PVN::get_host_window_handle(handle, {}));
}

// In a child process, so that the test process keeps its own limits.
TEST(OpenFilesLimit, SetsTheSoftAndTheHardLimitTo7000)
{
    EXPECT_EXIT(
        {
            struct rlimit before;
            ::getrlimit(RLIMIT_NOFILE, &before);
            PVN::OpenFilesLimit::raise();
            struct rlimit after;
            ::getrlimit(RLIMIT_NOFILE, &after);
            // Above its hard limit a process may not go: the limits then stay as they were.
            const bool allowed = before.rlim_max >= PVN::OpenFilesLimit::WANTED;
            const bool set =
                after.rlim_cur == PVN::OpenFilesLimit::WANTED && after.rlim_max == PVN::OpenFilesLimit::WANTED;
            const bool kept = after.rlim_cur == before.rlim_cur && after.rlim_max == before.rlim_max;
            // At once: the forked child runs no exit handlers of the threads it left behind.
            ::_exit(allowed ? (set ? 0 : 1) : (kept ? 0 : 2));
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(CacheLimit, PercentOfTheOptionInBothModes)
{
    struct Case
    {
        std::uint32_t option;
        bool host;
        std::uint64_t percent;
    };
    const Case cases[] = {
        {60, false, 55}, {60, true, 35}, {10, false, 5}, {11, false, 6},
        {0, false, 5},   {16, true, 5},  {17, true, 6},  {90, true, 55},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PVN::CacheLimit::compute_percent(test.option, test.host), test.percent)
            << test.option << (test.host ? " host" : "");
}

TEST(CacheLimit, BaseIsTheSmallestOfMemoryAQuarterOfTheAddressRangeAndTheControlGroupsLimit)
{
    const std::uint64_t page = 4096;
    const std::uint64_t gib = 1ull << 30;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t quarter = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 4;
    struct Case
    {
        std::uint64_t percent, physical, group;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {55, 16 * gib, 0, 16 * gib * 55 / 100},
        // Memory that cannot be read (or below a page) counts as 256 pages.
        {45, 0, 0, 256 * page * 45 / 100},
        // A huge memory figure is capped and a large share does not overflow.
        {100, most, 0, quarter},
        {400, most, 0, quarter * 4},
        {4000000000ull, most, 0, most},
        // A group that allows less than the machine has bounds the cache: 2 GiB on a 64 GiB machine.
        {55, 64 * gib, 2 * gib, 2 * gib * 55 / 100},
        {45, 64 * gib, 2 * gib, 2 * gib * 45 / 100},
        {55, 16 * gib, 32 * gib, 16 * gib * 55 / 100},
    };
    for (const Case& test : cases)
        EXPECT_EQ(PVN::CacheLimit::compute(test.percent, test.physical, page, test.group), test.expected)
            << test.percent << " " << test.physical << " " << test.group;
    // This process's limit keeps within its group's.
    const std::uint64_t group = Zelk::OS::get_memory_group_limit();
    if (group != 0)
    {
        EXPECT_LE(PVN::CacheLimit::initial(),
                  group / 100 * PVN::CacheLimit::INITIAL_PERCENT + PVN::CacheLimit::INITIAL_PERCENT);
        EXPECT_LE(PVN::CacheLimit::for_options(60, false), group / 100 * 55 + 55);
    }
}

std::vector<std::uint8_t> block_of(const std::vector<std::uint16_t>& words, const std::string& tail)
{
    std::vector<std::uint8_t> bytes(words.size() * 2);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::wstring read_id(std::vector<std::uint8_t> bytes, std::int64_t& position)
{
    Zelk::IO::MemoryStream stream(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    Zelk::IO::StreamCloser closer(stream);
    std::wstring id = PVN::HostSettingsBlock::read_offline_id(stream);
    position = stream.get_position();
    closer.close();
    return id;
}

TEST(HostSettingsBlock, ReadsBothFormsAndStopsAtTheFilter)
{
    std::int64_t position = 0;
    // The current form: marker, byte count, UTF-8.
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(PVN::HostSettingsBlock::write_head(L"caf\u00e9-\u4e16", block));
    block.push_back('F');
    EXPECT_EQ(read_id(block, position), L"caf\u00e9-\u4e16");
    EXPECT_EQ(position, static_cast<std::int64_t>(block.size() - 1));
    // The earlier form: a count of 4-byte characters.
    std::vector<std::uint8_t> old = block_of({2}, "");
    for (std::uint32_t character : {0x41u, 0x1F600u})
        old.insert(old.end(), reinterpret_cast<const std::uint8_t*>(&character),
                   reinterpret_cast<const std::uint8_t*>(&character) + 4);
    old.push_back('F');
    EXPECT_EQ(read_id(old, position), std::wstring(L"A") + static_cast<wchar_t>(0x1F600));
    EXPECT_EQ(position, 10);
    // A block that ends inside the id is refused, not read past its end.
    EXPECT_THROW(read_id(block_of({0xFFFF, 20}, "short"), position), Zelk::Exception);
}

TEST(HostSettingsBlock, AnIdBeyondSixteenBitsOfBytesWritesNoBlock)
{
    std::vector<std::uint8_t> block;
    // 30000 characters of three UTF-8 bytes: fewer than 65536 characters, more than 65535 bytes.
    EXPECT_FALSE(PVN::HostSettingsBlock::write_head(std::wstring(30000, L'\u4e16'), block));
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(PVN::HostSettingsBlock::write_head(std::wstring(21845, L'\u4e16'), block));
    EXPECT_EQ(block.size(), 4u + 65535u);
}

TEST(HostSettingsBlock, AnIdOfMoreThan65535CharactersFailsTheCheck)
{
    std::vector<std::uint8_t> block;
    EXPECT_THROW(PVN::HostSettingsBlock::write_head(std::wstring(65536, L'a'), block), Zelk::Helpers::CheckFailed);
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(PVN::HostSettingsBlock::write_head(std::wstring(65535, L'a'), block));
}

TEST(RunningInstanceHandover, FilesOfASecondStartAreHandedOverAbsolute)
{
    const std::wstring here = Zelk::IO::get_absolute_path(L".");
    const Arguments given = {L"a.pvxml", L"parvane://open-123", L".SPK:42/42", L"delay_start", L"/tmp/b.pvproj"};
    const Arguments expected = {Zelk::IO::combine_path(here, L"a.pvxml"), L"parvane://open-123", L".SPK:42/42",
                                L"delay_start", L"/tmp/b.pvproj"};
    EXPECT_EQ(PVN::make_paths_absolute(given), expected);
}

} // namespace
