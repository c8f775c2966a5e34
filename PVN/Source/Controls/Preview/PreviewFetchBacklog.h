// The finished render targets a filter preview has yet to fetch into its display caches. The owner
// queues each target as it finishes; the preview fetches them in slices of a bounded number of pixels
// between inputs, the targets that meet the visible part of the image first, so that a burst of
// finished blocks never keeps a wheel notch or a click waiting. Each target is read from its source
// when its turn comes, so a target queued twice is fetched once, as it is then.
#pragma once

#include "Controls/Preview/PreviewImageCaches.h"
#include "Controls/Preview/RenderedBlockSource.h"

#include <cstddef>
#include <vector>

namespace Controls
{

class PreviewFetchBacklog
{
public:
    // The source the targets are read from (not owned); a new one drops the waiting targets.
    void set_source(RenderedBlockSource* source);
    RenderedBlockSource* get_source() const { return m_source; }

    // A finished target at the rectangle; one already waiting keeps its place.
    void add(const Zelk::Graphics::IntRect& rect);
    void clear() { m_waiting.clear(); }
    bool empty() const { return m_waiting.empty(); }
    std::size_t size() const { return m_waiting.size(); }

    // Fetches waiting targets, those meeting the visible rectangle first, while their rectangles come
    // to at most the bound of pixels (a single larger target is fetched alone); targets the source
    // refuses are dropped. Returns the rectangles fetched. A failing fetch leaves the rest waiting.
    std::vector<Zelk::Graphics::IntRect> fetch_slice(PreviewImageCaches& caches,
                                                     const PreviewImageCaches::FetchSettings& settings,
                                                     const Zelk::Graphics::IntRect& visible, std::size_t pixel_bound);

private:
    std::size_t next_index(const Zelk::Graphics::IntRect& visible) const;

    RenderedBlockSource* m_source = nullptr;
    std::vector<Zelk::Graphics::IntRect> m_waiting;
};

} // namespace Controls
