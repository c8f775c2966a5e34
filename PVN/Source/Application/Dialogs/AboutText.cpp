#include "Application/Dialogs/AboutText.h"

#include "Controls/Widgets/ScriptBasedControl.h"
#include "PVNLib/Library/LibraryStructure.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cwctype>

namespace PVN
{

namespace
{

const std::wstring BR = L"[\rbr]\r";

std::wstring tag(const wchar_t* name)
{
    return std::wstring(L"[\r") + name + L"]\r";
}

std::wstring underlined(const wchar_t* text)
{
    return tag(L"u") + text + tag(L"/u");
}

// A link with both its target and its text taken literally. Line feeds go too: a target is one line.
std::wstring link(const std::wstring& target, const std::wstring& text)
{
    std::wstring clean_target = strip_markup(target);
    clean_target.erase(std::remove(clean_target.begin(), clean_target.end(), L'\n'), clean_target.end());
    return L"[\rlink=" + clean_target + L"]\r" + strip_markup(text) + tag(L"/link");
}

// A stored text as mark-up: carriage returns dropped, line feeds and "[br]" as line breaks.
std::wstring as_script(const std::wstring& text)
{
    return Controls::ScriptBasedControl::text_to_script(strip_markup(text));
}

std::wstring section(const wchar_t* heading, const std::wstring& text, const wchar_t* missing, bool prompts)
{
    if (!text.empty())
        return BR + BR + underlined(heading) + L": " + as_script(text);
    if (prompts)
        return BR + BR + tag(L"wr") + missing + tag(L"/wr");
    return std::wstring();
}

std::wstring rank_text(std::uint32_t rank)
{
    switch (rank)
    {
    case PVNLib::LibraryStructure::RANK_HIGH:
        return L"High";
    case PVNLib::LibraryStructure::RANK_AVERAGE:
        return L"Average";
    case PVNLib::LibraryStructure::RANK_LOW:
        return L"Low";
    default:
        return std::wstring();
    }
}

} // namespace

std::wstring strip_markup(const std::wstring& text)
{
    std::wstring result = text;
    result.erase(std::remove(result.begin(), result.end(), L'\r'), result.end());
    return result;
}

bool is_web_link(const std::wstring& link)
{
    std::wstring lower = link.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    const bool http = lower.rfind(L"http://", 0) == 0 && link.size() > 7;
    const bool https = lower.rfind(L"https://", 0) == 0 && link.size() > 8;
    return (http || https) && link.find_first_of(L"\r\n") == std::wstring::npos;
}

std::wstring make_about_text(const AboutTextInput& input)
{
    const std::wstring title = input.title.empty() ? L"Untitled Filter" : strip_markup(input.title);
    std::wstring author = strip_markup(input.author);
    if (!author.empty() && is_web_link(input.author_link))
        author = link(input.author_link, input.author);

    std::wstring rewards;
    std::wstring details;
    if (input.library)
    {
        const AboutLibraryRecord& record = *input.library;
        if (!input.update_mode && record.rewarded)
            rewards = BR + BR + underlined(L"Rewards") + L": " +
                      Zelk::Strings::format(L"This filter has earned its author one of our rewards. The rewards are "
                                            L"given to the authors of popular filters and include %ls.",
                                            link(input.rewards_link, L"a free copy of Parvane").c_str());
        if (record.author_filters > 0)
            author += Zelk::Strings::format(L" - author of %u filter", record.author_filters) +
                      (record.author_filters >= 2 ? L"s" : L"");
        if (record.prizewinner)
            author += L", prizewinner";
        if (!input.update_mode && record.editors_pick)
            author += BR + tag(L"b") + L"Editor's Pick" + tag(L"/b");
        if (!input.update_mode)
        {
            const std::wstring downloads =
                record.downloads == 0
                    ? std::wstring()
                    : Zelk::Strings::format(L"%u download%ls.", record.downloads, record.downloads == 1 ? L"" : L"s");
            details = BR + BR + underlined(L"Details") + L": " + downloads + L" Usage Rank: " + rank_text(record.rank) +
                      L"." + BR + L"Permalink: " + link(input.permalink_link, input.permalink_address);
        }
    }
    if (author.empty())
        author = L"Unknown Author";

    std::wstring warning;
    if (input.warn_about_presets)
        warning = BR + BR + tag(L"b") + underlined(L"Warning") +
                  L": Downloading this update may invalidate your presets for this filter, because it may change the "
                  L"filter structure or controls." +
                  tag(L"/b");
    std::wstring notes;
    if (input.update_mode)
        notes = section(L"In this update", input.update_notes, L"No update notes \u2013 please add!", input.prompts);

    return tag(L"size=Medium") + title + BR + tag(L"size=Small") + L"By " + author + warning + notes + rewards +
           section(L"Description", input.description, L"No description \u2013 please add!", input.prompts) +
           section(L"Keywords", input.keywords, L"No keywords \u2013 please add!", input.prompts) + details;
}

std::wstring make_newer_program_text(const std::wstring& name, const std::wstring& author,
                                     const std::wstring& download_link)
{
    return tag(L"size=Medium") + strip_markup(name) + BR + tag(L"size=Small") + L"By " + strip_markup(author) + BR +
           BR + tag(L"b") +
           Zelk::Strings::format(L"This update requires a newer version of Parvane. %ls",
                                 link(download_link, L"Download the latest version.").c_str()) +
           tag(L"/b");
}

} // namespace PVN
