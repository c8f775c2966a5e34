// The filter editor's workspace as the editor thumbnail storage sees it: which components show a
// thumbnail, which are selected, where their boxes lie and which block each box renders into.
#pragma once

#include "Application/Documents/Rendering/ThumbnailViews.h"

namespace Controls
{
class FilterEditor;
}

namespace PVN
{

class WorkspaceThumbnailView : public IThumbnailWorkspace
{
public:
    explicit WorkspaceThumbnailView(Controls::FilterEditor& workspace) : m_workspace(workspace) {}

    // A thumbnail is shown when its box is on the group level shown and in the view. A component
    // without a box (deleted, or a note) is not shown, not selected and has no block.
    bool is_thumbnail_visible(const PVNLib::RenderableComponent* component) override;
    bool is_component_selected(const PVNLib::RenderableComponent* component) override;
    Zelk::Graphics::Rect get_item_rectangle(const PVNLib::RenderableComponent* component) override;
    Zelk::Graphics::Rect get_visible_rect() override;
    PVNLib::RenderingBlock* get_preview_block(const PVNLib::RenderableComponent* component) override;
    std::shared_ptr<PVNLib::RenderingBlock> share_preview_block(const PVNLib::RenderableComponent* component) override;
    PVNLib::ComponentManager& get_component_manager() override;

private:
    // The box of the component with a thumbnail block, or null.
    bool has_thumbnail_box(const PVNLib::RenderableComponent* component) const;

    Controls::FilterEditor& m_workspace;
};

} // namespace PVN
