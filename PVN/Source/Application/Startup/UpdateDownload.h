// The download of a program update into the folder "Updates" of the user's data: the file of the installer
// page's address for the version, written under a new name and renamed once complete, so that a failed or
// cancelled download leaves no partial file and the earlier download as it was.
#pragma once

#include "PVNLib/Core/Version.h"

#include <string>

namespace Controls
{
class Control;
}

namespace PVN
{

class UpdateDownload
{
public:
    // The file name of the address: the part after its last '/', every "%20" a blank.
    static std::wstring get_file_name(const std::wstring& url);
    // Downloads behind the progress window over the parent; the absolute path of the downloaded file, or empty
    // when the download failed (the user was told) or was cancelled.
    static std::wstring run(Controls::Control* parent, const PVNLib::Version& version);
};

} // namespace PVN
