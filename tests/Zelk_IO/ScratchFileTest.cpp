#include "IOTestSupport.h"

#include "Zelk_IO/ScratchBufferPool.h"
#include "Zelk_IO/ScratchFile.h"
#include "Zelk_IO/Stream.h"

#include "support/FileSizeLimit.h"
#include "support/ThreadWaits.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <thread>
#include <vector>

using namespace Zelk::IO;
using IOTest::message_of;
using IOTest::TempFolder;

namespace
{

constexpr int block_size = 4096;

// The entry of the process's descriptor table that holds the unlinked file behind the scratch file ("" if none).
std::string descriptor_entry_of(const std::wstring& path)
{
    const std::string target = IOTest::narrow(path) + " (deleted)";
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
    {
        std::error_code error;
        const auto link = std::filesystem::read_symlink(entry.path(), error);
        if (!error && link.string() == target)
            return entry.path().string();
    }
    return {};
}

// Size of the unlinked file behind the scratch file.
long long file_size_of(const std::wstring& path)
{
    const std::string entry = descriptor_entry_of(path);
    struct stat status;
    if (entry.empty() || ::stat(entry.c_str(), &status) != 0)
        return -1;
    return status.st_size;
}

void fill(std::uint8_t* buffer, std::uint8_t value)
{
    std::memset(buffer, value, block_size);
}

void delete_all(ScratchFile& file, std::initializer_list<std::uint32_t> ids)
{
    for (const std::uint32_t id : ids)
        file.delete_block(id);
}

} // namespace

TEST(ScratchFile, CreatedUnlinkedAndExclusive)
{
    TempFolder folder;
    const std::wstring path = folder.path(L"cache.tmp");
    auto file = std::make_unique<ScratchFile>(path, block_size);
    EXPECT_FALSE(std::filesystem::exists(folder.native("cache.tmp")));
    EXPECT_EQ(file->get_path(), path);
    EXPECT_EQ(file->get_block_size(), block_size);
    IOTest::release(file);

    IOTest::write_text(folder.native("taken"), "x");
    EXPECT_EQ(message_of<Zelk::SystemCallError>([&] {
                  ScratchFile taken(folder.path(L"taken"), block_size);
              }).rfind(L"::open(scratch file '" + folder.path(L"taken") + L"') failed", 0),
              0u);
    // A negative size is refused alike: its buffers would be sized from it as a huge unsigned count.
    for (const int size : {0, -4096})
        EXPECT_EQ(message_of<Zelk::ArgumentError>([&] { ScratchFile refused(path, size); }),
                  L"Zero block size for scratch file '" + path + L"'.");
    // A link at the path is not followed.
    std::filesystem::create_symlink(folder.native("elsewhere"), folder.native("link"));
    EXPECT_THROW(ScratchFile linked(folder.path(L"link"), block_size), Zelk::SystemCallError);
    EXPECT_FALSE(std::filesystem::exists(folder.native("elsewhere")));
}

TEST(ScratchFile, SlotsAreReusedAndTrailingSlotsCutOff)
{
    TempFolder folder;
    const std::wstring path = folder.path(L"s");
    auto file = std::make_unique<ScratchFile>(path, block_size);
    const std::uint32_t a = file->create_block();
    const std::uint32_t b = file->create_block();
    const std::uint32_t c = file->create_block();

    fill(file->load_block(a), 'a');
    file->unload_block(a, true); // slot 0
    fill(file->load_block(b), 'b');
    file->unload_block(b, true); // slot 1
    EXPECT_EQ(file_size_of(path), 2 * block_size);

    file->discard_block(a); // slot 0 becomes free, the file keeps its length
    EXPECT_EQ(file_size_of(path), 2 * block_size);
    fill(file->load_block(c), 'c');
    file->unload_block(c, true); // reuses slot 0
    EXPECT_EQ(file_size_of(path), 2 * block_size);
    EXPECT_EQ(file->load_block(c)[block_size - 1], 'c');
    EXPECT_EQ(file->load_block(b)[0], 'b');
    file->unload_block(b, false);
    file->unload_block(c, false);

    // Blocks in slots 0 (c), 1 (b), 2 (a): freeing 1 then 2 leaves a one-slot file.
    fill(file->load_block(a), 'A');
    file->unload_block(a, true);
    EXPECT_EQ(file_size_of(path), 3 * block_size);
    file->discard_block(b);
    EXPECT_EQ(file_size_of(path), 3 * block_size);
    file->discard_block(a);
    EXPECT_EQ(file_size_of(path), block_size);

    delete_all(*file, {a, b, c});
    EXPECT_EQ(file_size_of(path), 0);
    IOTest::release(file);
}

