/*
 * Turns tab-separated notice records into the mark-up of a legal notices page. read_legal_notices
 * loads the file and hands its bytes to parse_legal_notices, which groups the records by package;
 * make_legal_notices_script then writes the program's own entry followed by one entry per package.
 * Values keep their raw text until the script is made, where each passes through to_script_text,
 * so new fields added to the page need the same call.
 */
#include "Application/Dialogs/LegalNotices.h"

#include "Application/Services/BuildInfo.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Strings.h"

#include <fstream>
#include <sstream>

namespace PVN
{

namespace
{

const wchar_t* const LICENCE_ADDRESS = L"https://www.gnu.org/licenses/gpl-3.0.html";

// Fetches one of the control library's mark-up pieces by index; some are used as they are, while
// bold and link treat theirs as printf-style patterns.
std::wstring format(std::uint32_t index)
{
    return Controls::ScriptBasedControl::get_format(index);
}

std::wstring bold(const std::wstring& text)
{
    // The text goes in as an argument, not as part of the pattern, so a percent sign in it is not
    // read as a conversion.
    return Zelk::Strings::format(format(2).c_str(), to_script_text(text).c_str());
}

std::wstring link(const std::wstring& target, const std::wstring& text)
{
    return Zelk::Strings::format(format(5).c_str(), to_script_text(target).c_str(), to_script_text(text).c_str());
}

std::wstring joined(const std::vector<std::wstring>& parts, const wchar_t* separator)
{
    std::wstring text;
    // The separator is skipped while the result is still empty, so {"A", "B"} gives "A; B" with no
    // separator in front.
    for (const std::wstring& part : parts)
        text += (text.empty() ? L"" : separator) + part;
    return text;
}

std::wstring own_entry()
{
    const BuildInfo::VersionInfo& version = BuildInfo::get_version_info();
    std::wstring text = bold(get_product_name() + L" " + Zelk::Strings::widen(version.version_text));
    text += format(6) + format(0) + L"Licensed under the GNU General Public License, version 3 or later.";
    text += format(0) + L"The licence text: " + link(LICENCE_ADDRESS, LICENCE_ADDRESS) +
            L" (also in the file COPYING beside the program).";
    text += format(0) + L"The source code is the Parvane repository";
    // A build without a commit drops the whole phrase, and the sentence continues at the
    // semicolon.
    if (!version.build_commit.empty())
        text += L", commit " + to_script_text(Zelk::Strings::widen(version.build_commit));
    text += L"; its README names the libraries whose licences decide the program's.";
    return text;
}

} // namespace

std::wstring to_script_text(const std::wstring& text)
{
    std::wstring clean;
    clean.reserve(text.size());
    for (wchar_t character : text)
        if (character != L'\r')
            clean += character;
    return clean;
}

std::vector<LegalNotice> parse_legal_notices(const std::string& records)
{
    std::vector<LegalNotice> notices;
    std::istringstream stream(records);
    std::string line;
    // Points at the licence text that takes the next "text" records, or is null outside one. It
    // points into a vector, so it is set again after each push_back to texts and cleared when a
    // new package starts.
    LegalNotice::LicenceText* text = nullptr;
    while (std::getline(stream, line))
    {
        // Only the first tab divides the line, so further tabs stay in the value. A line without a
        // tab is skipped, which means "end" also needs its tab to count.
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const std::string key = line.substr(0, tab);
        const std::wstring value = Zelk::Strings::from_utf8(line.substr(tab + 1));
        if (key == "package")
        {
            notices.push_back({});
            notices.back().package = value;
            text = nullptr;
            continue;
        }
        if (notices.empty())
            continue;
        LegalNotice& notice = notices.back();
        if (key == "version")
            notice.version = value;
        else if (key == "copyright")
            notice.copyrights.push_back(value);
        else if (key == "license")
            notice.licences.push_back(value);
        else if (key == "license-text")
        {
            notice.texts.push_back({value, {}});
            text = &notice.texts.back();
        }
        else if (key == "text" && text != nullptr)
            text->lines.push_back(value);
        else if (key == "end")
            text = nullptr;
        else if (key == "source")
            notice.source = value;
    }
    return notices;
}

std::vector<LegalNotice> read_legal_notices(const std::wstring& path)
{
    // Binary mode keeps the bytes as they are; a carriage return before a line feed stays at the
    // end of the value until to_script_text removes it.
    std::ifstream file(Zelk::Strings::to_utf8(path), std::ios::binary);
    if (!file)
        return {};
    std::ostringstream content;
    content << file.rdbuf();
    return parse_legal_notices(content.str());
}

std::wstring make_legal_notices_script(const std::vector<LegalNotice>& notices)
{
    std::wstring script = own_entry();
    if (notices.empty())
        script += format(8) + L"The notices of the linked libraries were not found beside the program.";
    for (const LegalNotice& notice : notices)
    {
        script += format(8) + bold(notice.package + (notice.version.empty() ? L"" : L" " + notice.version));
        script += format(6) + format(0);
        for (const std::wstring& copyright : notice.copyrights)
            script += to_script_text(copyright) + format(0);
        script += L"Licence: " + to_script_text(joined(notice.licences, L"; ")) + L".";
        for (const LegalNotice::LicenceText& text : notice.texts)
        {
            script += format(6) + format(0) + bold(text.name) + format(0);
            std::wstring body;
            // The lines "A", "" and "B" give A, two breaks and B, so blank lines inside a text
            // survive. Empty lines before the first text add nothing, because the body is still
            // empty.
            for (const std::wstring& line : text.lines)
                body += (body.empty() ? L"" : format(0)) + to_script_text(line);
            script += body;
        }
        if (!notice.source.empty())
            script += format(6) + format(0) + L"From " + to_script_text(notice.source) + L".";
    }
    return script;
}

} // namespace PVN
