// What the editor does with one progress report of a long file operation (copying, saving or loading an
// image on a worker): the last step completes the operation; otherwise the bar moves, and at the first report
// after two seconds the progress window is asked for once, unless the current part is three quarters done.
#pragma once

#include <cstdint>

namespace PVN
{

class FileOperationProgress
{
public:
    static constexpr double SHOW_DELAY = 2.0;
    static constexpr std::int32_t MULTI_PART_RANGE = 600;

    struct Outcome
    {
        bool complete = false;
        // The bar: done of total (total 0 when the report moved nothing).
        std::int32_t done = 0;
        std::int32_t total = 0;
        bool show_form = false;
    };

    // A new operation started at the time (seconds).
    void start(double now)
    {
        m_start = now;
        m_show_pending = true;
    }
    // A report of the step just finished (from 0) of the count; parts 0 for single-part work. Counts of 0 or
    // below report nothing.
    Outcome report(std::int32_t step, std::int32_t count, std::uint64_t part, std::uint64_t parts, double now);
    bool is_show_pending() const { return m_show_pending; }

private:
    double m_start = 0.0;
    bool m_show_pending = false;
};

} // namespace PVN
