#include "Application/Services/BuildInfo.h"

#include "PVNCommon/ReleaseRecord.h"

#include "Zelk_Core/Strings.h"

#include "ParvaneBuildStamp.h"

namespace PVN
{

const BuildInfo::VersionInfo& BuildInfo::get_version_info()
{
    static const VersionInfo info = [] {
        VersionInfo record;
        static_cast<PVNCommon::ReleaseRecord&>(record) = PVNCommon::get_release_record();
        record.build_commit = PARVANE_BUILD_COMMIT;
        record.application_name = "Parvane universal";
        record.build_description = PVNCommon::describe_build(record.application_name);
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
