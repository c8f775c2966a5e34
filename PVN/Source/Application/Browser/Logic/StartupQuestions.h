// When the window's first show asks whether to check the library for updates and whether to send the usage
// statistics. Days are day stamps: day of month + 32 x month index (0 to 11) + 512 x (year - 1900), compared
// and subtracted as plain numbers.
#pragma once

#include <cstdint>

namespace PVN::StartupQuestions
{

std::uint32_t day_stamp(int year, int month_index, int day_of_month);
// Today's stamp from the UTC date.
std::uint32_t today();

struct Statistics
{
    std::uint32_t download_count = 0;
    // 0 when nothing was downloaded yet.
    std::uint32_t first_download_day = 0;
    std::uint32_t last_check_question_day = 0;
    std::uint32_t last_usage_question_day = 0;
};

// "Ask me before checking": once per day, from the day after the first download on.
bool ask_library_check(const Statistics& statistics, std::uint32_t today);
// "Always ask me before sending": at least 5 downloads, 10 stamp units after the first, statistics due, once per day.
bool ask_usage_statistics(const Statistics& statistics, std::uint32_t today, bool statistics_due);

} // namespace PVN::StartupQuestions
