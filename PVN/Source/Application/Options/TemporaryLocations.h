// The places the options offer for temporary files: the system's temporary folder, then every local file
// system mounted (read from /proc/self/mountinfo) that the cache storage takes as its scratch folder, each with
// its free space.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace PVNLib
{
class CacheStorage;
} // namespace PVNLib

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

    // The default item and the mounts that pass. Each mount is tried as the storage's scratch folder; the
    // storage's own scratch folder is set again afterwards.
    static std::vector<Location> list(PVNLib::CacheStorage& storage);
    // The item of a folder: its caption, or empty when it is not offered (the storage refuses it as scratch
    // folder, too little space).
    static std::wstring describe(PVNLib::CacheStorage& storage, const std::wstring& folder, const std::wstring& name);
    // "<name> (<free> free)" with the low-space mark.
    static std::wstring make_caption(const std::wstring& name, std::uint64_t free_bytes);
    // The mount points of local file systems in a mountinfo text.
    static std::vector<std::wstring> read_local_mounts(const std::string& mountinfo);
    // Whether the storage takes the folder as its scratch folder (it probes it with a scratch file).
    static bool accepts(PVNLib::CacheStorage& storage, const std::wstring& folder);
};

} // namespace PVN
