// Base of the tiled bitmap caches: a plane of integer pixel coordinates divided into fixed-size cells whose
// data the derived cache creates, fills, saves and frees.
#pragma once

#include "PVNLib/Cache.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <memory>

namespace Zelk::IO
{
class ScratchFile;
}

namespace PVNLib
{

class BitmapCache : public Cache, public virtual Zelk::Features::NonCopyable
{
public:
    // Width and height of a cell or of a wrapped region.
    struct Size
    {
        int32_t width = 0;
        int32_t height = 0;
    };

    // Tiling: coordinates fold into width x height (both non-zero means wrapped) and a folded coordinate is
    // scaled by the factor of its axis.
    struct WrappingRegion
    {
        int32_t width = 0;
        int32_t height = 0;
        double scale_x = 1.0;
        double scale_y = 1.0;
    };

    // A scratch block size above 0 makes the cache keep evicted cells in a scratch file, one block per cell,
    // created in the storage's temporary folder.
    BitmapCache(CacheStorage* storage, const Size& cell_size, const WrappingRegion& wrapping_region, bool fixed,
                int32_t scratch_block_size, bool sparse_only);
    ~BitmapCache() override;

    void release() override;
    void dispose() override;

    // No cell is held or stored yet: nothing to give back, every item may go.
    void release_current_item() override {}
    bool try_evict_item(const void* item) override { return true; }

    const Size& get_cell_size() const { return m_cell_size; }
    bool is_fixed() const { return m_fixed; }
    bool is_sparse_only() const { return m_sparse_only; }
    int32_t get_scratch_block_size() const { return m_scratch_block_size; }
    // StateError "No scratch file available for bitmap cache %ls." for a cache without one.
    Zelk::IO::ScratchFile& get_scratch_file() const;
    bool is_wrapped() const { return m_wrapping_region.width != 0 && m_wrapping_region.height != 0; }
    // StateError "Bitmap cache %ls is not wrapped." unless both sides are non-zero.
    Size get_wrap_size() const;

    // Cell side per axis for a bitmap side v: 128 up to 128, v / 8 up to 1024, else v / 16, clamped to 32..512.
    static Size calculate_cell_size(const Size& size);
    static Size clamp_cell_size(const Size& size);

protected:
    // Cell data of the derived cache: created for a cell rectangle (reporting its byte size), restored over a
    // scratch block buffer, freed, saved into the buffer's head, tested for completeness and filled.
    virtual void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) = 0;
    virtual void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) = 0;
    virtual void free_cell_data(void* data) = 0;
    virtual void save_cell_state(void* data, void* buffer) = 0;
    virtual bool is_cell_data_complete(const void* data) const = 0;
    virtual bool fill_cell(void* data, void* argument) = 0;

private:
    Size m_cell_size;
    WrappingRegion m_wrapping_region;
    bool m_fixed;
    int32_t m_scratch_block_size;
    bool m_sparse_only;
    std::unique_ptr<Zelk::IO::ScratchFile> m_scratch_file;
};

} // namespace PVNLib
