// What the filter editor's preview area offers to the areas that ask for the workspace's thumbnails again: the
// request, held back while the update lock holds and run on its release. The preview area implements it. UI
// thread only.
#pragma once

#include <cstdint>

namespace PVN
{

class EditorThumbnailRefresh
{
public:
    virtual ~EditorThumbnailRefresh() = default;

    // Mode 1 asks for every thumbnail again (forced), 0 for those still missing.
    virtual void refresh_thumbnails(std::uint32_t mode) = 0;
};

} // namespace PVN
