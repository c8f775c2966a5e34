// Small helpers the application's windows share: opening a web address, cleaning a text for a file name,
// loading an interface picture of a fixed size, and the filter library's category tree in a tree view.
#pragma once

#include "Controls/Lists/TreeView.h"
#include "Controls/NativeHandle.h"

#include <memory>
#include <string>

namespace Controls
{
class MaskedBitmap;
} // namespace Controls

namespace PVNLib
{
class FilterCategory;
}

namespace PVN
{

// The window that holds the control (the control itself for a form); none without one.
Controls::NativeHandle get_window_handle(const Controls::Control* control);

// Opens the address with the desktop's handler; when none can be started, says "Could not open a web
// browser." over the parent and answers false.
bool open_url(const std::wstring& address, const Controls::NativeHandle& parent, bool escape);

// Removes every \ / : * ? " < > | from the text.
void remove_invalid_file_name_chars(std::wstring& text);

// Reads the picture for the scale (the "@2x" file at scale 2 when it exists) into the slot; RuntimeError with
// the message when its size in points is not the expected one. The slot keeps its bitmap on any failure.
void load_checked_image(std::unique_ptr<Controls::MaskedBitmap>& slot, const std::wstring& path, int width,
                        int height, int scale, const std::wstring& message);

// Adds the category's own children (recursively) under the parent item (null: the top level).
void fill_category_tree(Controls::TreeView& view, Controls::TreeView::Item* parent,
                        PVNLib::FilterCategory& category);
// The item that holds the category; null for a null category.
Controls::TreeView::Item* find_category_entry(Controls::TreeView& view, const PVNLib::FilterCategory* category);

} // namespace PVN
