// The program's build record: version numbers and the texts that name this build in the log and in reports.
#pragma once

#include "PVNCommon/ReleaseRecord.h"

#include <string>

namespace PVN
{

class BuildInfo
{
public:
    // The release's record, with what names this program's build.
    struct VersionInfo : PVNCommon::ReleaseRecord
    {
        // The source commit this program was built from (empty outside a checkout), named by the legal notices.
        std::string build_commit;
        // "Parvane universal 10.008.61588.20162 Release-10.7, December 27, 2021 10:01": the first words of the log.
        std::string build_description;
        std::string application_name;
    };

    // The one record, filled on the first call.
    static const VersionInfo& get_version_info();
};

// "Parvane", or with the flag the product name and the major version ("Parvane 10"): the user data folder,
// the temporary folder and the title of message boxes.
std::wstring get_product_name(bool with_version = false);

} // namespace PVN
