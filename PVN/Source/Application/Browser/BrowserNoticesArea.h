// The main window's notices and online hand-over: the online library's windows when they are given, and how web
// pages are opened (the desktop's browser, or a test's stand-in), and the notices of the documents' strip. The form
// owns one; the links' work is the window's, through LibraryLinks, the notices go to the active tab's strip
// (PreviewTabs) and the library links are the documents area's (DocumentsArea); the bodies are BrowserNotices.cpp
// and BrowserLibraryWindows.cpp. UI thread only.
#pragma once

#include "Application/Browser/NoticesArea.h"

#include "Zelk_Core/Object.h"

#include <functional>
#include <string>

namespace Controls
{
class ControlNotificationEventArgs;
class MessageEventArgs;
} // namespace Controls

namespace PVN
{

class BrowserOnlineLibrary;
class BrowserWindow;
class DocumentsArea;
class LibraryLinks;
class PreviewTabs;
class NotifyManager;
namespace NoticeTexts
{
struct Notice;
}

class BrowserNoticesArea : public NoticesArea, public virtual Zelk::Features::NonCopyable
{
public:
    BrowserNoticesArea(BrowserWindow& window, LibraryLinks& links, PreviewTabs& tabs, DocumentsArea& documents)
        : m_window(window), m_links(links), m_tabs(tabs), m_documents(documents)
    {
    }

    NotifyManager* active_notices() const override;
    void add_notice(const NoticeTexts::Notice& notice) override;
    BrowserOnlineLibrary* get_online_library() const override { return online_library; }
    void offer_library_windows();
    void on_library_link(const Controls::ControlNotificationEventArgs& arguments);
    void on_notice_link(const Controls::MessageEventArgs& arguments);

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

private:
    BrowserWindow& m_window;
    LibraryLinks& m_links;
    PreviewTabs& m_tabs;
    DocumentsArea& m_documents;
};

} // namespace PVN
