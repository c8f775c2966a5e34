/*
 * Checks how a cache storage counts, locks and evicts items, and how its size limit is computed.
 * The fixture joins a storage of limit 100 to a cache that logs evictions: adding an item or
 * lowering the limit makes the storage call try_evict_item, and the test then reads the log. Items
 * enter with one lock, so a test has to unlock an item before it can be evicted. The limit tests
 * use no fixture; they check the arithmetic on given figures, then on the running process and on a
 * forked child with less address space.
 */
#include "PVNLib/Imaging/Cache.h"
#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::wstring temp_folder()
{
    return std::filesystem::temp_directory_path().wstring();
}

// A cache that records evictions and can refuse them.
class RecordingCache : public PVNLib::Cache
{
public:
    explicit RecordingCache(PVNLib::CacheStorage* storage) : PVNLib::Cache(storage) {}
    // Runs while this class's overrides are still in force; once this body ends, virtual calls
    // resolve to the base class.
    ~RecordingCache() override { prepare_destruction(); }

    void release_current_item() override {}
    // Returning false keeps the item and leaves no entry in the log; returning true lets it go.
    // The log therefore holds the evictions in the order they were granted.
    bool try_evict_item(const void* item) override
    {
        if (refused.count(item) != 0)
            return false;
        evicted.push_back(item);
        return true;
    }

    std::set<const void*> refused;
    std::vector<const void*> evicted;
};

struct Fixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the cache, which was given a pointer to the
    // storage, goes before it.
    PVNLib::CacheStorage storage{100, temp_folder()};
    RecordingCache cache{&storage};
    // The addresses serve as three distinct item keys; the values are not read.
    int a = 0, b = 0, c = 0;

    ~Fixture() override
    {
        for (const void* item :
             {static_cast<const void*>(&a), static_cast<const void*>(&b), static_cast<const void*>(&c)})
            if (storage.has_item(item))
            {
                // drop_item refuses an item that still has a lock, so the locks are drained first,
                // however many the test left.
                while (storage.get_lock_count(item) > 0)
                    storage.unlock_item(item);
                storage.drop_item(item);
            }
        // The storage comes last and must be empty by now: its release throws while it holds
        // items, and an exception leaving a destructor ends the whole test program.
        cache.release();
        storage.release();
    }

    // Returns the message of the expected exception. Another exception type passes through and
    // fails the test, and a call that throws nothing gives a marker text in which the searched
    // fragment is not found.
    template <class E>
    static std::wstring message_of(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const E& error)
        {
            return error.get_message();
        }
        return L"<no exception>";
    }
};

using CacheStorageTest = Fixture;

TEST_F(CacheStorageTest, SizesAreBoundedByTheLimit)
{
    storage.add_item(&a, &cache, 100); // equal to the limit
    EXPECT_EQ(storage.get_used_size(), 100u);
    EXPECT_NE(message_of<Zelk::ArgumentError>([&] {
                  storage.add_item(&b, &cache, 101);
              }).find(L"of invalid size 101 (expected 1-100)"),
              std::wstring::npos);
    EXPECT_THROW(storage.add_item(&b, &cache, 0), Zelk::ArgumentError);
    // The size 10 is within range, so what is refused here is the repeated key, with a different
    // exception type.
    EXPECT_THROW(storage.add_item(&a, &cache, 10), Zelk::StateError);
    EXPECT_THROW(storage.set_limit(0), Zelk::ArgumentError);
    EXPECT_THROW(storage.lock_item(&c), Zelk::StateError);
    // None of the refused calls left an entry behind: the item of size 100 is still alone.
    EXPECT_EQ(storage.get_item_count(), 1u);
}

TEST_F(CacheStorageTest, EvictsLeastRecentlyUsedUnlockedItems)
{
    storage.add_item(&a, &cache, 40);
    storage.add_item(&b, &cache, 40);
    storage.unlock_item(&a);
    storage.unlock_item(&b);
    // 40 + 40 + 40 = 120 passes the limit of 100. Evicting the oldest unlocked item brings the use
    // back to 80, so the second one stays.
    storage.add_item(&c, &cache, 40);
    ASSERT_EQ(cache.evicted, std::vector<const void*>{&a});
    EXPECT_EQ(storage.get_used_size(), 80u);
    EXPECT_FALSE(storage.has_item(&a));
}

