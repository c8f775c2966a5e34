// What the main window does with its tabs' previews for its areas: the active tab's view and preview, its filter
// chosen or left, a new tab, Show Border and Show Original, and whether the clipboard's image can be pasted. The browser form implements
// it. UI thread only.
#pragma once

namespace Controls
{
class FilterPreview;
} // namespace Controls

namespace PVNLib
{
class FilterInfo;
} // namespace PVNLib

namespace PVN
{

class DocumentView;

class PreviewTabs
{
public:
    // The active tab's view and its preview; null while no tab is active.
    virtual DocumentView* active_view() const = 0;
    virtual Controls::FilterPreview* active_preview() const = 0;
    // Loads the filter into the active document and starts its preview.
    virtual void select_filter(PVNLib::FilterInfo* filter) = 0;
    // Leaves the active document's filter: its session kept, its use recorded (unless record_use is false), a
    // source image still being read given up, the side pages cleared and the filter unloaded.
    virtual void leave_filter(bool keep_renderer = false, bool record_use = true) = 0;
    virtual void new_tab() = 0;
    virtual void set_show_original(bool on) = 0;
    // Answers true (and changes nothing) when the library holds no filter at all.
    virtual bool set_show_border(bool show) = 0;
    virtual bool can_paste_image() const = 0;

protected:
    ~PreviewTabs() = default;
};

} // namespace PVN
