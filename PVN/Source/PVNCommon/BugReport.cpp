#include "PVNCommon/BugReport.h"

#include "PVNCommon/MessageBox.h"

#include "Zelk_Core/Application.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Stream.h"
#include "Zelk_IO/Utils.h"
#include "Zelk_Platform/Processes.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>
#include <utility>

namespace PVNCommon::BugReport
{

namespace
{

using Table = std::map<std::pair<uint32_t, uint32_t>, const char*>;

const Table& intel_table()
{
    static const Table table = {
        {{4, 0}, "Intel 486 DX-25/33"},
        {{4, 1}, "Intel 486 DX-50"},
        {{4, 2}, "Intel 486 SX"},
        {{4, 3}, "Intel 486 DX2"},
        {{4, 4}, "Intel 486 SL"},
        {{4, 5}, "Intel 486 SX2"},
        {{4, 7}, "Intel 486 DX2-WB"},
        {{4, 8}, "Intel 486 DX4"},
        {{4, 9}, "Intel 486 DX4-WB"},
        {{5, 0}, "Intel Pentium 60/66 A-step"},
        {{5, 1}, "Intel Pentium 60/66"},
        {{5, 2}, "Intel Pentium 75-200"},
        {{5, 3}, "Intel OverDrive PODP5V83"},
        {{5, 4}, "Intel Pentium MMX"},
        {{5, 7}, "Intel Mobile Pentium 75-200"},
        {{5, 8}, "Intel Mobile Pentium MMX"},
        {{6, 1}, "Intel Pentium Pro A-Step"},
        {{6, 2}, "Intel Pentium Pro"},
        {{6, 3}, "Intel Pentium II Klamath"},
        {{6, 5}, "Intel Pentium II Deschutes"},
        {{6, 6}, "Intel Celeron Mendocino"},
        {{6, 7}, "Intel Pentium III Katmai"},
        {{6, 8}, "Intel Pentium III Coppermine"},
        {{6, 9}, "AMD Mobile Pentium III"},
        {{6, 10}, "Intel Pentium III"},
        {{6, 11}, "Intel Pentium III"},
    };
    return table;
}

const Table& amd_table()
{
    static const Table table = {
        {{4, 3}, "AMD 486 DX2"},
        {{4, 7}, "AMD 486 DX2-WB"},
        {{4, 8}, "AMD 486 DX4"},
        {{4, 9}, "AMD 486 DX4-WB"},
        {{4, 14}, "AMD Am5x86"},
        {{4, 15}, "AMD Am5x86-WB"},
        {{5, 0}, "AMD K5 SSA5"},
        {{5, 1}, "AMD K5"},
        {{5, 2}, "AMD K5"},
        {{5, 3}, "AMD K5"},
        {{5, 6}, "AMD K6"},
        {{5, 7}, "AMD K6"},
        {{5, 8}, "AMD K6-2"},
        {{5, 9}, "AMD K6-3"},
        {{5, 13}, "AMD K6-3+"},
        {{6, 0}, "AMD Athlon"},
        {{6, 1}, "AMD Athlon"},
        {{6, 2}, "AMD Athlon"},
        {{6, 3}, "AMD Duron"},
        {{6, 4}, "AMD Athlon Thunderbird"},
        {{6, 6}, "AMD Athlon Palamino"},
        {{6, 7}, "AMD Duron Morgan"},
        {{6, 8}, "AMD Athlon Thoroughbred"},
        {{6, 10}, "AMD Athlon Barton"},
    };
    return table;
}

std::string format_unknown(const char* vendor, const Zelk::Platform::ProcessorFacts& facts)
{
    return Zelk::Strings::format("%s unknown type, family %u, model %u, stepping %u", vendor, facts.family, facts.model,
                                 facts.stepping);
}

const char* PAGE_HEAD = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"\r\n"
                        "\"http://www.w3.org/TR/html4/loose.dtd\">\r\n"
                        "<html>\r\n<head>\r\n<title>";

const char* PAGE_STYLE =
    "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
    "<style type=\"text/css\">\r\n"
    "body { background: #848892; font-family: Arial, Geneva, sans-serif; font-size: small; text-align: center; "
    "margin: 0; }\r\n"
    "#top, #footer { color: #d5d5d7; font-family: Verdana, Arial, Geneva, sans-serif; font-size: 85%; }\r\n"
    "#top a { color: #d5d5d7; }\r\n"
    "#container { background: #ffffff; width: 750px; margin: 0 auto; text-align: left; }\r\n"
    "#inner { width: 657px; padding: 22px 68px 0 25px; }\r\n"
    ".r1, .r2, .r3, .r4 { display: block; height: 1px; overflow: hidden; background: #ffffff; }\r\n"
    ".r1 { margin: 0 5px; } .r2 { margin: 0 3px; } .r3 { margin: 0 2px; } .r4 { margin: 0 1px; height: 2px; }\r\n"
    "h1 { font-family: Tahoma, Arial, Geneva, sans-serif; font-size: 190%; font-weight: normal; }\r\n"
    "textarea.memo { width: 98%; font-size: 90%; margin-bottom: 15px; }\r\n"
    "</style>\r\n</head>\r\n";

const char* SUPPORT_SITE = "https://www.parvane.app";

} // namespace

ProcessorInfo::ProcessorInfo() : ProcessorInfo(Zelk::Platform::read_processor_facts())
{
}

ProcessorInfo::ProcessorInfo(const Zelk::Platform::ProcessorFacts& facts) : m_facts(facts)
{
    m_name = get_processor_name(*this);
}

std::string get_processor_brand_string(const ProcessorInfo& info)
{
    return info.get_facts().brand;
}

std::string get_processor_name(const ProcessorInfo& info)
{
    const Zelk::Platform::ProcessorFacts& facts = info.get_facts();
    if (facts.vendor == "GenuineIntel")
    {
        const std::string brand = Zelk::Strings::trim(get_processor_brand_string(info));
        if (!brand.empty())
            return brand;
        if (facts.family == 7)
            return "Intel Itanium";
        if (facts.family == 15 && facts.extended_family == 0)
            return "Intel Pentium 4";
        if (facts.family == 15 && facts.extended_family == 1)
            return "Intel Itanium 2";
        const auto found = intel_table().find({facts.family, facts.model});
        return found != intel_table().end() ? found->second : format_unknown("Intel", facts);
    }
    if (facts.vendor == "AuthenticAMD")
    {
        const std::string brand = Zelk::Strings::trim(get_processor_brand_string(info));
        if (!brand.empty())
            return brand;
        if (facts.family == 15 && facts.extended_family == 0 && facts.extended_model == 5)
            return "AMD Athlon 64 FX/Opteron";
        if (facts.family == 15 && facts.extended_family == 0 && facts.extended_model == 4)
            return "AMD Athlon 64";
        const auto found = amd_table().find({facts.family, facts.model});
        if (found != amd_table().end())
            return found->second;
        if (facts.family == 5)
            return Zelk::Strings::format("AMD Kx model %u", facts.model);
        if (facts.family == 6)
            return Zelk::Strings::format("AMD Duron/Athlon model %u", facts.model);
        return format_unknown("AMD", facts);
    }
    if (facts.vendor == "CyrixInstead")
        return "Cyrix";
    if (facts.vendor == "CentaurHauls")
        return "Centaur";
    return facts.vendor;
}

std::string replace_all(const std::string& text, const std::string& from, const std::string& to)
{
    if (from.empty())
        return text;
    std::string result = text;
    for (std::size_t at = result.find(from); at != std::string::npos; at = result.find(from, at + to.size()))
        result.replace(at, from.size(), to);
    return result;
}

std::string escape_html(const std::string& text)
{
    return replace_all(replace_all(replace_all(text, "&", "&amp;"), "<", "&lt;"), ">", "&gt;");
}

std::string build_report_text(const ProcessorInfo& processor, const std::string& log)
{
    const std::string text = Zelk::Strings::format(
        "Operating system: %s\r\nPhysical memory: %llu MB\r\nNumber of processors: %u, available: %u\r\n"
        "Processor info: %s, ~%u MHz\r\n\r\n%s",
        Zelk::Platform::operating_system_description().c_str(),
        static_cast<unsigned long long>(Zelk::OS::get_physical_memory_size() >> 20),
        Zelk::Platform::configured_processor_count(), Zelk::OS::get_processor_count(), processor.get_name().c_str(),
        processor.get_clock(), log.c_str());
    return escape_html(text);
}

std::string build_report_page(const std::wstring& title, const std::string& report_text)
{
    // The title is the program's own name, written in its 8-bit form as it stands.
    const std::string shown_title = Zelk::Strings::narrow(title);
    std::string page = PAGE_HEAD;
    page += shown_title + " Bug Report</title>\r\n";
    page += PAGE_STYLE;
    page +=
        "<body>\r\n<div id=\"top\"><a href=\"" + std::string(SUPPORT_SITE) + "\">" + SUPPORT_SITE + "</a></div>\r\n";
    page +=
        "<div id=\"container\"><b class=\"r1\"></b><b class=\"r2\"></b><b class=\"r3\"></b><b class=\"r4\"></b>\r\n";
    page += "<div id=\"inner\">\r\n<h1>" + shown_title + " Bug Report</h1>\r\n";
    page += "<p style=\"margin-bottom: 1.8em\">This bug report will be sent to Parvane Support Team. It does not "
            "contain any information other than what is displayed here. If you want the Support Team to contact "
            "you concerning this bug report, please provide your name and email:</p>\r\n";
    page += "<form method=\"POST\" action=\"" + std::string(SUPPORT_SITE) + "/bugreport.html\">\r\n";
    page +=
        "<table class=\"textfield\">\r\n<tr><td>Your name: </td><td><input type=\"text\" name=\"name\"></td></tr>\r\n"
        "<tr><td>Your email: </td><td><input type=\"text\" name=\"email\"></td></tr>\r\n</table>\r\n";
    page += "<p>What did you do before the error occurred? This will help us reproduce the bug.</p>\r\n";
    page += "<textarea name=\"comment\" rows=\"4\" class=\"memo\"></textarea>\r\n";
    page += "<input type=\"hidden\" name=\"pv_family\" value=\"" + shown_title + "\">\r\n";
    page += "<textarea name=\"bugreport\" rows=\"10\" class=\"memo\" readonly>" + report_text + "</textarea>\r\n";
    page += "<div class=\"btn\"><p>Before submitting, make sure you are connected to the Internet:</p>\r\n"
            "<input type=\"submit\" name=\"submit\" value=\"Submit Report\"></div>\r\n";
    page +=
        "</form>\r\n</div>\r\n<b class=\"r4\"></b><b class=\"r3\"></b><b class=\"r2\"></b><b class=\"r1\"></b></div>\r\n";
    page += "<p id=\"footer\">Parvane</p>\r\n</body>\r\n</html>\r\n";
    return page;
}

std::string read_log_tail(const std::wstring& path)
{
    if (path.empty() || !Zelk::IO::file_exists(path))
        return std::string();
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    const uint64_t size = file.get_size();
    const uint64_t count = size < MAX_LOG_BYTES ? size : MAX_LOG_BYTES;
    std::string text(static_cast<std::size_t>(count), '\0');
    file.seek(static_cast<int64_t>(size - count), 0);
    if (count > 0)
        file.read(count, text.data());
    closer.close();
    return text;
}

std::wstring write_bug_report(const wchar_t* title, const std::wstring& folder)
{
    const std::wstring shown_title = title != nullptr ? title : L"";
    const ProcessorInfo processor;
    const std::string page =
        build_report_page(shown_title, build_report_text(processor, read_log_tail(Zelk::Kernel::get_log_file_path())));
    const std::wstring path =
        Zelk::Strings::format(L"%ls/%hs Bug Report.html", folder.c_str(), Zelk::Core::get_application_name());
    const std::string native = Zelk::IO::to_native_path(path);
    // A new file of our own: never through a link or into a file someone else prepared.
    ::unlink(native.c_str());
    const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor == -1)
        throw Zelk::SystemCallError(Zelk::Strings::format(L"::open(file '%ls')", path.c_str()), errno);
    std::size_t written = 0;
    while (written < page.size())
    {
        const ssize_t n = ::write(descriptor, page.data() + written, page.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            const int code = errno;
            ::close(descriptor);
            throw Zelk::SystemCallError(Zelk::Strings::format(L"::write(file '%ls')", path.c_str()), code);
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
    return path;
}

void generate_bug_report(const wchar_t* title, void* owner)
{
    std::string error;
    const std::string folder = Zelk::Platform::private_runtime_folder("parvane", error);
    if (folder.empty())
        throw Zelk::RuntimeError(Zelk::Strings::from_utf8("No private folder for the bug report: " + error));
    const std::wstring path = write_bug_report(title, Zelk::IO::from_native_path(folder));
    // The file's address, escaped as an address to open (the file name holds spaces).
    if (!Zelk::Platform::open_in_browser(Zelk::Platform::add_url_escapes("file://" + Zelk::IO::to_native_path(path))))
        message_box(owner, L"Could not open a web browser.", title, MESSAGE_BUTTONS_OK, MESSAGE_ICON_INFORMATION,
                    MESSAGE_NO_FLAGS, MESSAGE_DEFAULT_FIRST);
}

// The system's message box with two buttons stands in for macOS's CFUserNotificationDisplayAlert.
void show_internal_error_alert(const std::wstring& message, const wchar_t* title)
{
    MessageBoxRequest request;
    request.headline = title != nullptr ? title : L"";
    request.message = message.substr(0, 500);
    request.icon = MessageBoxIcon::caution;
    request.buttons = {{L"Generate Bug Report...", 0}, {L"Close", MESSAGE_RESULT_CANCEL}};
    request.default_button = 0;
    if (present_message_box(request) == 0)
        generate_bug_report(title, nullptr);
}

} // namespace PVNCommon::BugReport
