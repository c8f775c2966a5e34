#include "Zelk_Platform/SystemFacts.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

extern char** environ;

namespace Zelk::Platform
{

ProcessorFacts read_processor_facts()
{
    ProcessorFacts facts;
#if defined(__x86_64__) || defined(__i386__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) != 0)
    {
        char vendor[13] = {};
        std::memcpy(vendor, &b, 4);
        std::memcpy(vendor + 4, &d, 4);
        std::memcpy(vendor + 8, &c, 4);
        facts.vendor = vendor;
    }
    if (__get_cpuid(1, &a, &b, &c, &d) != 0)
    {
        facts.stepping = a & 0xF;
        facts.model = (a >> 4) & 0xF;
        facts.family = (a >> 8) & 0xF;
        facts.extended_model = (a >> 16) & 0xF;
        facts.extended_family = (a >> 20) & 0xFF;
    }
    unsigned highest = 0;
    if (__get_cpuid(0x80000000u, &highest, &b, &c, &d) != 0 && highest >= 0x80000004u)
    {
        char brand[49] = {};
        for (unsigned i = 0; i < 3; ++i)
        {
            __get_cpuid(0x80000002u + i, &a, &b, &c, &d);
            std::memcpy(brand + 16 * i, &a, 4);
            std::memcpy(brand + 16 * i + 4, &b, 4);
            std::memcpy(brand + 16 * i + 8, &c, 4);
            std::memcpy(brand + 16 * i + 12, &d, 4);
        }
        facts.brand = brand;
    }
#endif
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.compare(0, 7, "cpu MHz") == 0)
        {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                const double mhz = std::strtod(line.c_str() + colon + 1, nullptr);
                if (mhz > 0.0 && mhz < 1.0e6)
                    facts.clock_mhz = static_cast<std::uint32_t>(mhz + 0.5);
            }
            break;
        }
    return facts;
}

std::string operating_system_description()
{
    utsname names{};
    if (::uname(&names) != 0)
        return "unknown";
    return std::string(names.sysname) + " " + names.release;
}

unsigned configured_processor_count()
{
    const long count = ::sysconf(_SC_NPROCESSORS_CONF);
    return count > 0 ? static_cast<unsigned>(count) : 1u;
}

namespace
{

// Waits for the child until the deadline; a child still running then answers still_running.
bool wait_for(pid_t child, std::chrono::steady_clock::time_point deadline, bool still_running)
{
    for (;;)
    {
        int status = 0;
        const pid_t result = ::waitpid(child, &status, WNOHANG);
        if (result == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (result < 0 && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() > deadline)
        {
            // Reap it later without blocking anyone.
            std::thread([child] {
                int ignored = 0;
                ::waitpid(child, &ignored, 0);
            }).detach();
            return still_running;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

bool run_program(const std::vector<std::string>& arguments, int seconds)
{
    if (arguments.empty())
        return false;
    std::vector<std::string> texts = arguments;
    std::vector<char*> vector;
    for (std::string& text : texts)
        vector.push_back(text.data());
    vector.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, vector[0], nullptr, nullptr, vector.data(), environ) != 0)
        return false;
    return wait_for(child, std::chrono::steady_clock::now() + std::chrono::seconds(seconds), false);
}

namespace
{

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

std::string add_url_escapes(const std::string& utf8)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    for (std::size_t i = 0; i < utf8.size(); ++i)
    {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool escape_starts =
            byte == '%' && i + 2 < utf8.size() && is_hex_digit(utf8[i + 1]) && is_hex_digit(utf8[i + 2]);
        const bool unsafe = byte <= 0x20 || byte >= 0x7f || byte == '"' || byte == '<' || byte == '>' || byte == '\\' ||
                            byte == '^' || byte == '`' || byte == '{' || byte == '|' || byte == '}' ||
                            (byte == '%' && !escape_starts);
        if (unsafe)
        {
            result += '%';
            result += digits[byte >> 4];
            result += digits[byte & 0x0f];
        }
        else
            result += static_cast<char>(byte);
    }
    return result;
}

bool open_in_browser(const std::string& url)
{
    char program[] = "xdg-open";
    std::string link = url;
    char* arguments[] = {program, link.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program, nullptr, nullptr, arguments, environ) != 0)
        return false;
    // xdg-open hands the link on and ends; a handler that keeps running is taken as success.
    return wait_for(child, std::chrono::steady_clock::now() + std::chrono::seconds(5), true);
}

} // namespace Zelk::Platform
