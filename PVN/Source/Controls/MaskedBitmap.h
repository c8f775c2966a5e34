// A picture with transparency drawn often onto control bitmaps: the full-size picture (bytes blue,
// green, red, alpha), reduced copies at halving sizes (zoom levels), and per level a run-length
// mask that sorts each row into transparent, opaque and partly transparent runs, so that drawing
// skips, copies or blends whole runs. The owner paints level 0 and calls update_masks.
#pragma once

#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Controls
{

class MaskedBitmap : public Zelk::Graphics::BitmapBGRA_U8
{
public:
    // Run words: bits 0-29 the length in pixels, bits 30-31 the class.
    static constexpr std::uint32_t run_opaque = 0x00000000u;
    static constexpr std::uint32_t run_blended = 0x40000000u;
    static constexpr std::uint32_t run_transparent = 0x80000000u;
    static constexpr std::uint32_t run_class_bits = 0xC0000000u;
    static constexpr std::uint32_t run_length_bits = 0x3FFFFFFFu;
    // The one word of a mask never built.
    static constexpr std::uint32_t placeholder_run = 0xFFFFFFFFu;

    struct Mask
    {
        std::vector<std::uint32_t> row_starts;
        std::vector<std::uint32_t> runs;
    };

    // Every pixel transparent black; masks hold the placeholder until update_masks.
    MaskedBitmap(int width, int height, int scale, unsigned levels);
    // A copy, row by row, of a picture of bytes red, green, blue and alpha, of its size and scale, with its masks
    // built.
    static std::unique_ptr<MaskedBitmap> copy_of(const Zelk::Graphics::BitmapRGBA_U8& picture, unsigned levels = 0);

    Zelk::Graphics::BitmapBGRA_U8& get_bitmap() { return *this; }
    const Zelk::Graphics::BitmapBGRA_U8& get_bitmap() const { return *this; }
    unsigned get_level_count() const { return static_cast<unsigned>(m_levels.size()); }
    // Level 0 is the picture itself.
    const Zelk::Graphics::BitmapBGRA_U8& get_level(unsigned level) const;
    const Mask& get_mask(unsigned level) const { return m_masks.at(level); }

    // Rebuilds the reduced levels (each halved from the one before) and all masks.
    void update_masks();

    // Draws the level with its top-left corner at the position (target pixels; may be negative)
    // into a bitmap of bytes red, green, blue and a fourth byte. A picture of a lower scale than
    // the target is enlarged by the whole factor between them. Whether any of it lies inside.
    // Zelk::ArgumentError "Zoom level %u is too large (max masks %u) for masked bitmap %p.";
    // Zelk::StateError "Invalid mask for masked bitmap %p." before update_masks.
    bool draw_at(Zelk::Graphics::BitmapRGBA_U8& target, Zelk::Graphics::IntPoint position, unsigned level) const;
    bool draw(Zelk::Graphics::BitmapRGBA_U8& target, unsigned level) const { return draw_at(target, {0, 0}, level); }

private:
    static void halve(const Zelk::Graphics::BitmapBGRA_U8& source, Zelk::Graphics::BitmapBGRA_U8& target);
    static void build_mask(const Zelk::Graphics::BitmapBGRA_U8& level, Mask& mask);

    std::vector<std::unique_ptr<Zelk::Graphics::BitmapBGRA_U8>> m_levels;
    std::vector<Mask> m_masks;
};

} // namespace Controls
