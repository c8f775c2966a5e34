// What the main window's import area offers its other areas: the project's default folder, the filters that wait
// for their import into it, whether the next import gives the current artboard the imported filter, the
// artboard's filter box drawn again, and the library column's mode for a tab. The
// import area (BrowserImportArea) implements it. UI thread only.
#pragma once

#include <optional>
#include <string>

namespace PVNLib
{
class FilterCategoryProject;
} // namespace PVNLib

namespace PVN
{

class Document;

class ProjectImport
{
public:
    // The open project's default folder, or null.
    virtual PVNLib::FilterCategoryProject* default_project_folder() const = 0;
    // The filter (by offline id) waits for its import into the default folder, after those that wait already.
    virtual void queue_import(const std::wstring& offline_id) = 0;
    // The first waiting filter's offline id, taken off the queue; none when nothing waits.
    virtual std::optional<std::wstring> take_queued_import() = 0;
    // The next import is made to give the current artboard the imported filter.
    virtual void set_apply_to_artboard(bool apply) = 0;
    // The artboard's filter box, when it shows, draws again (its filter's thumbnail changed).
    virtual void repaint_filter_preview() = 0;
    // The artboard's filter box, when there is one, draws again, shown or not.
    virtual void invalidate_filter_preview() = 0;
    // The tab's mode: its artboard's filter, or the library.
    virtual void enter_tab_mode(const Document& document) = 0;

protected:
    ~ProjectImport() = default;
};

} // namespace PVN
