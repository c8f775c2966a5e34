// What the filter editor's preview area offers to the editing about the workspace selection it follows: the
// selected items, and whether Group and Ungroup apply to them. The preview area implements it. UI thread only.
#pragma once

#include "Application/Editor/EditorSelectedItem.h"

#include <vector>

namespace PVN
{

class EditorSelectionView
{
public:
    virtual ~EditorSelectionView() = default;

    virtual std::vector<EditorSelectedItem> get_selected_items() const = 0;
    virtual bool has_groupable_selection() const = 0;
    virtual bool can_ungroup() const = 0;
};

} // namespace PVN
