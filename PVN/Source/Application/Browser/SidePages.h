// What the main window does with its side pages for its areas: the Lighting page shown or hidden for the filter.
// The browser form implements it. UI thread only.
#pragma once

namespace PVN
{

class SidePages
{
public:
    // The Lighting page shows for a lit filter only, in the panel's mode of the filter's type; it is selected
    // again when the user had it selected before a filter without lighting hid it.
    virtual void update_lighting_tab() = 0;

protected:
    ~SidePages() = default;
};

} // namespace PVN
