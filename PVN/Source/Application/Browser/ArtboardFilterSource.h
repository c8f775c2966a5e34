// The project filter box's view of an artboard's filter: its name and author (read from its file when needed)
// and its thumbnail in the library, drawn by the library visuals. The box's artboard is a PVN::Artboard.
#pragma once

#include "Controls/Preview/ProjectFilterSource.h"

namespace PVN
{

class FilterStorageVisual;

class ArtboardFilterSource : public Controls::ProjectFilterSource
{
public:
    explicit ArtboardFilterSource(FilterStorageVisual& visual) : m_visual(visual) {}

    FilterTexts get_filter(const void* artboard) override;
    bool draw_thumbnail(const void* artboard, Zelk::GraphicsContext& context,
                        const Zelk::Graphics::Rect& rect) override;
    void draw_placeholder(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect) override;
    Zelk::NativeFont* get_text_font(bool small) override;

private:
    FilterStorageVisual& m_visual;
};

} // namespace PVN
