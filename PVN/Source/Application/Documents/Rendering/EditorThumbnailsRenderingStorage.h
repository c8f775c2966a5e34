// Thumbnails of the components in the filter editor's workspace, each rendered into the block of the
// component's own item: shown ones first (selected, deepest in the graph and feeding the result first), the
// others nearest to the view first.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

#include <memory>
#include <string>

namespace PVN
{

class IThumbnailWorkspace;

class EditorThumbnailsRenderingStorage : public ThumbnailRenderingStorage
{
public:
    explicit EditorThumbnailsRenderingStorage(IThumbnailWorkspace* workspace);
    ~EditorThumbnailsRenderingStorage() override;

    bool add_component(PVNLib::RenderableComponent* component);
    // Drops every item of the component of that name (renamed or deleted); refused while an item renders.
    void remove_component_items(const std::wstring& name);

    // Takes the item's block from the workspace on the manager's thread, before the item goes to its worker:
    // the worker renders into that block and never reads the workspace, which the interface thread changes.
    // The storage shares the block until the next item starts, so that a box made anew or removed while its
    // thumbnail renders frees no block the worker writes.
    void item_starting(const QueueItem& item) override;
    // Whether the item rendered (or renders) into that block: false once the item's box has been made anew
    // with a block of its own, whose thumbnail the finished render is not.
    bool rendered_into(const QueueItem& item, const PVNLib::RenderingBlock& block) const;

protected:
    PVNLib::RenderTarget make_target(const QueueItem& item, bool writing) const override;
    std::vector<QueueItem> reorder(const std::vector<QueueItem>& items) override;

private:
    PVNLib::RenderingBlock& find_block(const QueueItem& item) const;

    IThumbnailWorkspace* m_workspace;
    // The item handed to the worker and its block, set when it starts (one item renders at a time).
    QueueItem m_started_item;
    std::shared_ptr<PVNLib::RenderingBlock> m_started_block;
};

} // namespace PVN
