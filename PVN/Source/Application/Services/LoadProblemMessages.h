// Tells the user about the library's recorded load problem: one alert per problem code, with the follow-up the
// answer asks for (a program update check, the download page, or the library structure update of the caller).
#pragma once

#include "PVNLib/Core/Version.h"

#include <cstdint>
#include <string>

namespace Controls
{
class Control;
} // namespace Controls

namespace PVN
{

class LoadProblemMessages
{
public:
    // What the messages need of the program; the window that owns the online library implements it over its
    // alerts and services. Each alert and follow-up is shown over the parent control.
    class Host
    {
    public:
        virtual ~Host() = default;
        // An alert titled with the product name; with yes_no the answer is whether the user chose Yes.
        virtual bool alert(Controls::Control* parent, const std::wstring& message, bool yes_no) = 0;
        virtual void open_download_page(Controls::Control* parent) = 0;
        // Checks for a program update that opens the filter file of the version; the check's outcome is the host's.
        virtual void check_for_update(Controls::Control* parent, const PVNLib::Version& required,
                                      const std::wstring& path) = 0;
        // Whether the program started with "/restore" (the first start after a restored backup).
        virtual bool is_restore_start() = 0;
    };

    struct Problem
    {
        std::int32_t code = 1;
        PVNLib::Version required;
        std::wstring path;
    };

    // Shows the problem's alert; true only when the user agreed to update the library structure (problem 5).
    static bool report(const Problem& problem, Controls::Control* parent, Host& host);
    // Whether the latest program version opens filters that need the required one.
    static bool is_update_available(const PVNLib::Version& required, const PVNLib::Version& latest);
    // The text that says that no program version opens the filter.
    static std::wstring missing_version_message(const PVNLib::Version& required, const std::wstring& path,
                                                const PVNLib::Version& latest);
};

} // namespace PVN
