// Fixture of the wall-clock check: each kind of bound it finds, and what it leaves.
#include <chrono>

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST(Fixture, DirectDifference)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Fixture, NamedTimeInMilliseconds)
{
    const auto start = Clock::now();
    work();
    const double took_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_GT(1000, took_ms);
}

TEST(Fixture, ThroughAHelper)
{
    const auto start = Clock::now();
    work();
    ASSERT_TRUE(seconds_since(start) < 2.0);
}

TEST(Fixture, Listed)
{
    const double start = Zelk::OS::get_time();
    work();
    EXPECT_LE(Zelk::OS::get_time() - start, 0.25);
}

TEST(Fixture, LeftAlone)
{
    const auto start = Clock::now();
    work();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));  // a guard against a hang
    EXPECT_GE(seconds_since(start), 0.1);                      // a lower bound
    EXPECT_LT(processor_seconds(), 0.5);                       // not the wall clock
    EXPECT_LT(Clock::now() - start, limit);                    // a named bound, left to review
}
