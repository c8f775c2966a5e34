// What the main window does with its tabs' previews for its areas: the active tab's view and preview, its filter
// chosen or left, its preview rendered again, its preview size and render progress, a
// document shown in a tab of its own, a new tab, the viewing time counted, the render strip's channel and layout,
// the notice before saving a discrete filter, Show Border and Show Original, and whether the
// clipboard's image can be pasted. The browser form implements
// it. UI thread only.
#pragma once

#include <cstdint>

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

class Document;
class DocumentView;

class PreviewTabs
{
public:
    // The active tab's view and its preview; null while no tab is active.
    virtual DocumentView* active_view() const = 0;
    virtual Controls::FilterPreview* active_preview() const = 0;
    // Loads the filter into the active document and starts its preview.
    virtual void select_filter(PVNLib::FilterInfo* filter) = 0;
    // Leaves the active document's filter: its session kept, its use recorded, a source image still being read
    // given up, the side pages cleared and the filter unloaded.
    virtual void leave_filter() = 0;
    // Starts the preview's rendering; with keep_results the blocks already rendered stay for the next queue
    // instead of the result caches being cleared (once).
    virtual void restart_preview(bool keep_results) = 0;
    // The active render-ready document's view loads the images its filter needs, the presets unavailable and the
    // list's thumbnails stopped meanwhile.
    virtual void begin_filter_images_loading() = 0;
    // After the source image, the selection, the draft mode or the filter changed outside: the active tab takes
    // the working image size, its filter renders at that size (the filter's size follows the image by the size
    // ratio the document recorded; while a selection loads the settings stay) and the preview starts again.
    virtual void refresh_preview() = 0;
    // A document that shows a built-in picture keeps that picture's id in its filter's current preset, so that
    // the preset stored for the filter names the picture it was left on.
    virtual void sync_preset_preview_image() = 0;
    // The active document renders its result (0) or an anti-aliasing diagnostic picture (1 zones, 2 edges); Show
    // Diagnostics marks it.
    virtual void set_output_type(std::int32_t type) = 0;
    // After a change of the filter's settings: the time spent on the library filter so far is counted, then the
    // preview renders again.
    virtual void restart_after_change() = 0;
    // The active document's preview reduced or at the picture's size, by the option and the picture's size.
    virtual void update_preview_size() = 0;
    // The current render's completed percentage.
    virtual std::int32_t get_render_progress() const = 0;
    // Shows the document in a tab of its own, made active, with its source image until a filter is chosen.
    virtual void open_tab(Document* document) = 0;
    virtual void new_tab() = 0;
    // The time spent on the library filter so far is counted.
    virtual void account_viewing_time() = 0;
    // Makes the channel the one the preview shows; it joins the offered channels when it was not among them.
    virtual void select_render_channel(std::uint64_t channel, bool remember) = 0;
    virtual void layout_render_strip(bool force) = 0;
    virtual void warn_discrete_filter() = 0;
    virtual void set_show_original(bool on) = 0;
    // Answers true (and changes nothing) when the library holds no filter at all.
    virtual bool set_show_border(bool show) = 0;
    // The current item, when it is a library filter, becomes the filter whose viewing time is counted.
    virtual void remember_viewed_filter_id() = 0;
    virtual bool can_paste_image() const = 0;

protected:
    ~PreviewTabs() = default;
};

} // namespace PVN
