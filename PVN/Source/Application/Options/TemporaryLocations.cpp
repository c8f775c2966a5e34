#include "Application/Options/TemporaryLocations.h"

#include "PVNLib/Imaging/CacheStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_Platform/Folders.h"

#include <fstream>
#include <set>
#include <sstream>

namespace PVN
{

namespace
{

// File systems kept on local disks.
const std::set<std::string> LOCAL_TYPES = {"ext2", "ext3", "ext4",  "xfs",  "btrfs", "f2fs",    "jfs",     "reiserfs",
                                           "zfs",  "vfat", "exfat", "ntfs", "ntfs3", "hfsplus", "bcachefs"};

// Mountinfo escapes blanks and a few characters as \ooo.
std::string unescape(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i)
    {
        if (field[i] == '\\' && i + 3 < field.size() &&
            field.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos)
        {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            i += 3;
            continue;
        }
        text += field[i];
    }
    return text;
}

} // namespace

std::wstring TemporaryLocations::make_caption(const std::wstring& name, std::uint64_t free_bytes)
{
    std::wstring caption =
        Zelk::Strings::format(L"%ls (%ls free)", name.c_str(), Zelk::format_byte_size(free_bytes).c_str());
    if (free_bytes <= LOW_FREE)
        caption += L" - not recommended, low disk space";
    return caption;
}

bool TemporaryLocations::accepts(PVNLib::CacheStorage& storage, const std::wstring& folder)
{
    try
    {
        storage.set_temporary_path(folder);
        return true;
    }
    catch (const Zelk::Exception&)
    {
        return false;
    }
}

std::wstring TemporaryLocations::describe(PVNLib::CacheStorage& storage, const std::wstring& folder,
                                          const std::wstring& name)
{
    if (!accepts(storage, folder))
        return std::wstring();
    std::uint64_t free_bytes = 0;
    if (Zelk::Platform::get_volume_free_space(Zelk::IO::to_native_path(folder), free_bytes) != 0 ||
        free_bytes <= MIN_FREE)
        return std::wstring();
    return make_caption(name, free_bytes);
}

std::vector<std::wstring> TemporaryLocations::read_local_mounts(const std::string& mountinfo)
{
    std::vector<std::wstring> mounts;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line))
    {
        // id parent major:minor root mount-point options [optional fields] - type source super-options
        std::istringstream fields(line);
        std::vector<std::string> parts;
        std::string part;
        while (fields >> part)
            parts.push_back(part);
        std::size_t separator = 0;
        while (separator < parts.size() && parts[separator] != "-")
            ++separator;
        if (parts.size() < 5 || separator + 1 >= parts.size() || LOCAL_TYPES.count(parts[separator + 1]) == 0)
            continue;
        const std::wstring mount = Zelk::Strings::from_utf8(unescape(parts[4]));
        bool known = false;
        for (const std::wstring& existing : mounts)
            known = known || existing == mount;
        if (!known)
            mounts.push_back(mount);
    }
    return mounts;
}

std::vector<TemporaryLocations::Location> TemporaryLocations::list(PVNLib::CacheStorage& storage)
{
    std::vector<Location> locations;
    std::uint64_t free_bytes = 0;
    Zelk::Platform::get_volume_free_space(Zelk::IO::to_native_path(Zelk::IO::get_temp_directory()), free_bytes);
    locations.push_back({std::wstring(), Zelk::Strings::format(L"Default temporary folder (%ls free)",
                                                               Zelk::format_byte_size(free_bytes).c_str())});
    const std::wstring scratch = storage.get_temporary_path();
    std::ifstream file("/proc/self/mountinfo");
    const std::string mountinfo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (const std::wstring& mount : read_local_mounts(mountinfo))
    {
        const std::wstring caption = describe(storage, mount, mount);
        if (!caption.empty())
            locations.push_back({mount, caption});
    }
    // A storage that never had a scratch folder keeps the last one it took: an empty folder is refused.
    if (!scratch.empty())
        storage.set_temporary_path(scratch);
    return locations;
}

} // namespace PVN
