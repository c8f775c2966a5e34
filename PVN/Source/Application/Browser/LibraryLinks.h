// What the main window does for the links of its notices and for the online library: a notice's link, the
// filter library's web page or download window, and the online library's change of the library (before and
// after), and the report of a library load problem with the structure update it offers. The browser form
// implements it. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace Zelk::Events
{
class BaseEventArgs;
} // namespace Zelk::Events

namespace PVN
{

class LibraryLinks
{
public:
    // A click on a link of a notice in the documents' strip; an unknown id does nothing.
    virtual void on_link_clicked(const std::wstring& id) = 0;
    // The web page with the option UseWebLibrary, else the download window.
    virtual void open_filter_library() = 0;
    virtual void on_library_changing(const Zelk::Events::BaseEventArgs& arguments) = 0;
    virtual void on_library_updated(const Zelk::Events::BaseEventArgs& arguments) = 0;
    // Reports the recorded load problem and runs the structure update the user agreed to; the update's
    // connection result code, 0 when no update was asked for.
    virtual std::int32_t report_load_problem_and_update() = 0;

protected:
    ~LibraryLinks() = default;
};

} // namespace PVN
