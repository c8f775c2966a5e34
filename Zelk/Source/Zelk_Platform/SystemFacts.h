// Facts about the machine for reports (processor, operating system, processors) and handing a link to the
// user's web browser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Zelk::Platform
{

struct ProcessorFacts
{
    std::string vendor;       // "GenuineIntel", "AuthenticAMD", ...
    std::string brand;        // the processor's brand string, as stored (may be blank)
    std::uint32_t family = 0; // base family, model and stepping, and the extended fields
    std::uint32_t model = 0;
    std::uint32_t stepping = 0;
    std::uint32_t extended_family = 0;
    std::uint32_t extended_model = 0;
    std::uint32_t clock_mhz = 0; // the first processor's current clock, 0 when unknown
};

// Read with CPUID where the processor has it; empty facts elsewhere. (macOS gives the same values through
// sysctlbyname and its "machdep.cpu" keys, which Linux does not have.)
ProcessorFacts read_processor_facts();
// "<system> <release>" from uname, e.g. "Linux 6.1.0-13-amd64" (in place of macOS's Gestalt version selectors).
std::string operating_system_description();
// Processors configured in the system (at least 1), as sysconf tells them (in place of macOS's MPProcessors).
unsigned configured_processor_count();

// The text with the bytes that may not stand in a URL (controls, space, non-ASCII and the unsafe punctuation)
// as percent escapes; a '%' that already starts an escape stays.
std::string add_url_escapes(const std::string& utf8);
// Opens the link with the desktop's handler ("xdg-open", started directly, without a shell). False when no
// handler could be started or it reported failure within a few seconds.
bool open_in_browser(const std::string& url);
// Runs the program (the first argument, found on the PATH) with the arguments, without a shell; true when it
// ended with status 0 within the seconds. One still running then is left to end on its own.
bool run_program(const std::vector<std::string>& arguments, int seconds);

} // namespace Zelk::Platform
