/*
 * Turns the id of a clicked link into an action, trying a table of whole ids first and two
 * prefixes that carry a filter identifier after it. A separate check decides whether an address is
 * fit to be opened as a web page. Neither keeps state between calls.
 */
#include "Application/Browser/Logic/NoticeLinks.h"

#include <cwctype>
#include <utility>

namespace PVN::NoticeLinks
{

namespace
{

// A text shorter than the prefix compares unequal, so no length check is needed first.
bool starts_with(const std::wstring& text, const std::wstring& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

Link parse(const std::wstring& id)
{
    // Several ids may share an action, so a notice can use its own id without a new action.
    static const std::pair<const wchar_t*, Action> exact[] = {
        {L"OpenLink", Action::OpenImage},
        {L"ImportImagesLink", Action::ImportedImages},
        {L"OptionsScriptsLink", Action::ScriptsOptions},
        {L"UnsafeScriptsLink", Action::ScriptsOptions},
        {L"UpdateProgramLink", Action::UpdateProgram},
        {L"UpgradeProgramLink", Action::DownloadPage},
        {L"OptionsGammaLink", Action::GammaOptions},
        {L"OptionsRenderingLink", Action::GammaOptions},
        {L"ToolsFilterUpdates", Action::FilterUpdates},
        {L"LoopErrorLink", Action::EditFilter},
        {L"StackOverflowLink", Action::EditFilter},
        {L"EditFilter", Action::EditReadyFilter},
        {L"ToolsUpdates", Action::ProgramUpdates},
        {L"UpdateCategoryStructureLink", Action::UpdateCategoryStructure},
        {L"SynchronizingFiltersListLink", Action::SynchronizeFilterList},
    };
    for (const auto& [name, action] : exact)
        if (id == name)
            return {action, L""};
    static const std::wstring select = L"SelectFilterToProjectLink";
    static const std::wstring open = L"OpenFilterLink";
    // The rest after the prefix is taken unchecked: "OpenFilterLinkabc" gives "abc", and the bare
    // prefix gives an empty identifier.
    if (starts_with(id, select))
        return {Action::SelectFilterToProject, id.substr(select.size())};
    if (starts_with(id, open))
        return {Action::OpenFilter, id.substr(open.size())};
    // A default Link carries Action::None, which stands for an unknown id.
    return {};
}

bool is_web_address(const std::wstring& address)
{
    std::wstring scheme;
    std::size_t position = address.find(L"://");
    if (position == std::wstring::npos)
        return false;
    for (std::size_t index = 0; index < position; ++index)
        scheme += static_cast<wchar_t>(std::towlower(address[index]));
    if (scheme != L"http" && scheme != L"https")
        return false;
    const std::size_t host = position + 3;
    if (host >= address.size() || address[host] == L'/' || address[host] == L'?' || address[host] == L'#')
        return false;
    // The whole address is scanned, path and query included, so a tab or line break anywhere
    // refuses it.
    for (wchar_t character : address)
        if (character <= L' ' || character == 0x7f)
            return false;
    return true;
}

} // namespace PVN::NoticeLinks
