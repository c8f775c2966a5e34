// What the filter editor's editing offers to the window parts' events about the preview: its zoom items, the
// Lock Preview check box's lock and the entries of its context menu. The editing area implements it. UI thread
// only.
#pragma once

#include "Application/Editor/EditorContextEntry.h"

#include <vector>

namespace PVN
{

class EditorPreviewCommands
{
public:
    virtual ~EditorPreviewCommands() = default;

    // Enables the zoom items and sets the preview's border from the zoom factor; false disables them all.
    virtual void update_preview_menu(bool enabled) = 0;
    // The Lock Preview check box was clicked: the lock follows its new state.
    virtual void follow_preview_lock_box() = 0;
    // Copy Image, Paste Image, the zoom commands and Show Border, each enabled as the main menu allows it.
    virtual std::vector<EditorContextEntry> preview_menu_entries() const = 0;
};

} // namespace PVN
