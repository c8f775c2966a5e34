// What the main window asks of the online library: its windows (program and filter updates, downloads, the
// submit wizard, the structure update) and the follow-ups of a load problem. The online library's windows
// implement it; until one is given to the window, its commands are disabled and the notices' links that lead
// there do nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{
class Control;
}

namespace PVNLib
{
class FilterInfo;
class Version;
} // namespace PVNLib

namespace PVN
{

class BrowserOnlineLibrary
{
public:
    virtual ~BrowserOnlineLibrary() = default;

    // Tools > "Updates...": the connection, then the no-updates message or the program update window.
    virtual void check_program_updates(Controls::Control* parent) = 0;
    // "Download More Filters..." and the library links: the download window (false) or the filter updates
    // window (true); the number of filters it downloaded or updated.
    virtual std::uint32_t run_library_window(Controls::Control* parent, bool filter_updates) = 0;
    // The structure update under a connection window with the progress text; false when it did not run.
    virtual bool update_library_structure(Controls::Control* parent, const std::wstring& progress_text) = 0;
    // Filter > "Submit To Library...": the submit wizard for a user filter that passed the picture check, with
    // the filter's type and the problems found in its presets and graph.
    virtual void submit_filter(Controls::Control* parent, PVNLib::FilterInfo& filter, std::int32_t filter_type,
                               const std::vector<std::int32_t>& problems) = 0;
    // The load problem's follow-up: the program update that reaches the version the filter file needs.
    virtual void check_for_update(Controls::Control* parent, const PVNLib::Version& required,
                                  const std::wstring& path) = 0;
};

} // namespace PVN
