// The displayed picture of a zoomable preview as tiles in the engine's shared cache storage: a
// preview costs memory only for the tiles in use, and tiles pushed out of memory survive in a
// scratch file. Tiles are plain pixel rectangles, created filled with a background colour and
// written by the preview; the cache never renders into them.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"
#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>

namespace Controls
{

class PreviewBitmapCache : public PVNLib::BitmapCache, public virtual Zelk::Features::NonCopyable
{
public:
    // One tile: its part of the preview and its pixels (bytes red, green, blue and a fourth byte
    // that carries no colour, scale 1), owned or lying in the tile's scratch block.
    struct CellData
    {
        CellData(const Zelk::Graphics::IntRect& cell_rect, void* pixels);
        Zelk::Graphics::IntRect rect;
        Zelk::Graphics::BitmapRGBA_U8 bitmap;
    };

    // Cells of cell_size over a preview of preview_size, each new pixel the fill value (its bytes
    // in memory red, green, blue, fourth). Zelk::ArgumentError "Invalid cell size (%i;%i)." for a
    // cell side below 1, "Invalid wrapping region (%i;%i)." for a negative preview side and
    // "Invalid preview size (%i;%i) for preview bitmap cache." for a zero one.
    PreviewBitmapCache(PVNLib::CacheStorage* storage, const Size& preview_size, const Size& cell_size,
                       std::uint32_t fill_color);
    ~PreviewBitmapCache() override;

    std::uint32_t get_fill_color() const { return m_fill_color; }
    // The tile holding the point, its pixels present (the base class's cell operations lock it
    // for the calling thread).
    CellData& get_cell_data(std::int32_t x, std::int32_t y);
    CellData& get_cell_data_for_writing(std::int32_t x, std::int32_t y);

protected:
    // Destroys every tile, those of a sparse cache too: the base's disposal frees only the grid.
    void dispose() override;
    void* create_cell_data(const Zelk::Graphics::IntRect& rect, std::uint64_t& size) override;
    void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) override;
    void free_cell_data(void* data) override;
    // A tile has no progressive state.
    void save_cell_state(void*, void*) override {}
    bool is_cell_data_complete(const void*) const override { return true; }
    bool fill_cell(void*, void*) override { return true; }

private:
    void fill(Zelk::Graphics::BitmapRGBA_U8& bitmap) const;

    std::uint32_t m_fill_color;
};

} // namespace Controls
