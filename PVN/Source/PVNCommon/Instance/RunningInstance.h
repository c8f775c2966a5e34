// Whether the program already runs for this user. The first instance takes a lock in the user's private runtime
// folder and holds it until it ends, so of two starts at once exactly one runs; others only look.
#pragma once

#include <string>

namespace PVNCommon
{

// The start of the program: true when another instance runs for this user, with `message` set to "Cannot run
// Parvane – the program is already running."; false with an empty message otherwise, and this process is then
// the instance (it keeps the lock until it ends). Where no private folder can be had, another process of the
// same user whose name contains "Parvane" counts.
bool check_already_running(std::wstring& message);
// The same decision for a given program name and lock (tests); `proc_root` is where processes are listed.
bool check_already_running(std::wstring& message, const std::string& program, const std::string& proc_root);

// The same question asked from outside the program (the host plug-in, before it starts the program): true with
// the message when an instance runs; never keeps the lock, so the program it starts next can take it.
bool find_running_instance(std::wstring& message);
bool find_running_instance(std::wstring& message, const std::string& program, const std::string& proc_root);

} // namespace PVNCommon
