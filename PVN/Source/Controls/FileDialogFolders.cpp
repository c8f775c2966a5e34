/*
 * Keeps one process-wide map from a kind to its last folder and takes the map's mutex around each
 * read and write, so calls from several threads don't collide. Nothing goes to disk.
 */
#include "Controls/FileDialogFolders.h"

#include <map>
#include <mutex>

namespace Controls
{

namespace
{

struct Folders
{
    std::mutex lock;
    std::map<std::wstring, std::wstring> by_kind;
};

Folders& folders()
{
    static Folders instance;
    return instance;
}

} // namespace

std::wstring FileDialogFolders::folder_for(const std::wstring& kind)
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> held(all.lock);
    const auto found = all.by_kind.find(kind);
    return found == all.by_kind.end() ? std::wstring() : found->second;
}

void FileDialogFolders::remember_file(const std::wstring& kind, const std::wstring& path)
{
    const std::size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return;
    // The slash is cut off with the name, so "/a/b.png" keeps "/a". For "/b.png" the cut would
    // leave an empty text, so the root is kept as "/".
    remember_folder(kind, slash == 0 ? std::wstring(L"/") : path.substr(0, slash));
}

void FileDialogFolders::remember_folder(const std::wstring& kind, const std::wstring& folder)
{
    if (kind.empty() || folder.empty())
        return;
    Folders& all = folders();
    const std::lock_guard<std::mutex> held(all.lock);
    all.by_kind[kind] = folder;
}

void FileDialogFolders::forget_all()
{
    Folders& all = folders();
    const std::lock_guard<std::mutex> held(all.lock);
    all.by_kind.clear();
}

} // namespace Controls
