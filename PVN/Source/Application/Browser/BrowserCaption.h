// The main window's title: "* " for a modified project, the project file's name (or "Untitled Project") and
// " - " while a project is open, then the product name with its major version and ".0".
#pragma once

#include <string>

namespace PVN
{

class BrowserCaption
{
public:
    struct Project
    {
        bool open = false;
        bool modified = false;
        // The project file; empty for a project that was never saved.
        std::wstring path;
    };

    // The product text is the product name with its major version, for example "Parvane 1".
    static std::wstring make(const Project& project, const std::wstring& product);
};

} // namespace PVN