TEST_F(CacheStorageTest, LockedOrRefusedItemsAreSkipped)
{
    storage.add_item(&a, &cache, 40); // stays locked
    storage.add_item(&b, &cache, 40);
    storage.unlock_item(&b);
    // Again 120 against 100, but the oldest item is locked, so the next one in age goes instead.
    storage.add_item(&c, &cache, 40);
    EXPECT_EQ(cache.evicted, std::vector<const void*>{&b});

    // Refused and locked: the storage stays above its limit.
    cache.refused.insert(&c);
    storage.unlock_item(&c);
    // The key was evicted above, so it can be added again. One other item is locked and the other
    // refused, so nothing can make room.
    storage.add_item(&b, &cache, 40);
    EXPECT_EQ(storage.get_used_size(), 120u);
}

TEST_F(CacheStorageTest, LockingMakesAnItemMostRecentlyUsed)
{
    storage.add_item(&a, &cache, 40);
    storage.unlock_item(&a);
    storage.add_item(&b, &cache, 40);
    storage.unlock_item(&b);
    // Without this lock and unlock the item added first would be the oldest and would go. Taking
    // the lock renews its place, and giving it back does not undo that.
    storage.lock_item(&a);
    storage.unlock_item(&a);
    EXPECT_THROW(storage.set_item_size(&a, 40),
                 Zelk::ArgumentError); // unlocked: refused before the equal-size shortcut
    storage.add_item(&c, &cache, 40);
    EXPECT_EQ(cache.evicted, std::vector<const void*>{&b});
}

TEST_F(CacheStorageTest, LockCountRules)
{
    storage.add_item(&a, &cache, 10);
    storage.unlock_item(&a);
    EXPECT_NE(message_of<Zelk::StateError>([&] { storage.unlock_item(&a); }).find(L"Lock count underflow"),
              std::wstring::npos);
    // The refused unlock leaves the count at 0 and does not take it to -1.
    EXPECT_EQ(storage.get_lock_count(&a), 0);
    EXPECT_THROW(storage.set_item_size(&a, 20), Zelk::ArgumentError);
    storage.lock_item(&a);
    storage.lock_item(&a);
    EXPECT_NE(message_of<Zelk::ArgumentError>([&] { storage.remove_item(&a); }).find(L"lock count 2"),
              std::wstring::npos);
    storage.unlock_item(&a);
    // One lock is left: drop_item wants none, while remove_item below accepts an item with exactly
    // one.
    EXPECT_THROW(storage.drop_item(&a), Zelk::ArgumentError);
    EXPECT_TRUE(storage.has_item(&a));
    // The new size replaces the old one in the total: 30, not 10 + 30.
    storage.set_item_size(&a, 30);
    EXPECT_EQ(storage.get_used_size(), 30u);
    storage.remove_item(&a);
    EXPECT_EQ(storage.get_used_size(), 0u);
}

TEST_F(CacheStorageTest, LoweringTheLimitEvictsAtOnce)
{
    storage.add_item(&a, &cache, 40);
    storage.add_item(&b, &cache, 40);
    storage.unlock_item(&a);
    storage.unlock_item(&b);
    // 80 is above 50, and one eviction leaves 40, which fits, so the second item survives until
    // the limit drops to 1.
    storage.set_limit(50);
    EXPECT_EQ(cache.evicted, std::vector<const void*>{&a});
    storage.set_limit(1);
    EXPECT_EQ(storage.get_used_size(), 0u);
}

// A locked item counts in both figures. The failed release must leave the storage usable, as the
// fixture's destructor still empties it and releases it again.
TEST_F(CacheStorageTest, ReleaseWithItemsFailsWithBothCounts)
{
    storage.add_item(&a, &cache, 10);
    EXPECT_NE(message_of<Zelk::StateError>([&] { storage.release(); }).find(L"(items 1, LRU 1)"), std::wstring::npos);
}

TEST_F(CacheStorageTest, RefusedTemporaryFolderKeepsThePrevious)
{
    // A folder of this test's own: other test programs probe the shared temporary folder meanwhile.
    const std::filesystem::path own =
        std::filesystem::temp_directory_path() / ("parvane-cache-probe-" + std::to_string(::getpid()));
    std::filesystem::create_directories(own);
    storage.set_temporary_path(own.wstring());
    // Read back from the storage, so the comparison does not depend on how it spells the path.
    const std::wstring previous = storage.get_temporary_path();
    EXPECT_THROW(storage.set_temporary_path(L"/nonexistent-folder/for/cache"), Zelk::Exception);
    EXPECT_THROW(storage.set_temporary_path(L""), Zelk::ArgumentError);
    EXPECT_EQ(storage.get_temporary_path(), previous);
    // The probe leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(own));
    std::filesystem::remove_all(own);
}

} // namespace

