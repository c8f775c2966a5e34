#include "PVNCommon/ReleaseRecord.h"

#include "Zelk_Core/Strings.h"

namespace PVNCommon
{

const ReleaseRecord& get_release_record()
{
    static const ReleaseRecord record = [] {
        ReleaseRecord release;
        release.major = 10;
        release.minor = 8;
        release.build = 61588;
        release.revision = 20162;
        release.version_text = Zelk::Strings::format("%d.%.3d", release.major, release.minor);
        release.full_version_text =
            Zelk::Strings::format("%s.%u.%u", release.version_text.c_str(), release.build, release.revision);
        release.release_name = "Release-10.7";
        release.build_date = "December 27, 2021";
        release.build_time = "10:01";
        return release;
    }();
    return record;
}

std::string describe_build(const std::string& program_name)
{
    const ReleaseRecord& release = get_release_record();
    return Zelk::Strings::format("%s %s %s, %s %s", program_name.c_str(), release.full_version_text.c_str(),
                                 release.release_name.c_str(), release.build_date.c_str(), release.build_time.c_str());
}

} // namespace PVNCommon
