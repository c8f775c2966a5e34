// Thumbnails of the components in the filter editor's workspace, each rendered into the block of the
// component's own item: shown ones first (selected, deepest in the graph and feeding the result first), the
// others nearest to the view first.
#pragma once

#include "Application/Documents/Rendering/ThumbnailRenderingStorage.h"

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

protected:
    PVNLib::RenderTarget make_target(const QueueItem& item, bool writing) const override;
    std::vector<QueueItem> reorder(const std::vector<QueueItem>& items) override;

private:
    IThumbnailWorkspace* m_workspace;
};

} // namespace PVN
