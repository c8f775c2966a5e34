// The process's open-files limit: raised to at least 7000 open files where the hard limit allows it, never
// above the hard limit and never lowered.
#pragma once

#include <cstdint>

namespace PVN
{

class OpenFilesLimit
{
public:
    static constexpr std::uint64_t WANTED = 7000;

    // The new soft limit: min(max(soft, 7000), hard).
    static std::uint64_t compute_soft_limit(std::uint64_t soft, std::uint64_t hard);

    // Sets the soft limit; a refusal is written to the process log ("Unsuccesful attempt to increase open files
    // limit: %s.") and start-up goes on.
    static void raise();
};

} // namespace PVN
