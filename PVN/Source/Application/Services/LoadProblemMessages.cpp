#include "Application/Services/LoadProblemMessages.h"

#include "PVNLib/Library/FilterStorage.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

bool LoadProblemMessages::report(const Problem& problem, Controls::Control* parent, Host& host)
{
    const wchar_t* path = problem.path.c_str();
    switch (problem.code)
    {
    case PVNLib::LOAD_PROBLEM_NEWER_MINOR:
        if (host.alert(
                parent,
                format(L"Cannot load '%ls' \u2013 you need to update Parvane\nto open this filter. Update now?", path),
                true))
            host.check_for_update(parent, problem.required, problem.path);
        return false;
    case PVNLib::LOAD_PROBLEM_NEWER_MAJOR:
        if (host.alert(parent,
                       format(L"The filter '%ls' cannot be opened \u2013 you need a newer version of Parvane. Go to "
                              L"the download page?",
                              path),
                       true))
            host.open_download_page(parent);
        return false;
    case PVNLib::LOAD_PROBLEM_NOT_LIBRARY_FILTER:
        host.alert(parent,
                   format(L"Cannot load '%ls' \u2013 this filter is not listed in the Filter Library. To load it, "
                          L"move it to My Filters.",
                          path),
                   false);
        return false;
    case PVNLib::LOAD_PROBLEM_STRUCTURE_OUT_OF_DATE:
        return host.alert(parent,
                          format(L"Cannot load '%ls' \u2013 you need to update the Filter Library structure.\nConnect "
                                 L"and update now?",
                                 path),
                          true);
    case PVNLib::LOAD_PROBLEM_INVALID_FORMAT:
        host.alert(parent, format(L"Cannot load '%ls' \u2013 the file format is invalid.", path), false);
        return false;
    case PVNLib::LOAD_PROBLEM_SHORTCUT_TARGET_MISSING:
        if (!host.is_restore_start())
            host.alert(parent, L"Cannot load one or more shortcuts \u2013 the filter file could not be found.", false);
        return false;
    case PVNLib::LOAD_PROBLEM_INVALID_PRESETS:
        host.alert(
            parent,
            format(L"Cannot load presets for filter '%ls' \u2013 the filter presets file format is invalid.", path),
            false);
        return false;
    default:
        return false;
    }
}

bool LoadProblemMessages::is_update_available(const PVNLib::Version& required, const PVNLib::Version& latest)
{
    return latest.get_major() > required.get_major() ||
           (latest.get_major() == required.get_major() && latest.get_minor() >= required.get_minor());
}

std::wstring LoadProblemMessages::missing_version_message(const PVNLib::Version& required, const std::wstring& path,
                                                          const PVNLib::Version& latest)
{
    return format(L"The Parvane version %ls required by filter \"%ls\"\ndoes not exist \u2013 the latest version "
                  L"available is %ls.",
                  required.to_string().c_str(), path.c_str(), latest.to_string().c_str());
}

} // namespace PVN
