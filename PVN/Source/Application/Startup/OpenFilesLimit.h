// The process's open-files limit: the soft and the hard limit both set to 7000 open files.
#pragma once

#include <cstdint>

namespace PVN
{

class OpenFilesLimit
{
public:
    static constexpr std::uint64_t WANTED = 7000;

    // Sets both limits; a refusal is written to the process log ("Unsuccesful attempt to increase open files
    // limit: %s.") and start-up goes on.
    static void raise();
};

} // namespace PVN
