// The release every program of this build belongs to (the application, the host plug-in): its numbers, its release
// name and its date, and the description that heads a program's log and its about box.
#pragma once

#include <cstdint>
#include <string>

namespace PVNCommon
{

struct ReleaseRecord
{
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    std::uint16_t build = 0;
    std::uint16_t revision = 0;
    // "10.008" and "10.008.61588.20162".
    std::string version_text;
    std::string full_version_text;
    std::string release_name;
    // The release's date and time ("December 27, 2021", "10:01").
    std::string build_date;
    std::string build_time;
};

// The one record, filled on the first call.
const ReleaseRecord& get_release_record();

// "<program> <full version> <release name>, <date> <time>", for example
// "Parvane universal 10.008.61588.20162 Release-10.7, December 27, 2021 10:01".
std::string describe_build(const std::string& program_name);

} // namespace PVNCommon
