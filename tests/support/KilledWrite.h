// A writer ended by SIGKILL in the middle of its write, the way a crash or a kill -9 ends the program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ParvaneTest
{

struct KilledWrite
{
    bool caught = false;          // stopped in the middle of the write
    std::string target_content;   // what the target held after the kill
    std::set<std::string> others; // the folder's other entries after the kill
};

namespace Detail
{

inline std::string read_whole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A non-empty file of the folder other than the target whose name holds the target's name.
inline bool has_partial_temporary(const std::string& folder, const std::string& name)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        const std::string entry_name = entry.path().filename().string();
        if (entry_name != name && entry_name.find(name) != std::string::npos && entry.file_size(error) > 0 && !error)
            return true;
    }
    return false;
}

// Whether the write is under way: a temporary file holds bytes, or the target itself is being written (its
// size is neither the old one nor the new one).
inline bool is_writing(const std::string& folder, const std::string& name, std::size_t old_size, std::size_t new_size)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(folder + "/" + name, error);
    return has_partial_temporary(folder, name) || (!error && size != old_size && size != new_size);
}

} // namespace Detail

// Puts `old_content` at folder/name, runs `write(size)` in a child process (it writes the file's new content
// through the save path under test) and kills the child with SIGKILL in the middle of the write: the child is
// stopped as soon as a temporary file beside the target holds bytes or the target's size changes, and killed
// there (a target that changed without a temporary is let run on first, to tell a finished rename from a write
// into the target itself). A child that finished first is run
// again with four times the size, up to three times. No sleeps: the parent watches the folder.
inline KilledWrite kill_mid_write(const std::string& folder, const std::string& name, const std::string& old_content,
                                  std::size_t size, const std::function<void(std::size_t)>& write)
{
    KilledWrite result;
    const std::string target = folder + "/" + name;
    // The target as the stop found it, when the writer wrote into it.
    std::optional<std::string> stopped_content;
    for (int attempt = 0; attempt < 3 && !result.caught; ++attempt, size *= 4)
    {
        std::filesystem::remove(target);
        std::ofstream(target, std::ios::binary) << old_content;
        const pid_t child = ::fork();
        if (child == -1)
        {
            ADD_FAILURE() << "fork failed";
            return result;
        }
        if (child == 0)
        {
            try
            {
                write(size);
            }
            catch (...)
            {
                ::_exit(2);
            }
            ::_exit(0);
        }
        int status = 0;
        // A child that hangs (a lock held by another thread at the fork) is ended too, and counts as not caught.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                ADD_FAILURE() << "the writer neither wrote nor ended";
                ::kill(child, SIGKILL);
                ::waitpid(child, &status, 0);
                break;
            }
            if (Detail::is_writing(folder, name, old_content.size(), size))
            {
                ::kill(child, SIGSTOP);
                ::waitpid(child, &status, WUNTRACED);
                if (!WIFSTOPPED(status))
                    break; // ended on its own just before the stop
                const bool temporary = Detail::has_partial_temporary(folder, name);
                if (temporary || !Detail::is_writing(folder, name, old_content.size(), size))
                {
                    result.caught = temporary;
                    ::kill(child, SIGKILL);
                    ::waitpid(child, &status, 0);
                    break;
                }
                // The target changed and no temporary holds bytes: either the writer writes into the target
                // itself, or its temporary was just renamed into place (the new file's size is not the payload's).
                // Let it run to its end: a target that changes no more was finished, and the write is tried
                // again larger; one that changes further was stopped in the middle.
                const std::string at_stop = Detail::read_whole(target);
                ::kill(child, SIGCONT);
                ::waitpid(child, &status, 0);
                if (Detail::read_whole(target) != at_stop)
                {
                    result.caught = true;
                    stopped_content = at_stop;
                }
                break;
            }
            if (::waitpid(child, &status, WNOHANG) == child)
                break;
            ::sched_yield();
        }
    }
    result.target_content = stopped_content ? *stopped_content : Detail::read_whole(target);
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string() != name)
            result.others.insert(entry.path().filename().string());
    return result;
}

} // namespace ParvaneTest