namespace
{

// The limit is the share of the smaller of the physical memory and a quarter of the address space, bounded by
// the control group's limit where there is one (0: none).
TEST(CacheStorageLimitTest, TakesTheShareOfTheMemoryBoundedByTheControlGroup)
{
    using PVNLib::CacheStorage;
    const std::uint64_t gib = std::uint64_t(1) << 30;
    const std::uint64_t unlimited = 0x7FFFFFFFFFFFFFFFull;
    struct Case
    {
        std::uint64_t physical, address_space, group;
        std::uint64_t expected;
    };
    // A group limit above the physical memory changes nothing (30 against 24 GiB). A limit of 1
    // byte gives 1 * 55 / 100 = 0, raised to 1. In the last case a quarter of the space times 55
    // is about 1.27e20, beyond 64 bits, so the share cannot be computed by a plain product.
    const Case cases[] = {
        {16 * gib, unlimited, 0, 16 * gib * 55 / 100},
        {24 * gib, unlimited, 4 * gib, 4 * gib * 55 / 100},
        {24 * gib, 3 * gib, 4 * gib, 3 * gib / 4 * 55 / 100},
        {24 * gib, unlimited, 30 * gib, 24 * gib * 55 / 100},
        // Tiny facts still give a limit a storage takes; the largest sizes do not overflow.
        {24 * gib, unlimited, 1, 1},
        {unlimited, unlimited, 0, 1268213655067531673ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CacheStorage::compute_limit(c.physical, c.address_space, c.group, 55), c.expected)
            << c.physical << " " << c.address_space << " " << c.group;
    EXPECT_GE(CacheStorage::compute_process_limit(55), 1u);
    // The other bounds can just lower the result, so the share of the physical memory is a ceiling
    // on any machine.
    EXPECT_LE(CacheStorage::compute_process_limit(55), Zelk::OS::get_physical_memory_size() * 55 / 100);
}

// The process's limit is read when asked: lowering the address space (as `ulimit -v` does) lowers it to the
// share of a quarter of that space. Measured in a child process, whose lowered limit ends with it.
TEST(CacheStorageLimitTest, FollowsALoweredAddressSpaceLimit)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
    using PVNLib::CacheStorage;
    const std::uint64_t lowered = std::uint64_t(3) << 30;
    // 3 GiB / 4 = 805306368, and 55 percent of that is 442918502 bytes.
    const std::uint64_t bound = lowered / 4 * 55 / 100;
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0)
    {
        ::close(pipe_ends[0]);
        const rlimit limit{lowered, lowered};
        // Stays 0 if the limit cannot be set, which the parent's check for at least 1 then
        // reports.
        std::uint64_t value = 0;
        if (::setrlimit(RLIMIT_AS, &limit) == 0)
            value = CacheStorage::compute_process_limit(55);
        // The child leaves through _exit, so it does not run the exit handlers or flush the output
        // buffers it inherited from the test program.
        const bool written = ::write(pipe_ends[1], &value, sizeof(value)) == sizeof(value);
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe_ends[1]);
    std::uint64_t child_limit = 0;
    // The parent has closed its own write end, so a child that dies without writing gives end of
    // file here and not an endless wait.
    const bool read_whole = ::read(pipe_ends[0], &child_limit, sizeof(child_limit)) == sizeof(child_limit);
    ::close(pipe_ends[0]);
    int status = 0;
    // The child is reaped before the outcome is asserted, so a failed read leaves no zombie
    // behind.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(read_whole && WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GE(child_limit, 1u);
    EXPECT_LE(child_limit, bound);
    // Where the machine has more room than the lowered space, the unlowered process gets more.
    const std::uint64_t own = CacheStorage::compute_process_limit(55);
    // On a small machine or under a tight group limit another bound may decide the result, and
    // then equality cannot be expected.
    if (own > bound)
    {
        EXPECT_EQ(child_limit, bound);
    }
}

} // namespace
