// A source image as a tiled cache of image blocks filled on demand through a callback, or one solid colour
// that stands for an image without cells. Reads fold any point into the image by mirroring or repetition.
#pragma once

#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/ImageBlock.h"

#include <cstdint>

namespace PVNLib
{

class ImageBitmapCache : public BitmapCache, public virtual Zelk::Features::NonCopyable
{
public:
    // Fills a block: it must leave valid pixels and mark the block complete.
    using ImageBlockCallback = void (*)(ImageBlock& block, void* context);

    // With `use_scratch_file` evicted blocks are saved to a scratch file and read back.
    ImageBitmapCache(CacheStorage* storage, ImageBlockCallback callback, void* context, int32_t channel_format,
                     const Size& cell_size, const Size& size, bool use_scratch_file);
    // One colour everywhere (red, green, blue, alpha); no cells.
    ImageBitmapCache(CacheStorage* storage, const Size& cell_size, const Size& size, const double color[4]);
    ~ImageBitmapCache() override;

    void dispose() override;

    static void check_channel_format(int32_t channel_format);
    // Bytes of the pixels of a block of that size.
    static uint64_t get_block_data_size(int32_t channel_format, int32_t width, int32_t height);

    bool is_solid_color() const { return m_callback == nullptr; }
    void get_solid_color(double color[4]) const;
    int32_t get_channel_format() const { return m_channel_format; }
    void* get_context() const { return m_context; }
    void set_context(void* context);

    ImageBlock& get_image_block(int32_t x, int32_t y);
    ImageBlock& get_target_image_block(int32_t x, int32_t y);

    // The colour at a point folded into the image: mirrored with the edge pixels doubled, or repeated.
    void get_color(double color[4], int32_t x, int32_t y, bool mirror)
    {
        if (m_callback == nullptr)
        {
            for (int i = 0; i < 4; ++i)
                color[i] = m_color[i];
            return;
        }
        const WrappingRegion& region = get_wrapping_region();
        if (region.width == 0 || region.height == 0)
            get_wrap_size();
        x = fold(x, region.width, mirror);
        y = fold(y, region.height, mirror);
        const ImageBlock& block = get_image_block(x, y);
        block.read_color(color, x - block.get_rect().left, y - block.get_rect().top);
    }

    static int32_t fold(int32_t c, int32_t n, bool mirror)
    {
        if (c >= 0 && c < n)
            return c;
        if (mirror)
        {
            // -(c + 1) is -c - 1 without overflowing at the smallest integer.
            if (c < 0)
                c = -(c + 1);
            if (c >= n)
            {
                const int32_t q = c / n;
                const int32_t r = c % n;
                c = (q % 2 == 0) ? r : n - 1 - r;
            }
            return c;
        }
        if (c >= n)
            return c % n;
        if (c > -n)
            return n + c;
        return ((c + 1) % n) + n - 1;
    }

protected:
    void* create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size) override;
    void* restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore) override;
    void free_cell_data(void* data) override;
    void save_cell_state(void* data, void* buffer) override;
    bool is_cell_data_complete(const void* data) const override;
    bool fill_cell(void* data, void* argument) override;

private:
    ImageBlockCallback m_callback = nullptr;
    void* m_context = nullptr;
    int32_t m_channel_format = 5;
    double m_color[4] = {0, 0, 0, 0};
};

} // namespace PVNLib
