// The signal handler runs on whichever thread the signal reaches, while other threads may remember and forget
// files: it only reads the records (lock-free atomics), unlinks and re-raises, all of which are
// async-signal-safe. A path that is forgotten while the handler may be reading it is never freed.
#include "Zelk_IO/TerminationCleanup.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace Zelk::IO
{

namespace
{

// Files written at the same time: a few per thread at most.
constexpr int record_count = 256;

std::atomic<char*> records[record_count];
// Set first thing by the handler; from then on forgotten paths are kept (the handler may be unlinking them).
std::atomic<bool> terminating{false};
// Threads between creating a file and recording it. Blocking the signals holds them off that thread only: a signal
// sent to the process runs the handler on another thread, which waits until the file is recorded (or, once the
// handler has begun, never made).
std::atomic<int> creating{0};

static_assert(std::atomic<char*>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "the signal handler reads the records without a lock");

constexpr int handled_signals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

void TerminationCleanup::install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const int signal : handled_signals)
        {
            struct sigaction current
            {
            };
            if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                continue;
            struct sigaction handler
            {
            };
            handler.sa_handler = &TerminationCleanup::on_signal;
            sigemptyset(&handler.sa_mask);
            for (const int other : handled_signals)
                sigaddset(&handler.sa_mask, other);
            // The default action again once the handler ran, so that the re-raised signal ends the process.
            handler.sa_flags = SA_RESETHAND;
            ::sigaction(signal, &handler, nullptr);
        }
    });
}

int TerminationCleanup::remember(const std::string& native_path) noexcept
{
    char* copy = new (std::nothrow) char[native_path.size() + 1];
    if (copy == nullptr)
        return -1;
    std::memcpy(copy, native_path.c_str(), native_path.size() + 1);
    for (int token = 0; token < record_count; ++token)
    {
        char* empty = nullptr;
        if (records[token].compare_exchange_strong(empty, copy))
            return token;
    }
    delete[] copy;
    return -1;
}

int TerminationCleanup::create_remembered(std::string& native_template, int flags, int& token) noexcept
{
    // A signal between the creation and the record would leave the new file behind.
    sigset_t held;
    sigset_t previous;
    sigemptyset(&held);
    for (const int signal : handled_signals)
        sigaddset(&held, signal);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous);
    creating.fetch_add(1);
    int descriptor = -1;
    int saved = EINTR;
    token = -1;
    if (!terminating.load())
    {
        descriptor = ::mkostemp(native_template.data(), flags);
        saved = errno;
        token = descriptor == -1 ? -1 : remember(native_template);
    }
    creating.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return descriptor;
}

void TerminationCleanup::forget(int token) noexcept
{
    if (token < 0 || token >= record_count)
        return;
    char* path = records[token].exchange(nullptr);
    // Sequentially consistent: a handler that found the path set the flag before it looked.
    if (!terminating.load())
        delete[] path;
}

void TerminationCleanup::on_signal(int signal)
{
    terminating.store(true);
    const int saved = errno;
    // A file being made on another thread is recorded in a moment; none is begun from now on.
    while (creating.load() != 0)
    {
    }
    for (std::atomic<char*>& record : records)
        if (const char* path = record.load())
            ::unlink(path);
    errno = saved;
    // Delivered once the handler returns, with the default action that SA_RESETHAND restored.
    ::raise(signal);
}

} // namespace Zelk::IO
