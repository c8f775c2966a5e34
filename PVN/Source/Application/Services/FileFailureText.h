// The message of a failed open or save: the file's name and why, in the words a user reads ("the disk is
// full", "permission is denied", "the file does not exist"), never an error code or a system call.
#pragma once

#include <string>

namespace Zelk
{
class Exception;
}

namespace PVN
{

// "'<name>' could not be opened: <reason>." for the file at the path.
std::wstring describe_open_failure(const std::wstring& path, const Zelk::Exception& error);
// "'<name>' could not be saved: <reason>." for the file at the path.
std::wstring describe_save_failure(const std::wstring& path, const Zelk::Exception& error);

} // namespace PVN
