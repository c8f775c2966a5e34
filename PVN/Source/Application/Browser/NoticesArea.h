// What the main window's notices area offers its other areas: a notice shown in the active tab's strip, that
// strip, and the online library's windows when the window was given them. The notices area (BrowserNoticesArea)
// implements it. UI thread only.
#pragma once

namespace PVN
{

class BrowserOnlineLibrary;
class NotifyManager;
namespace NoticeTexts
{
struct Notice;
}

class NoticesArea
{
public:
    // The active tab's notices strip, or null.
    virtual NotifyManager* active_notices() const = 0;
    // Shows the notice in the active tab's strip (nothing for an empty text or without a strip).
    virtual void add_notice(const NoticeTexts::Notice& notice) = 0;
    // The online library's windows; null until they are given to the window.
    virtual BrowserOnlineLibrary* get_online_library() const = 0;

protected:
    ~NoticesArea() = default;
};

} // namespace PVN
