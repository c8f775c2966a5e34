// The editor's view of a filter as the filter file keeps it in its "FilterEditor" item: the workspace's
// thumbnail size, the preview's zoom and scroll position and the component the preview is locked on. A missing
// child leaves its default; a child without a parameter it must hold fails with the item's
// DataParameterNotFound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace PVNLib::Serialization
{
class DataItem;
}

namespace PVN
{

struct EditorViewport
{
    std::int32_t zoom_factor = 1;
    std::int32_t left = 0;
    std::int32_t top = 0;
    friend bool operator==(const EditorViewport&, const EditorViewport&) = default;
};

struct EditorViewState
{
    // 0 small, 1 medium, 2 large.
    std::int32_t thumbnail_size = 1;
    // None: the default view (actual pixels, then zoomed to fit).
    std::optional<EditorViewport> viewport;
    // Empty: the preview is not locked.
    std::wstring locked_component;
};

// Reads the view state from a filter's data item (its root "Filter" item); null or an item without
// "FilterEditor" gives the defaults.
EditorViewState read_editor_view_state(const PVNLib::Serialization::DataItem* filter_item);

// Writes "Viewport" and "LockPreview" into the "FilterEditor" item (the workspace writes its own layout and
// the thumbnail size there first). "Locked" tells whether the preview is locked; the locked component's name is
// empty when it is not, or when the lock holds no component.
void write_editor_view_state(PVNLib::Serialization::DataItem& editor_item, const EditorViewport& viewport, bool locked,
                             const std::wstring& locked_component);

} // namespace PVN
