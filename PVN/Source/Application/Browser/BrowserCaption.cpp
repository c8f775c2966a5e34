#include "Application/Browser/BrowserCaption.h"

#include "Zelk_IO/Utils.h"

namespace PVN
{

std::wstring BrowserCaption::make(const Project& project, const std::wstring& product)
{
    std::wstring caption;
    if (project.open)
    {
        if (project.modified)
            caption += L"* ";
        caption += project.path.empty() ? std::wstring(L"Untitled Project") : Zelk::IO::get_file_name(project.path);
        caption += L" - ";
    }
    return caption + product + L".0";
}

} // namespace PVN
