/*
 * Both public questions, the one at program start and the one asked from outside, end in a single
 * routine and differ only in whether an acquired lock is kept. That routine tries the lock file in
 * the private runtime folder first and takes its answer as final. The process list is searched
 * only when no folder or no lock could be had. Kept locks sit in a static map, so later calls in
 * this process see them.
 */
#include "PVNCommon/Instance/RunningInstance.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/Processes.h"

#include <map>
#include <memory>

namespace PVNCommon
{

namespace
{

const char* const PROGRAM = "parvane";

// The decision of both questions; `keep` keeps a lock that was acquired for the rest of the process.
bool decide(std::wstring& message, const std::string& program, const std::string& proc_root, bool keep)
{
    // The locks this process holds, one per program: kept until the process ends.
    static std::map<std::string, std::unique_ptr<Zelk::Platform::InstanceLock>> held;
    const std::wstring running = L"Cannot run Parvane \u2013 the program is already running.";
    message.clear();
    // A lock kept by an earlier call means this process is itself the instance, so a repeated
    // check answers false without trying the same file again.
    if (held.count(program) != 0)
        return false;
    std::string error;
    const std::string folder = Zelk::Platform::private_runtime_folder(program, error);
    if (!folder.empty())
    {
        auto lock = std::make_unique<Zelk::Platform::InstanceLock>();
        switch (lock->acquire(folder + "/instance.lock", error))
        {
        case Zelk::Platform::InstanceLock::Result::acquired:
            // Without keep the lock object is destroyed on return, which leaves the lock free for
            // the program started next.
            if (keep)
                held[program] = std::move(lock);
            return false;
        case Zelk::Platform::InstanceLock::Result::held_elsewhere:
            message = running;
            return true;
        case Zelk::Platform::InstanceLock::Result::failed:
            break;
        }
    }
    Zelk::Kernel::log_message(
        Zelk::Strings::format(L"Instance check without a lock: %ls\n", Zelk::Strings::from_utf8(error).c_str()));
    // The fallback ignores the program argument: a name that contains this exact spelling counts,
    // as "MyParvane2" would.
    for (const Zelk::Platform::ProcessEntry& process : Zelk::Platform::list_user_processes(proc_root))
        if (Zelk::Strings::from_utf8(process.name).find(L"Parvane") != std::wstring::npos)
        {
            message = running;
            return true;
        }
    return false;
}

} // namespace

bool check_already_running(std::wstring& message)
{
    return check_already_running(message, PROGRAM, "/proc");
}

bool check_already_running(std::wstring& message, const std::string& program, const std::string& proc_root)
{
    return decide(message, program, proc_root, true);
}

bool find_running_instance(std::wstring& message)
{
    return find_running_instance(message, PROGRAM, "/proc");
}

bool find_running_instance(std::wstring& message, const std::string& program, const std::string& proc_root)
{
    return decide(message, program, proc_root, false);
}

} // namespace PVNCommon
