#include "Application/Startup/InstallerReveal.h"

#include "Application/Services/MessageBoxes.h"
#include "Application/Startup/ExternalTool.h"
#include "Application/Services/FolderTree.h"

#include "Controls/SystemServices.h"

#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cctype>

namespace PVN
{

namespace
{

constexpr double BUS_TIMEOUT_SECONDS = 10;

} // namespace

std::string InstallerReveal::get_file_uri(const std::wstring& path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char character : Zelk::IO::to_native_path(path))
    {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/')
            uri += character;
        else
        {
            uri += '%';
            uri += digits[byte >> 4];
            uri += digits[byte & 0x0f];
        }
    }
    return uri;
}

bool InstallerReveal::reveal(const std::wstring& path)
{
    if (FolderTree::get_kind(path) != FolderTree::Kind::other)
    {
        show_message_box(Controls::NativeHandle(),
                         Zelk::Strings::format(
                             L"Error: The program cannot find update installer '%ls'.\nPlease update Parvane manually.",
                             path.c_str()),
                         MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
        return false;
    }
    // The escaped address holds no comma, so it is one element of the array.
    const int status = ExternalTool::run("dbus-send",
                                         {"--session", "--print-reply", "--dest=org.freedesktop.FileManager1",
                                          "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
                                          "array:string:" + get_file_uri(path), "string:"},
                                         BUS_TIMEOUT_SECONDS);
    if (status == 0)
        return true;
    if (Controls::Utils::reveal_in_finder(path))
        return true;
    Zelk::Kernel::log_message(Zelk::Strings::format(L"The update '%ls' could not be shown.\n", path.c_str()));
    return false;
}

} // namespace PVN
