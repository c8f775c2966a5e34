// What the main window's import area offers its other areas: the project's default folder, the filters that wait
// for their import into it, whether the next import gives the current artboard the imported filter, and the
// artboard's filter box drawn again. The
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

protected:
    ~ProjectImport() = default;
};

} // namespace PVN
