// What the main window's side pages area offers its other areas: the check that a filter is loaded for the pages,
// the state without documents, a chosen preset's images loading and their end, an export run's render progress,
// the settings controls brought to the active render's settings, and a map control's picture still being read
// given up (before the storage it reads into goes). The side pages
// area (BrowserControlsArea) implements it. UI thread only.
#pragma once

namespace PVN
{

class SidePagesArea
{
public:
    // StateError "Filter was not opened in Filter Browser form." without a render-ready document and filter.
    virtual void check_filter_loaded() const = 0;
    // Every tab was closed (on) or one is open again: the window shows it.
    virtual void set_no_documents(bool on) = 0;
    // A chosen preset's images are being loaded; their load ended.
    virtual bool is_loading_preset() const = 0;
    virtual void on_preset_images_loaded() = 0;
    virtual void on_export_render_progress() = 0;
    // The size, variation and seamless controls, the preview's tiles and border and the seamless region follow
    // the active document's render settings (after a new source image, for one).
    virtual void update_settings_controls() = 0;
    // The randomizer's history starts again with the active document's current settings.
    virtual void restart_randomize_history() = 0;
    virtual void drop_map_image_load() = 0;
    // The thumbnails of the filter's controls stop while a source image loads, and render again once it ended.
    virtual void stop_control_thumbnails() = 0;
    virtual void restart_control_thumbnails() = 0;

protected:
    ~SidePagesArea() = default;
};

} // namespace PVN
