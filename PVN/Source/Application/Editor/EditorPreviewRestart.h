// What the filter editor's preview area offers to the images: the preview's render started again and the
// workspace's thumbnails asked for again, after the picture changed. The preview area implements it. UI thread
// only.
#pragma once

#include "Application/Editor/EditorThumbnailRefresh.h"

namespace PVN
{

class EditorPreviewRestart : public EditorThumbnailRefresh
{
public:
    // The preview's render from its first pass.
    virtual void start_preview() = 0;
};

} // namespace PVN
