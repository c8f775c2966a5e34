// Checks of what file modes deny, run as an ordinary user: directly when the tests run as one, otherwise (root
// ignores file modes) in a child process as the user "nobody", the files handed to that user first.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace ParvaneTest
{

constexpr uid_t NOBODY = 65534;

// Makes the ordinary user the owner of `top` and everything below it, links as themselves (as root only).
inline void hand_to_ordinary_user(const std::filesystem::path& top)
{
    if (::geteuid() != 0)
        return;
    ::lchown(top.c_str(), NOBODY, NOBODY);
    std::error_code error;
    if (std::filesystem::is_directory(std::filesystem::symlink_status(top)))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top, error))
            ::lchown(entry.path().c_str(), NOBODY, NOBODY);
}

// What `check` returned, run as the ordinary user; a child that cannot become that user, or ends another way,
// gives a text that says so. The check runs without the test framework: it reports only through its text.
inline std::string run_as_ordinary_user(const std::function<std::string()>& check)
{
    if (::geteuid() != 0)
        return check();
    int channel[2];
    if (::pipe(channel) != 0)
        return "no pipe to the child";
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(channel[0]);
        ::close(channel[1]);
        return "no child process";
    }
    if (child == 0)
    {
        ::close(channel[0]);
        // A guard against a hang of the child only.
        ::alarm(120);
        std::string text;
        if (::setgroups(0, nullptr) != 0 || ::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0)
            text = "cannot run as the user nobody";
        else
        {
            try
            {
                text = check();
            }
            catch (...)
            {
                text = "the check raised";
            }
        }
        std::size_t done = 0;
        while (done < text.size())
        {
            const ssize_t count = ::write(channel[1], text.data() + done, text.size() - done);
            if (count <= 0 && errno != EINTR)
                break;
            if (count > 0)
                done += static_cast<std::size_t>(count);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string text;
    char buffer[4096];
    for (;;)
    {
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child process ended abnormally: " + text;
    return text;
}

} // namespace ParvaneTest
