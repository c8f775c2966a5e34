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
    // What a download of library filters by family number came to.
    struct FamilyDownload
    {
        // The connection failed or was cancelled, the list of filters could not be fetched, or the library
        // needs a newer program.
        bool failed = false;
        // The families the library offered and that were marked for download, in the order of its lists.
        std::vector<std::int32_t> downloaded;
        // The family to show afterwards: the last one found downloaded or already installed; 0 for none.
        std::int32_t last = 0;
    };

    virtual ~BrowserOnlineLibrary() = default;

    // Tools > "Updates...": the connection, then the no-updates message or the program update window.
    virtual void check_program_updates(Controls::Control* parent) = 0;
    // "Download More Filters..." and the library links: the download window (false) or the filter updates
    // window (true); the number of filters it downloaded or updated.
    virtual std::uint32_t run_library_window(Controls::Control* parent, bool filter_updates) = 0;
    // The connection result codes.
    static constexpr std::int32_t CONNECTED = 1;
    static constexpr std::int32_t NEEDS_NEWER_PROGRAM = 4;

    // The connection window ("Connecting to the server"): CONNECTED, NEEDS_NEWER_PROGRAM (nothing shown yet), or
    // another code when the connection failed (told in its window) or was cancelled.
    virtual std::int32_t connect(Controls::Control* parent) = 0;
    // The connection window's structure update with the progress text, over a connection made before; true when
    // it completed (a failure is told in its window).
    virtual bool run_structure_update(Controls::Control* parent, const std::wstring& progress_text) = 0;
    // A library that needs a newer program: the question under the title "Filter Library", and on Yes the
    // program update.
    virtual void offer_program_update(Controls::Control* parent, const std::wstring& question) = 0;
    // The question a structure update asks when the library needs a newer program.
    static constexpr const wchar_t* NEWER_PROGRAM_QUESTION =
        L"To access the Filter Library, you must have a newer version\nof Parvane. Update now?";
    // Connects, and when connected runs the structure update; a library that needs a newer program offers the
    // program update. Returns the connection's code: CONNECTED when the update ran, whatever its outcome.
    std::int32_t update_library_structure(Controls::Control* parent, const std::wstring& progress_text)
    {
        const std::int32_t code = connect(parent);
        if (code == CONNECTED)
            run_structure_update(parent, progress_text);
        else if (code == NEEDS_NEWER_PROGRAM)
            offer_program_update(parent, NEWER_PROGRAM_QUESTION);
        return code;
    }
    // Filter > "Submit To Library...": the submit wizard for a user filter that passed the picture check, with
    // the filter's type and the problems found in its presets and graph.
    virtual void submit_filter(Controls::Control* parent, PVNLib::FilterInfo& filter, std::int32_t filter_type,
                               const std::vector<std::int32_t>& problems) = 0;
    // The start-up check for updates the user agreed to: a connection window ("Connecting to the server"), then
    // a second one that checks for filter updates ("Checking for updates"), whose result reaches the main window
    // as the library client's update result; a library that needs a newer program offers the program update.
    virtual void check_library_updates(Controls::Control* parent) = 0;
    // The usage statistics the user agreed to send: a connection window, then a second one that sends them; a
    // library that needs a newer program offers the program update. True when they were sent.
    virtual bool send_usage_statistics(Controls::Control* parent) = 0;
    // The load problem's follow-up: the program update that reaches the version the filter file needs.
    virtual void check_for_update(Controls::Control* parent, const PVNLib::Version& required,
                                  const std::wstring& path) = 0;
    // The library filters of outside requests that the local library lacks: connects, gets the list of filters
    // and downloads those the library offers, each under a connection window; a family that needs a newer
    // program offers the download page.
    virtual FamilyDownload download_families(Controls::Control* parent, const std::vector<std::int32_t>& families) = 0;
};

} // namespace PVN
