#include "Application/Browser/Logic/StartupQuestions.h"

#include <ctime>

namespace PVN::StartupQuestions
{

std::uint32_t day_stamp(int year, int month_index, int day_of_month)
{
    return static_cast<std::uint32_t>(day_of_month + 32 * month_index + 512 * (year - 1900));
}

std::uint32_t today()
{
    const std::time_t now = std::time(nullptr);
    std::tm date{};
    gmtime_r(&now, &date);
    return day_stamp(date.tm_year + 1900, date.tm_mon, date.tm_mday);
}

namespace
{

// Days since the first download; stamps earlier than it (a clock set back) count as none.
std::uint32_t days_since_first(const Statistics& statistics, std::uint32_t today)
{
    return today > statistics.first_download_day ? today - statistics.first_download_day : 0;
}

} // namespace

bool ask_library_check(const Statistics& statistics, std::uint32_t today)
{
    return statistics.first_download_day != 0 && days_since_first(statistics, today) >= 1 &&
           statistics.download_count != 0 && statistics.last_check_question_day != today;
}

bool ask_usage_statistics(const Statistics& statistics, std::uint32_t today, bool statistics_due)
{
    return statistics.first_download_day != 0 && days_since_first(statistics, today) >= 10 &&
           statistics.download_count >= 5 && statistics_due && statistics.last_usage_question_day != today;
}

} // namespace PVN::StartupQuestions
