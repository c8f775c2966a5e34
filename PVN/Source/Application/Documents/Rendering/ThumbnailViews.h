// What the thumbnail storages ask of the views that show their thumbnails, so that visible ones render first:
// the filter list, the presets list of the presets panel and the filter editor's workspace each implement one.
#pragma once

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace PVNLib
{
class ComponentManager;
class FilterInfo;
class RenderableComponent;
class RenderingBlock;
}

namespace PVN
{

// A list whose items carry data pointers (the browser's filter list carries FilterInfo pointers).
class IVisibleListItems
{
public:
    virtual ~IVisibleListItems() = default;
    // The index of the item whose data is the pointer, −1 when none.
    virtual std::int32_t find_item(const void* data) = 0;
    virtual bool is_item_visible(std::int32_t index) = 0;
};

// The presets list of the presets panel: items by preset index, a visible range.
class IPresetListView
{
public:
    virtual ~IPresetListView() = default;
    // The filter whose presets the panel lists, or null.
    virtual PVNLib::FilterInfo* get_filter_info() = 0;
    virtual bool is_item_visible(std::int32_t index) = 0;
    // −1 when no item is visible.
    virtual std::int32_t get_first_visible_item() = 0;
    virtual std::int32_t get_last_visible_item() = 0;
};

// The filter editor's workspace: the items of components with their thumbnail blocks.
class IThumbnailWorkspace
{
public:
    virtual ~IThumbnailWorkspace() = default;
    virtual bool is_thumbnail_visible(const PVNLib::RenderableComponent* component) = 0;
    virtual bool is_component_selected(const PVNLib::RenderableComponent* component) = 0;
    // The component's item rectangle and the visible area, in workspace units.
    virtual Zelk::Graphics::Rect get_item_rectangle(const PVNLib::RenderableComponent* component) = 0;
    virtual Zelk::Graphics::Rect get_visible_rect() = 0;
    // The thumbnail block of the component's item; the workspace keeps it until the item goes.
    virtual PVNLib::RenderingBlock* get_preview_block(const PVNLib::RenderableComponent* component) = 0;
    // The same block, shared: a render holding it writes into it even when the item is made anew or goes.
    virtual std::shared_ptr<PVNLib::RenderingBlock> share_preview_block(
        const PVNLib::RenderableComponent* component) = 0;
    // The manager of the edited filter (its root map decides which components feed the result).
    virtual PVNLib::ComponentManager& get_component_manager() = 0;
};

} // namespace PVN
