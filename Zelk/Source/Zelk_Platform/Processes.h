// The processes of the calling user, and the private runtime folder where the instances of one program meet.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace Zelk::Platform
{

struct ProcessEntry
{
    pid_t id = 0;
    // The file name of the process's executable (UTF-8), without its folder.
    std::string name;
};

// Every process of the calling user (real uid) except the caller, read from `proc_root` (normally "/proc");
// processes that end while they are listed, or whose executable cannot be read, are passed over.
std::vector<ProcessEntry> list_user_processes(const std::string& proc_root = "/proc");

// The user's private runtime folder for `program` (UTF-8): "$XDG_RUNTIME_DIR/<program>" when that variable
// names an absolute folder, else "/tmp/<program>-<uid>". Created with permissions 0700 when missing; an
// existing entry is accepted only when it is a real folder (not a link) owned by the user with no access
// for others. Empty when no such folder can be had (the reason goes to `error`).
std::string private_runtime_folder(const std::string& program, std::string& error);

// An exclusive lock held on a file for the life of the object (or of the process): the first instance of a
// program takes it, later ones find it taken. The lock ends with the process, so it never goes stale.
class InstanceLock
{
public:
    InstanceLock() = default;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    enum class Result
    {
        acquired,
        held_elsewhere,
        failed,
    };
    // Opens (creating, 0600, never through a link) and locks the file without waiting.
    Result acquire(const std::string& path, std::string& error);
    bool is_held() const { return m_descriptor != -1; }
    void unlock();

private:
    int m_descriptor = -1;
};

} // namespace Zelk::Platform
