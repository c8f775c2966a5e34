// The rendered result of a document: a tiled bitmap cache whose cells each hold one rendering block. The
// renderer writes the blocks; the cache only keeps them, saving a block's progressive state when its cell
// leaves memory and restoring it when the cell comes back.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"

#include <cstdint>

namespace PVNLib
{

class RenderingBlock;

class ResultBitmapCache : public BitmapCache, public virtual Zelk::Features::NonCopyable
{
public:
    // Bytes of the state record at the head of a cell's stored data.
    static constexpr uint32_t STATE_RECORD_SIZE = 20;
    // Offset of the block's memory in a cell's stored data: the record rounded up so that the block's doubles
    // are aligned.
    static constexpr uint32_t BLOCK_MEMORY_OFFSET = 24;

    // ArgumentError "Invalid result size (%i;%i) for result bitmap cache." unless both sides are above 0.
    ResultBitmapCache(CacheStorage* cache_storage, bool high_precision, bool progressive, int32_t width, int32_t height,
                      int32_t cell_width, int32_t cell_height);
    ~ResultBitmapCache() override;
    void dispose() override;

    bool is_high_precision() const { return m_high_precision; }
    bool is_progressive() const { return m_progressive; }

    // Bytes a cell of w x h pixels needs: the state record, then the block's pixels, dirty words and, when
    // progressive, its progressive data.
    static uint64_t get_cell_payload_size(int32_t width, int32_t height, bool high_precision, bool progressive);
    // Every cell of a whole result of width x height with the default cell size: the memory the result takes
    // when all of it is held (cells at the right and bottom edges counted whole).
    static uint64_t get_result_payload_size(int32_t width, int32_t height, bool high_precision, bool progressive);

    // True when every cell's block is complete (walked row by row, cell by cell).
    bool is_complete();

protected:
    void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) override;
    void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) override;
    void free_cell_data(void* data) override;
    void save_cell_state(void* data, void* buffer) override;
    bool is_cell_data_complete(const void* data) const override;
    bool fill_cell(void* data, void* argument) override;

private:
    bool m_high_precision;
    bool m_progressive;
};

} // namespace PVNLib
