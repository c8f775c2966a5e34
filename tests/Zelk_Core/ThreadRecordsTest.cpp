#include "Zelk_Core/ThreadRecords.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace
{

struct Counter
{
    int uses = 0;
};

// Each thread finds its own record, the same one on every use, and the records outlive the threads that made
// them; a thread that never asked has none.
TEST(ThreadRecordsTest, EachThreadHasItsOwnRecordUntilTheOwnerGoes)
{
    Zelk::Threading::ThreadRecords<Counter> records;
    EXPECT_EQ(records.find(), nullptr);
    constexpr int threads = 4;
    std::vector<Counter*> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int use = 0; use <= t; ++use)
                ++records.get().uses;
            made[t] = records.find();
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(records.find(), nullptr);
    std::multiset<int> uses;
    std::set<Counter*> visited;
    records.for_each([&](Counter& record) {
        uses.insert(record.uses);
        visited.insert(&record);
    });
    EXPECT_EQ(uses, (std::multiset<int>{1, 2, 3, 4}));
    EXPECT_EQ(visited, std::set<Counter*>(made.begin(), made.end()));
}

} // namespace
