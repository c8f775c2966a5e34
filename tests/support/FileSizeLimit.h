// A full disk in tests: a limit on the size of the files this process writes, with SIGXFSZ ignored so that a
// write over it fails with EFBIG as the program sees a full disk. Both are put back at the end of the scope.
#pragma once

#include <csignal>
#include <cstdint>

#include <sys/resource.h>

namespace ParvaneTest
{

class FileSizeLimit
{
public:
    explicit FileSizeLimit(std::uint64_t bytes) : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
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
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit is in force.
    bool applied() const { return m_applied; }

private:
    void (*m_signal)(int);
    rlimit m_previous{};
    bool m_applied = false;
};

} // namespace ParvaneTest
