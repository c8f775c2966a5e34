// The folders a task makes for its result: made one by one, each remembered, so that a task that fails leaves
// none of them behind.
#pragma once

#include <string>
#include <vector>

namespace PVN_CmdRenderer
{

class ResultFolders
{
public:
    // Makes the folder and every missing folder above it, remembering the ones it made; when one cannot be made,
    // the ones made by this call are removed again and the failure propagates.
    void make(const std::wstring& folder);
    // The task is done: its folders stay.
    void keep() { m_made.clear(); }
    // The task failed: removes every folder it made, the deepest first, each only while it is empty (another
    // program may have put something there meanwhile). Never throws.
    void remove();

    const std::vector<std::wstring>& get_made() const { return m_made; }

private:
    void remove_from(std::size_t first);

    // Made by this task, the highest first.
    std::vector<std::wstring> m_made;
};

} // namespace PVN_CmdRenderer
