// What the main window does with its side pages for its areas: the pages showing a filter (or nothing), and the
// Lighting page shown or hidden for the filter.
// The browser form implements it. UI thread only.
#pragma once

#include <cstdint>

namespace PVNLib
{
class FilterInfo;
} // namespace PVNLib

namespace PVN
{

class ArtboardFilterState;

class SidePages
{
public:
    // The Lighting page shows for a lit filter only, in the panel's mode of the filter's type; it is selected
    // again when the user had it selected before a filter without lighting hid it.
    virtual void update_lighting_tab() = 0;
    // 0 a surface-lit filter, 1 a physically based one; RuntimeError without a lighting panel.
    virtual void set_lighting_panel_mode(std::int32_t mode) = 0;
    // The settings controls follow the render's settings and, given a state the filter was left in, the Lighting
    // page takes that state's selection back, in one update of the page.
    virtual void restore_lighting_state(const ArtboardFilterState* state) = 0;
    // The filter's pages (presets, settings, lighting, about) show the filter, or nothing. With images_pending the
    // Settings page's thumbnails wait until the filter's pictures are loaded.
    virtual void show_about(PVNLib::FilterInfo* filter, bool images_pending = false) = 0;
    // The Settings and Presets pages let go of the filter they show (a tab is left; the next one fills them).
    virtual void clear_settings_page() = 0;
    // Builds the Settings page's controls of the active document's filter once they are loaded into the page.
    virtual void build_filter_controls(PVNLib::FilterInfo& filter) = 0;

protected:
    ~SidePages() = default;
};

} // namespace PVN
