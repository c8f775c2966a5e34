// Temporary files that a termination signal must not leave behind. A program that installs the cleanup has each
// file remembered at that moment removed when SIGTERM, SIGINT or SIGHUP ends it; the process then ends by the
// signal as it would without the cleanup, so its parent sees the same status.
#pragma once

#include <string>

namespace Zelk::IO
{

class TerminationCleanup
{
public:
    // Handles the three signals where they have their default action (one that the program was started with
    // ignored stays ignored). Once per process; later calls do nothing.
    static void install();

    // Remembers a file (its native path) until forget; the token for forget, or -1 when no record is left (the
    // file is then left as a kill would leave it). Never throws.
    static int remember(const std::string& native_path) noexcept;
    // mkostemp(3) of the template with the flags, the file remembered before a termination can end the process
    // (the three signals are held back between the two): the descriptor, or -1 with errno; token as remember
    // gives it.
    static int create_remembered(std::string& native_template, int flags, int& token) noexcept;
    // The file was renamed or removed: a termination leaves its path alone. Never throws.
    static void forget(int token) noexcept;

private:
    static void on_signal(int signal);
};

} // namespace Zelk::IO
