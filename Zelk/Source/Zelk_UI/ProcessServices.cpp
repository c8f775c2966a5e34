#include "Zelk_UI/ProcessServices.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/SystemLocale.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace Zelk
{

namespace
{

std::string own_executable()
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        throw SystemCallError(L"readlink(\"/proc/self/exe\")");
    return std::string(path, static_cast<std::size_t>(length));
}

// Reads a number with a decimal point from the start of the text; the count of characters read
// (0 when none).
std::size_t read_leading_number(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc())
        return 0;
    return static_cast<std::size_t>(end - text.data());
}

} // namespace

pid_t launch_detached_process(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (int error = posix_spawn_file_actions_init(&actions); error != 0)
        throw SystemCallError(L"posix_spawn_file_actions_init", error);
    // The child keeps standard input, output and error only: the log file's lock, the plug-in's
    // pipes and every other descriptor stay with this process.
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t child = 0;
    if (error == 0)
        error = posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        throw SystemCallError(L"posix_spawn(" + Strings::from_utf8(executable) + L")", error);

    // Reaped when it ends, so that it never lingers as a zombie.
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return child;
}

void launch_application_instance(const std::wstring& first, const std::wstring& second)
{
    launch_detached_process(own_executable(), {Strings::to_utf8(first), Strings::to_utf8(second)});
}

std::u16string get_decimal_separator()
{
    return Strings::to_utf16(Platform::get_decimal_separator());
}

double parse_number(const std::u16string& text)
{
    std::string plain = Strings::to_utf8(Strings::from_utf16(text));
    const std::string separator = Strings::to_utf8(Platform::get_decimal_separator());

    // In the locale's writing: one separator in place of the point, the whole text a number.
    std::string localized = plain;
    if (separator != ".")
    {
        if (localized.find('.') != std::string::npos)
            localized.clear();
        else if (const std::size_t at = localized.find(separator); at != std::string::npos)
            localized = localized.substr(0, at) + '.' + localized.substr(at + separator.size());
    }
    double value = 0.0;
    if (!localized.empty() && read_leading_number(localized, value) == localized.size())
        return value;

    // The plain reading: the leading number with a decimal point, after any leading white space.
    const std::size_t start = plain.find_first_not_of(" \t\n\r\f\v");
    value = 0.0;
    if (start == std::string::npos || read_leading_number(plain.substr(start), value) == 0)
        return 0.0;
    return value;
}

} // namespace Zelk