TEST(ScratchFile, BlockIdsAndDataStates)
{
    TempFolder folder;
    auto file = std::make_unique<ScratchFile>(folder.path(L"s"), block_size);
    EXPECT_EQ(file->create_block(), 0u);
    EXPECT_EQ(file->create_block(), 1u);
    EXPECT_EQ(file->create_block(), 2u);
    file->delete_block(2);
    EXPECT_EQ(file->create_block(), 2u);
    file->delete_block(1);
    EXPECT_EQ(file->create_block(), 3u);

    EXPECT_FALSE(file->has_block_data(0));
    file->load_block(0);
    EXPECT_TRUE(file->has_block_data(0));
    file->unload_block(0, false);
    EXPECT_FALSE(file->has_block_data(0));
    fill(file->load_block(0), 1);
    file->unload_block(0, true);
    EXPECT_TRUE(file->has_block_data(0));
    fill(file->load_block(0), 2);
    file->unload_block(0, false); // back to the stored bytes
    EXPECT_EQ(file->load_block(0)[7], 1);
    file->unload_block(0, false);
    file->unload_block(0, false); // not loaded: nothing happens

    EXPECT_EQ(message_of<ScratchBlockNotFound>([&] { file->load_block(99); }),
              L"Scratch block 99 not found in scratch file '" + folder.path(L"s") + L"'.");
    EXPECT_THROW(file->has_block_data(1), ScratchBlockNotFound);
    EXPECT_THROW(file->unload_block(1, true), ScratchBlockNotFound);
    EXPECT_THROW(file->discard_block(1), ScratchBlockNotFound);
    EXPECT_THROW(file->delete_block(1), ScratchBlockNotFound);

    delete_all(*file, {0, 2, 3});
    IOTest::release(file);
}

TEST(ScratchFile, ReleaseWithBlocksLeftReportsAndCloses)
{
    TempFolder folder;
    const std::wstring path = folder.path(L"s");
    auto file = std::make_unique<ScratchFile>(path, block_size);
    file->create_block();
    file->load_block(0); // still loaded: freed by the destruction
    EXPECT_EQ(message_of<Zelk::StateError>([&] { file->release(); }),
              L"Blocks still present in scratch file '" + path + L"' (count 1).");
    EXPECT_EQ(file_size_of(path), -1); // closed
    file.reset();
}

TEST(ScratchFile, ParallelTransfersOfDifferentBlocks)
{
    TempFolder folder;
    auto file = std::make_unique<ScratchFile>(folder.path(L"s"), block_size);
    constexpr int threads = 6;
    constexpr int rounds = 40;
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < threads * 2; ++i)
        ids.push_back(file->create_block());

    std::vector<std::thread> workers;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < threads; ++t)
    {
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round)
            {
                for (int k = 0; k < 2; ++k)
                {
                    const std::uint32_t id = ids[t * 2 + k];
                    const auto value = static_cast<std::uint8_t>(t * 16 + k + round);
                    fill(file->load_block(id), value);
                    file->unload_block(id, true);
                    const std::uint8_t* back = file->load_block(id);
                    if (back[0] != value || back[block_size - 1] != value)
                        ++mismatches;
                    if (round % 3 == 0)
                        file->discard_block(id);
                    else
                        file->unload_block(id, false);
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
    for (const std::uint32_t id : ids)
        file->delete_block(id);
    IOTest::release(file);
}

TEST(ScratchFile, LargeBlocksKeepTheirBytesThroughStoreAndReload)
{
    // From 128 KiB up a block's buffer is mapped pages of its own; the contract stays the same.
    constexpr int large = 3 << 20;
    TempFolder folder;
    auto file = std::make_unique<ScratchFile>(folder.path(L"large"), large);
    const std::uint32_t a = file->create_block();
    const std::uint32_t b = file->create_block();
    std::uint8_t* buffer = file->load_block(a);
    for (int i = 0; i < large; ++i)
        buffer[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    file->unload_block(a, true);
    std::memset(file->load_block(b), 0x5A, large);
    const std::uint8_t* back = file->load_block(a);
    bool same = true;
    for (int i = 0; i < large && same; ++i)
        same = back[i] == static_cast<std::uint8_t>(i * 7 + i / 4096);
    EXPECT_TRUE(same);
    file->unload_block(a, false);
    file->discard_block(a);
    EXPECT_FALSE(file->has_block_data(a));
    // Block b is still loaded: deleting it frees its buffer.
    delete_all(*file, {a, b});
    IOTest::release(file);
}

TEST(ScratchFile, BuffersKeepTheirDataOffsetAligned)
{
    // A block that starts with a 20-byte header keeps the data after it aligned, in small and in mapped
    // buffers, loaded fresh or read back from the file; its bytes stay as written.
    constexpr std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    TempFolder folder;
    for (const int size : {40, 3 << 20})
    {
        SCOPED_TRACE(size);
        auto file = std::make_unique<ScratchFile>(folder.path(L"aligned" + std::to_wstring(size)), size, 20);
        const std::uint32_t block = file->create_block();
        std::uint8_t* buffer = file->load_block(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer + 20) % alignment, 0u);
        for (int i = 0; i < size; ++i)
            buffer[i] = static_cast<std::uint8_t>(i * 13);
        file->unload_block(block, true);
        const std::uint8_t* back = file->load_block(block);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(back + 20) % alignment, 0u);
        bool same = true;
        for (int i = 0; i < size && same; ++i)
            same = back[i] == static_cast<std::uint8_t>(i * 13);
        EXPECT_TRUE(same);
        delete_all(*file, {block});
        IOTest::release(file);
    }
    EXPECT_THROW(ScratchFile(folder.path(L"outside"), 40, 40), Zelk::ArgumentError);
}

