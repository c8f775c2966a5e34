// The finished blocks of a document's preview render as the preview reads them when their turn to be
// fetched comes: the last finished item of each block, read from the document's preview storage while
// that item is still completed (a new render forgets it) and no worker renders its block again (that
// render's result queues the block anew). Everything runs on the user-interface thread, where the
// rendering manager hands items out, so no worker writes a block between the check and the read.
#pragma once

#include "Controls/Preview/RenderedBlockSource.h"

#include "PVNLib/Rendering/RenderingStorage.h"

#include <cstdint>
#include <map>
#include <utility>

namespace PVN
{

class Document;

class DocumentViewBlocks : public Controls::RenderedBlockSource
{
public:
    explicit DocumentViewBlocks(Document* document) : m_document(document) {}

    // Remembers the finished item; the rectangle of its target (its cell of the result caches).
    Zelk::Graphics::IntRect finished(const PVNLib::RenderingStorage::QueueItem& item);
    void clear() { m_items.clear(); }

    bool read_finished_target(const Zelk::Graphics::IntRect& rect,
                              std::vector<Controls::RenderedBlock>& blocks) override;
    void release_read_target() override;

private:
    Document* m_document;
    std::map<std::pair<std::int32_t, std::int32_t>, PVNLib::RenderingStorage::QueueItem> m_items;
};

} // namespace PVN
