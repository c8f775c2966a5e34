// What a task's result path is checked for before anything is rendered or made for it: a length the system
// takes, and none of the task's own inputs in its place (the save would replace that file with the picture).
#pragma once

#include <string>
#include <vector>

namespace PVN_CmdRenderer
{

// The message that refuses the result path as the task file gives it, empty when it names a file: an empty
// path, or one whose last name is empty, "." or ".." (a folder; made absolute, "sub/" would name the file "sub").
std::wstring check_result_names_file(const std::wstring& typed);

// The message that refuses the path, empty when the system takes it: a name longer than the file system of the
// nearest folder that exists allows, or a whole path longer than the system allows (both counted in the bytes
// handed to the system).
std::wstring check_result_path_length(const std::wstring& path);

// One file a task reads: its path (empty for none) and the words that name it in a message.
struct TaskInput
{
    std::wstring path;
    const wchar_t* name;
};

// The message that refuses the path, empty when none of the inputs is the file at the result path (the same
// device and inode: through another spelling, a link to a folder on the way or a second link of the file).
std::wstring check_result_is_no_input(const std::wstring& path, const std::vector<TaskInput>& inputs);

} // namespace PVN_CmdRenderer
