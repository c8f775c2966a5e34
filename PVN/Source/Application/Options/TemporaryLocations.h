// The places the options offer for temporary files: the system's temporary folder, then every local file
// system mounted where this user can write (read from /proc/self/mountinfo, probed with a scratch file made
// and removed at once), each with its free space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class TemporaryLocations
{
public:
    struct Location
    {
        // Empty for the system's temporary folder.
        std::wstring path;
        std::wstring caption;
    };

    // Locations with at most this much free space are not offered.
    static constexpr std::uint64_t MIN_FREE = 1048575;
    // Locations with at most this much are marked " - not recommended, low disk space".
    static constexpr std::uint64_t LOW_FREE = 1073741823;

    // The default item and the mounts that pass.
    static std::vector<Location> list();
    // The item of a folder: its caption, or empty when it is not offered (not writable, too little space).
    static std::wstring describe(const std::wstring& folder, const std::wstring& name);
    // "<name> (<free> free)" with the low-space mark.
    static std::wstring make_caption(const std::wstring& name, std::uint64_t free_bytes);
    // The mount points of local file systems in a mountinfo text.
    static std::vector<std::wstring> read_local_mounts(const std::string& mountinfo);
    // Whether this user can make a file in the folder (a scratch file, removed at once).
    static bool is_writable(const std::wstring& folder);
};

} // namespace PVN