using ParvaneTest::thread_written_bytes;

// The open flags of the descriptor behind the scratch file, or -1.
long long open_flags_of(const std::wstring& path)
{
    std::string entry = descriptor_entry_of(path);
    const auto fd = entry.find("/fd/");
    if (fd == std::string::npos)
        return -1;
    entry.replace(fd, 4, "/fdinfo/");
    std::ifstream info(entry);
    std::string key;
    while (info >> key)
        if (key == "flags:")
        {
            std::string octal;
            info >> octal;
            return std::stoll(octal, nullptr, 8);
        }
    return -1;
}

TEST(ScratchFile, AStoredBlockIsOnDiskWhenItsUnloadReturns)
{
    // Synchronous writes by the unloading thread itself, small and large blocks alike.
    TempFolder folder;
    for (const int size : {block_size, 1 << 20})
    {
        SCOPED_TRACE(size);
        const std::wstring path = folder.path(L"sync " + std::to_wstring(size));
        auto file = std::make_unique<ScratchFile>(path, size);
        const long long flags = open_flags_of(path);
        ASSERT_GE(flags, 0);
        EXPECT_EQ(flags & O_SYNC, O_SYNC);
        EXPECT_EQ(flags & O_DIRECT, 0);
        const std::uint32_t id = file->create_block();
        std::memset(file->load_block(id), 0x3C, static_cast<std::size_t>(size));
        const long long written = thread_written_bytes();
        ASSERT_GE(written, 0);
        file->unload_block(id, true);
        EXPECT_EQ(thread_written_bytes() - written, size);
        EXPECT_EQ(file_size_of(path), size);
        EXPECT_EQ(file->load_block(id)[size - 1], 0x3C);
        file->delete_block(id);
        IOTest::release(file);
    }
}

TEST(ScratchFile, AFailedStoreKeepsTheBufferLoadedAndTheSlotAssigned)
{
    // The file may hold one block: storing a second goes past the process's file-size limit, which fails the
    // write instead of ending the process.
    TempFolder folder;
    const std::wstring path = folder.path(L"full");
    auto file = std::make_unique<ScratchFile>(path, block_size);
    const std::uint32_t a = file->create_block();
    const std::uint32_t b = file->create_block();
    fill(file->load_block(a), 'a');
    std::uint8_t* buffer = file->load_block(b);
    fill(buffer, 'b');
    {
        const ParvaneTest::FileSizeLimit limit(block_size, ParvaneTest::FileSizeLimit::Signal::unchanged);
        if (!limit.applied())
            GTEST_SKIP() << "no file-size limit";
        file->unload_block(a, true); // slot 0
        EXPECT_EQ(message_of<Zelk::SystemCallError>([&] {
                      file->unload_block(b, true);
                  }).rfind(L"::pwrite(size 4096, scratch file '" + path + L"') failed", 0),
                  0u);
    }
    EXPECT_EQ(file->load_block(b), buffer);
    EXPECT_EQ(buffer[block_size - 1], 'b');
    file->unload_block(b, true); // its slot 1 again
    EXPECT_EQ(file_size_of(path), 2 * block_size);
    EXPECT_EQ(file->load_block(b)[0], 'b');
    EXPECT_EQ(file->load_block(a)[0], 'a');
    delete_all(*file, {a, b});
    IOTest::release(file);
}

