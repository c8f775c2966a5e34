#include "Application/Services/BuildInfo.h"

#include "Zelk_Core/Strings.h"

#include "ParvaneBuildStamp.h"

namespace PVN
{

const BuildInfo::VersionInfo& BuildInfo::get_version_info()
{
    static const VersionInfo info = [] {
        VersionInfo record;
        record.major = 10;
        record.minor = 8;
        record.build = 61588;
        record.revision = 20162;
        record.version_text = Zelk::Strings::format("%d.%.3d", record.major, record.minor);
        record.full_version_text =
            Zelk::Strings::format("%s.%u.%u", record.version_text.c_str(), record.build, record.revision);
        record.build_date = "December 27, 2021";
        record.build_time = "10:01";
        record.build_commit = PARVANE_BUILD_COMMIT;
        record.application_name = "Parvane universal";
        record.build_description = Zelk::Strings::format("%s %s Release-10.7, %s %s", record.application_name.c_str(),
                                                         record.full_version_text.c_str(), record.build_date.c_str(),
                                                         record.build_time.c_str());
        return record;
    }();
    return info;
}

std::wstring get_product_name(bool with_version)
{
    static const std::wstring name = L"Parvane";
    static const std::wstring versioned = Zelk::Strings::format(L"Parvane %d", BuildInfo::get_version_info().major);
    return with_version ? versioned : name;
}

} // namespace PVN
