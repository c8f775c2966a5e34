// What the main window's documents area offers its other areas: its documents view (the tabs), the active tab's
// document and its view, whether no tab is open, whether the active document is ready to render, the note of
// its filter's use, the preset's channel and the settings written to the active document, the state without
// documents, and its controls (the tool row, the render strip, the buttons, the colour inspector) and the images
// its filters load. The documents area
// (BrowserDocumentsArea) implements it. UI thread only.
#pragma once

#include <string>

namespace Controls
{
class CheckBox;
class LinkLabel;
class PushButton;
class SegmentedControl;
} // namespace Controls

namespace PVNLib
{
class DataExchangeStorage;
class Preset;
struct RenderingSettings;
} // namespace PVNLib

namespace PVN
{

class BrowserRenderStrip;
class IColorInspector;

class Document;
class DocumentView;
class DocumentsViewControl;

class DocumentsArea
{
public:
    // The tabs with their previews; null until the window has built them.
    virtual DocumentsViewControl* get_view() const = 0;
    // The application's document of the active tab, or null.
    virtual Document* get_active_document() const = 0;
    // The active document's view among the tabs, or null.
    virtual DocumentView* find_active_view() const = 0;
    // Every tab is closed.
    virtual bool has_no_documents() const = 0;
    // A tab is open and its document is ready to render.
    virtual bool is_render_ready() const = 0;
    // The active document's filter goes to the top of Recent with its time of use; a changed setting of an
    // artboard's project filter marks the project changed.
    virtual void note_filter_use() = 0;
    // Every tab was closed (on) or one is open again.
    virtual void set_no_documents(bool on) = 0;
    // The active preview's render is over (or starts again: false).
    virtual void set_preview_complete(bool complete) = 0;
    // A tab is being set up: its preview's zooms are the layout's, not the user's.
    virtual void set_opening_tab(bool opening) = 0;
    // An artboard's tab was activated: the next refresh of the preview selects the artboard's filter.
    virtual void set_pending_artboard_filter() = 0;
    // The commands that replace the picture (Blank..., Open..., Selection) are allowed with enable unless an
    // artboard's tab is shown; Save Image As... follows enable alone.
    virtual void enable_image_commands(bool enable) = 0;
    // Writes the settings to the active document when they differ; true when they did.
    virtual bool write_settings(const PVNLib::RenderingSettings& settings) = 0;
    // The preset's channel shown and offered; whether the preset was made on another built-in picture.
    virtual void apply_preset_channel(const PVNLib::Preset& preset) = 0;
    virtual bool preset_needs_other_preview_image(const std::wstring& preset_image) const = 0;
    virtual void rebuild_channel_controls() = 0;
    // The images the documents' filters load.
    virtual PVNLib::DataExchangeStorage* get_images() const = 0;

    // The tool row's controls (null until the window has built them).
    virtual Controls::SegmentedControl* get_tool_buttons() const = 0;
    virtual Controls::CheckBox* get_show_border_check() const = 0;
    virtual Controls::CheckBox* get_show_original_check() const = 0;
    virtual Controls::LinkLabel* get_download_filters_link() const = 0;
    virtual Controls::LinkLabel* get_filter_library_link() const = 0;
    virtual Controls::PushButton* get_actual_pixels_button() const = 0;
    virtual Controls::PushButton* get_filter_editor_button() const = 0;
    virtual Controls::PushButton* get_apply_button() const = 0;
    virtual BrowserRenderStrip* get_render_strip() const = 0;
    // The window that follows the pointer while a rendered pixel is inspected, or null.
    virtual IColorInspector* get_color_inspector() const = 0;

protected:
    ~DocumentsArea() = default;
};

} // namespace PVN
