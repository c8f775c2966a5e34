// How long the user looked at a library filter, for the usage statistics: each accounting adds the whole seconds
// since the previous one, at most 10 (a window left open does not count) and never less than 0 (a clock that was
// set back adds nothing).
#pragma once

#include <cstdint>
#include <functional>

namespace PVN
{

class ViewingTime
{
public:
    // The current time in 100-nanosecond units since 1601-01-01.
    using Clock = std::function<std::int64_t()>;
    // Whether the usage statistics know the filter; the whole seconds to add to its counter.
    using Known = std::function<bool(std::int32_t filter_id)>;
    using Add = std::function<void(std::int32_t filter_id, std::int64_t seconds)>;

    static constexpr std::int64_t TICKS_PER_SECOND = 10000000;
    static constexpr std::int64_t MAXIMUM_SECONDS = 10;

    // The system clock.
    static std::int64_t now();

    explicit ViewingTime(Clock clock = &ViewingTime::now) : m_clock(std::move(clock)) {}
    void set_clock(Clock clock) { m_clock = std::move(clock); }

    // Adds the time since the last accounting to the viewed filter (when there is one and the statistics know it),
    // then restarts the count.
    void account(const Known& known, const Add& add);

    void set_viewed_filter(std::int32_t filter_id) { m_viewed_filter_id = filter_id; }
    std::int32_t get_viewed_filter() const { return m_viewed_filter_id; }
    std::int64_t get_viewed_since() const { return m_viewed_since; }

private:
    Clock m_clock;
    std::int32_t m_viewed_filter_id = 0;
    std::int64_t m_viewed_since = 0;
};

} // namespace PVN
