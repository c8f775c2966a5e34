#include "Application/Browser/ViewingTime.h"

#include <algorithm>
#include <chrono>

namespace PVN
{

namespace
{

// 1970-01-01 in 100-nanosecond units since 1601-01-01.
constexpr std::int64_t UNIX_EPOCH_TICKS = 116444736000000000;

} // namespace

std::int64_t ViewingTime::now()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count() * TICKS_PER_SECOND + UNIX_EPOCH_TICKS;
}

void ViewingTime::account(const Known& known, const Add& add)
{
    const std::int64_t now = m_clock();
    if (m_viewed_since != 0 && m_viewed_filter_id != 0 && known(m_viewed_filter_id))
    {
        const std::int64_t seconds =
            std::clamp<std::int64_t>((now - m_viewed_since) / TICKS_PER_SECOND, 0, MAXIMUM_SECONDS);
        add(m_viewed_filter_id, seconds);
    }
    m_viewed_since = now;
}

} // namespace PVN
