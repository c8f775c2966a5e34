// Installs the download window as the application object's program update download: the installer is fetched
// behind a progress window, and only a whole installer archive is kept.
#pragma once

namespace PVN
{

void install_installer_download_window();

} // namespace PVN
