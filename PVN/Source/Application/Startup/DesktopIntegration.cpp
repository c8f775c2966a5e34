/*
 * Builds two text files in memory, stores them in the user's data folder and then has the
 * desktop's own tools pick them up. register_handlers ties the steps together: it tests the path,
 * writes the MIME package and the desktop entry, then runs the three tools one after another. The
 * tools read what was just written, so the files have to come first. The type names and the
 * desktop file's name occur both in the texts here and in the header's constants, and the two sets
 * must stay equal.
 */
#include "Application/Startup/DesktopIntegration.h"

#include "Application/Startup/ExternalTool.h"
#include "Application/Startup/ProductFolders.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"


namespace PVN
{

namespace
{

// Counts for each tool by itself. The three run in turn on the calling thread, so together they
// can hold it for about 90 seconds.
constexpr double TOOL_TIMEOUT_SECONDS = 30.0;

void write_file(const std::wstring& folder, const wchar_t* name, const std::string& text)
{
    Zelk::IO::create_directories(folder);
    Zelk::IO::replace_file_contents(Zelk::IO::combine_path(folder, name), text.data(), text.size());
}

} // namespace

std::string DesktopIntegration::get_mime_package()
{
    // The three type names must match FILTER_TYPE, COMMANDS_TYPE and PROJECT_TYPE. Filters and
    // command documents are declared as kinds of XML; the project type has no such parent.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"application/x-parvane-filter\">\n"
           "    <comment>Parvane filter</comment>\n"
           "    <sub-class-of type=\"application/xml\"/>\n"
           "    <glob pattern=\"*.pvxml\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-parvane-commands\">\n"
           "    <comment>Parvane command document</comment>\n"
           "    <sub-class-of type=\"application/xml\"/>\n"
           "    <glob pattern=\"*.pvcmd\"/>\n"
           "  </mime-type>\n"
           "  <mime-type type=\"application/x-parvane-project\">\n"
           "    <comment>Parvane project</comment>\n"
           "    <glob pattern=\"*.pvproj\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopIntegration::quote_exec_argument(const std::string& path)
{
    // A path of plain characters stands unquoted (simple launchers such as xdg-open's own read no quotes).
    const bool plain = !path.empty() && path.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                               "0123456789/._+-") == std::string::npos;
    if (plain)
        return path;
    // Reached by a path with, say, a space, and also by an empty path, which gives a bare pair of
    // quotes and not an empty result.
    std::string quoted = "\"";
    for (const char character : path)
    {
        // The cast matters where char is signed: the bytes of a UTF-8 letter would be negative
        // there, count as below 0x20 and get the whole path refused.
        if (static_cast<unsigned char>(character) < 0x20 || character == 0x7f)
            return std::string();
        switch (character)
        {
        case '"':
        case '`':
        case '$':
            quoted += '\\';
            quoted += character;
            break;
        case '\\':
            // Escaped for the quoting, then each backslash again for the key's string value.
            quoted += "\\\\\\\\";
            break;
        case '%':
            // A single percent sign starts a field code in an Exec key, so "/opt/50%/pv" is
            // written as "/opt/50%%/pv" in quotes.
            quoted += "%%";
            break;
        default:
            quoted += character;
        }
    }
    return quoted + "\"";
}

std::string DesktopIntegration::get_desktop_entry(const std::string& executable)
{
    // The "%U" stays outside the quoted path because field codes are not expanded inside quotes.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Parvane\n"
           "GenericName=Image Filter Editor\n"
           "Comment=Build, collect and apply image filters and textures\n"
           "Exec=" +
           quote_exec_argument(executable) +
           " %U\n"
           "Terminal=false\n"
           "Categories=Graphics;2DGraphics;\n"
           "MimeType=application/x-parvane-filter;application/x-parvane-commands;application/x-parvane-project;"
           "x-scheme-handler/parvane;\n";
}

bool DesktopIntegration::register_handlers(const std::string& executable)
{
    const std::wstring data_home = Zelk::IO::get_application_support_directory();
    const std::wstring mime_folder = Zelk::IO::combine_path(data_home, L"mime");
    const std::wstring applications = Zelk::IO::combine_path(data_home, L"applications");
    // Tested before anything is written, so a refused path leaves both files as they were.
    // get_desktop_entry does not test for it.
    if (quote_exec_argument(executable).empty())
    {
        Zelk::Kernel::log_message(L"The program's path cannot be written into a desktop entry.\n");
        return false;
    }
    try
    {
        write_file(Zelk::IO::combine_path(mime_folder, L"packages"), L"parvane.xml", get_mime_package());
        write_file(applications, L"parvane.desktop", get_desktop_entry(executable));
    }
    catch (const Zelk::Exception& error)
    {
        Zelk::Kernel::log_message(Zelk::Strings::format(L"The program could not be registered with the desktop: %ls\n",
                                                        error.get_message().c_str()));
        return false;
    }
    // update-mime-database takes the folder above "packages", not "packages" itself.
    ExternalTool::run("update-mime-database", {Zelk::IO::to_native_path(mime_folder)}, TOOL_TIMEOUT_SECONDS);
    ExternalTool::run("update-desktop-database", {Zelk::IO::to_native_path(applications)}, TOOL_TIMEOUT_SECONDS);
    ExternalTool::run("xdg-mime", {"default", DESKTOP_FILE, FILTER_TYPE, COMMANDS_TYPE, PROJECT_TYPE, LINK_TYPE},
                      TOOL_TIMEOUT_SECONDS);
    return true;
}

bool DesktopIntegration::register_handlers()
{
    // An empty path has to be stopped here, since quoting would turn it into a non-empty text.
    const std::string executable = ProductFolders::get_executable_path();
    return !executable.empty() && register_handlers(executable);
}

} // namespace PVN
