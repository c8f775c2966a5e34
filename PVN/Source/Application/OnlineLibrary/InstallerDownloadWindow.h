// Installs the download window as the application object's program update download: the installer is fetched
// behind a progress window, and only a whole installer archive is kept.
#pragma once

#include "PVNCommon/Downloads/RemoteFile.h"

#include <string>

namespace PVN
{

// The words shown when the installer's transfer failed in the network layer: "Download error –.", the source
// line when the error has a source text, and the error code.
std::wstring describe_installer_network_error(const PVNCommon::RemoteFile::CarbonINetError& error);

void install_installer_download_window();

} // namespace PVN
