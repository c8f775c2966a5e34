// What the main window's documents area offers its other areas: its documents view (the tabs), the active tab's
// document and its view, whether no tab is open, whether the active document is ready to render, and the note of
// its filter's use. The documents area (BrowserDocumentsArea) implements it. UI thread only.
#pragma once

namespace PVN
{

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

protected:
    ~DocumentsArea() = default;
};

} // namespace PVN
