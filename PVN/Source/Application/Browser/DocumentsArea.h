// What the main window's documents area offers its other areas: its documents view (the tabs), the active tab's
// document and its view, whether no tab is open, whether the active document is ready to render, the note of
// its filter's use, and the controls of its tool row and the colour inspector. The documents area
// (BrowserDocumentsArea) implements it. UI thread only.
#pragma once

namespace Controls
{
class CheckBox;
class LinkLabel;
class SegmentedControl;
} // namespace Controls

namespace PVN
{

class ColorInspectorForm;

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
    // The active document's filter goes to the top of Recent with its time of use.
    virtual void note_filter_use() = 0;

    // The tool row's controls (null until the window has built them).
    virtual Controls::SegmentedControl* get_tool_buttons() const = 0;
    virtual Controls::CheckBox* get_show_border_check() const = 0;
    virtual Controls::CheckBox* get_show_original_check() const = 0;
    virtual Controls::LinkLabel* get_download_filters_link() const = 0;
    virtual Controls::LinkLabel* get_filter_library_link() const = 0;
    // The window that follows the pointer while a rendered pixel is inspected, or null.
    virtual ColorInspectorForm* get_color_inspector() const = 0;

protected:
    ~DocumentsArea() = default;
};

} // namespace PVN
