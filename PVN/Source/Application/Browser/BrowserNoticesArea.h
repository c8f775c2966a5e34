// The main window's notices and online hand-over: the online library's windows when they are given, and how web
// pages are opened (the desktop's browser, or a test's stand-in).
#pragma once

#include <functional>
#include <string>

namespace PVN
{

class BrowserOnlineLibrary;

struct BrowserNoticesArea
{
    // Not owned; null until the online library is given to the window.
    BrowserOnlineLibrary* online_library = nullptr;
    // Opens a checked web address; the desktop's browser when empty.
    std::function<bool(const std::wstring& address)> url_opener;
    // The user agreed at the first show to a check for updates: its first result without updates is told.
    bool report_no_updates = false;
    // Only the first update result is told.
    bool update_check_handled = false;
    // The filter shown before the online library changed the library, selected again after.
    std::wstring library_reselect_id;
};

} // namespace PVN
