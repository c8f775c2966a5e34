/*
 * Answers questions about component boxes from the workspace's item infos, looked up by component
 * name, and holds no state beyond the workspace reference. Thumbnail and block queries first pass
 * has_thumbnail_box, while selection and rectangle queries need only an item info. Absence gives
 * false or null, except that a missing rectangle or component manager throws.
 */
#include "Application/Workspace/WorkspaceThumbnailView.h"

#include "Controls/Workspace/FilterEditor.h"
#include "Controls/Workspace/GeneralComponentInfo.h"

#include "PVNLib/Graph/FilterComponent.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

bool WorkspaceThumbnailView::has_thumbnail_box(const PVNLib::RenderableComponent* component) const
{
    // Order matters: null is ruled out before get_name, and the info is fetched only for a name
    // the workspace knows.
    if (component == nullptr || !m_workspace.has_item_info(component->get_name()))
        return false;
    return m_workspace.find_item_info(component->get_name()).has_thumbnail();
}

bool WorkspaceThumbnailView::is_thumbnail_visible(const PVNLib::RenderableComponent* component)
{
    // The workspace keeps the boxes of every group level; only those of the level shown are on screen.
    return has_thumbnail_box(component) && component->get_group_name() == m_workspace.get_current_group() &&
           m_workspace.is_thumbnail_visible(component->get_name());
}

bool WorkspaceThumbnailView::is_component_selected(const PVNLib::RenderableComponent* component)
{
    return component != nullptr && m_workspace.has_item_info(component->get_name()) &&
           m_workspace.find_item_info(component->get_name()).is_selected();
}

Zelk::Graphics::Rect WorkspaceThumbnailView::get_item_rectangle(const PVNLib::RenderableComponent* component)
{
    // A box without a thumbnail still has a rectangle; only null or an unknown name throws.
    if (component == nullptr || !m_workspace.has_item_info(component->get_name()))
        throw Zelk::ArgumentError(L"The workspace shows no box of that component.");
    return m_workspace.get_item_rectangle(*component);
}

Zelk::Graphics::Rect WorkspaceThumbnailView::get_visible_rect()
{
    return m_workspace.get_visible_rect();
}

PVNLib::RenderingBlock* WorkspaceThumbnailView::get_preview_block(const PVNLib::RenderableComponent* component)
{
    // The pointer is non-owning, so callers must not delete it or count on it to keep the block
    // alive.
    return has_thumbnail_box(component) ? &m_workspace.get_preview_block(*component) : nullptr;
}

std::shared_ptr<PVNLib::RenderingBlock> WorkspaceThumbnailView::share_preview_block(
    const PVNLib::RenderableComponent* component)
{
    // Unlike get_preview_block, the result shares ownership, so the block lives at least as long
    // as the caller holds it.
    return has_thumbnail_box(component) ? m_workspace.share_preview_block(*component) : nullptr;
}

PVNLib::ComponentManager& WorkspaceThumbnailView::get_component_manager()
{
    PVNLib::ComponentManager* manager = m_workspace.get_component_manager();
    if (manager == nullptr)
        throw Zelk::StateError(L"Component manager is not yet initialized in the filter editor control");
    return *manager;
}

} // namespace PVN