TEST(ScratchFile, ReusedBuffersHoldOnlyTheirOwnBlock)
{
    // Mapped block buffers go back to the pool and out again to the next block: a reloaded block reads its own
    // bytes, and one never stored (or discarded) reads as zeros, never the previous block's leftovers.
    constexpr int large = 256 << 10;
    TempFolder folder;
    auto file = std::make_unique<ScratchFile>(folder.path(L"reuse"), large);
    const std::uint32_t a = file->create_block();
    const std::uint32_t b = file->create_block();
    auto all_are = [&](const std::uint8_t* buffer, std::uint8_t value) {
        return std::all_of(buffer, buffer + large, [&](std::uint8_t byte) { return byte == value; });
    };

    std::uint8_t* first = file->load_block(a);
    std::memset(first, 0xA1, large);
    file->unload_block(a, true);
    std::uint8_t* second = file->load_block(b);
    EXPECT_EQ(second, first); // the same pages, handed on
    EXPECT_TRUE(all_are(second, 0));
    std::memset(second, 0xB2, large);
    file->unload_block(b, true);
    std::uint8_t* back = file->load_block(a);
    EXPECT_EQ(back, first);
    EXPECT_TRUE(all_are(back, 0xA1));
    file->discard_block(a);
    EXPECT_TRUE(all_are(file->load_block(a), 0));
    file->unload_block(a, false);
    EXPECT_TRUE(all_are(file->load_block(b), 0xB2));
    delete_all(*file, {a, b});
    IOTest::release(file);
}

TEST(ScratchFile, BufferPoolStaysWithinTheRecentPeak)
{
    constexpr std::size_t size = 128 << 10;
    constexpr unsigned window = 16;
    ScratchBufferPool pool(size, 10 * size, window); // one buffer kept in any case, ten at most
    std::vector<std::uint8_t*> held;
    auto hold = [&](std::size_t count) {
        while (held.size() < count)
            held.push_back(pool.take(size, false));
        while (held.size() > count)
        {
            pool.give(held.back(), size);
            held.pop_back();
        }
        EXPECT_EQ(pool.get_used_bytes(), held.size() * size);
        EXPECT_LE(pool.get_used_bytes() + pool.get_free_bytes(), pool.get_bound());
    };

    // Strips of cells filled and dropped in turn: buffers come back up to the cap, none above the peak.
    std::size_t most_free = 0;
    for (int round = 0; round < 50; ++round)
    {
        hold(8);
        hold(round % 2 == 0 ? 0 : 3);
        most_free = std::max(most_free, pool.get_free_bytes());
    }
    EXPECT_EQ(most_free, 8 * size);
    EXPECT_LE(pool.get_bound(), 8 * size);
    for (int round = 0; round < 10; ++round)
    {
        hold(12);
        hold(0);
        most_free = std::max(most_free, pool.get_free_bytes());
    }
    EXPECT_EQ(most_free, 10 * size);

    // Two windows of lighter use later the bound follows them down, and so do the free buffers.
    for (unsigned take = 0; take < 2 * window; ++take)
    {
        hold(2);
        hold(0);
    }
    EXPECT_LE(pool.get_bound(), 3 * size);
    EXPECT_LE(pool.get_free_bytes(), 3 * size);

    hold(8);
    hold(0);
    pool.settle(); // the work ended: only the floor stays
    EXPECT_LE(pool.get_free_bytes(), size);
    // Fresh or reused, a zeroed buffer is all zeros.
    std::uint8_t* buffer = pool.take(size, false);
    std::memset(buffer, 0x7E, size);
    pool.give(buffer, size);
    buffer = pool.take(size, true);
    EXPECT_TRUE(std::all_of(buffer, buffer + size, [](std::uint8_t byte) { return byte == 0; }));
    pool.give(buffer, size);
}

TEST(ScratchFile, BufferPoolKeepsTheResultCellsOfSixteenThreadsForTheNextOnes)
{
    // A result cell's block (512 x 512 pixels of four floats, and its header) for each of 16 rendering threads,
    // given back together and taken again: the process's pool hands on the same pages, still holding what the
    // cells left in them (fresh pages would be zeros, whatever address the system maps them at).
    constexpr std::size_t size = (std::size_t(4) << 20) + 4096;
    ScratchBufferPool pool;
    std::vector<std::uint8_t*> cells;
    for (int k = 0; k < 16; ++k)
    {
        cells.push_back(pool.take(size, false));
        cells.back()[0] = 0x5A;
        cells.back()[size - 1] = 0xA5;
    }
    for (std::uint8_t* cell : cells)
        pool.give(cell, size);
    std::vector<std::uint8_t*> again;
    for (int k = 0; k < 16; ++k)
    {
        again.push_back(pool.take(size, false));
        EXPECT_EQ(again.back()[0], 0x5A) << "cell " << k;
        EXPECT_EQ(again.back()[size - 1], 0xA5) << "cell " << k;
    }
    for (std::uint8_t* cell : again)
        pool.give(cell, size);
    pool.settle();
    EXPECT_LE(pool.get_free_bytes(), ScratchBufferPool::default_floor);
}
