// A full disk in tests: a limit on the size of the files this process (and the programs it starts) writes, with
// SIGXFSZ ignored so that a write over it fails with EFBIG as the program sees a full disk. Both are put back at
// the end of the scope. Code that must ignore the signal itself is tested without that: a program started under
// the limit gets the signal's default action, which ends it unless it ignores the signal; code of this process
// (the file layer ignores the signal at its first write, once a process) finds the signal as it is.
#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace ParvaneTest
{

class FileSizeLimit
{
public:
    enum class Signal
    {
        ignored,
        default_action,
        unchanged,
    };

    explicit FileSizeLimit(std::uint64_t bytes, Signal signal = Signal::ignored)
    {
        if (signal != Signal::unchanged)
        {
            m_signal = std::signal(SIGXFSZ, signal == Signal::ignored ? SIG_IGN : SIG_DFL);
            m_signal_set = true;
        }
        if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
            return;
        rlimit limited = m_previous;
        limited.rlim_cur = bytes;
        m_applied = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_applied)
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        if (m_signal_set)
            std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool applied() const { return m_applied; }

private:
    void (*m_signal)(int) = nullptr;
    bool m_signal_set = false;
    rlimit m_previous{};
    bool m_applied = false;
};

} // namespace ParvaneTest
