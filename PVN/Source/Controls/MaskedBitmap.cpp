/*
 * Keeps a picture together with successively halved copies and, for each size, a list of
 * transparent, opaque and blended runs, so that drawing can skip or copy whole stretches and blend
 * only where needed. Pixels are written first; update_masks then derives the smaller levels and
 * after them the masks, and draw_at reads one level with its mask. Changing pixels without another
 * update_masks leaves levels and masks out of step with the picture. Pixels are stored as BGRA
 * with colour not multiplied by alpha, and are swapped to RGBA while drawing.
 */
#include "Controls/MaskedBitmap.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cstring>

namespace Controls
{

using Zelk::Graphics::BitmapBGRA_U8;

namespace
{

// max(1, size >> level), total for any level.
int reduced(int size, unsigned level)
{
    // Shifting a 32-bit int by 32 or more is undefined, so levels from 31 up skip the shift; any
    // positive size would reach 0 there anyway. A size of 5 gives 2 at level 1 and, thanks to the
    // lower limit, 1 at level 3.
    return std::max(1, level >= 31 ? 0 : size >> level);
}

} // namespace

MaskedBitmap::MaskedBitmap(int width, int height, int scale, unsigned levels)
    : Zelk::Graphics::BitmapBGRA_U8(width, height)
{
    // Zero bytes make the full-size picture transparent. The smaller levels are not cleared here;
    // they get their pixels from update_masks.
    std::memset(get_data(), 0, static_cast<std::size_t>(get_pitch()) * static_cast<std::size_t>(height));
    set_display_scale(scale);
    m_masks.resize(static_cast<std::size_t>(levels) + 1);
    for (unsigned i = 0; i <= levels; ++i)
    {
        m_masks[i].row_starts.assign(static_cast<std::size_t>(reduced(height, i)), 0u);
        // A single placeholder run holds the place until update_masks builds the real ones;
        // draw_at rejects a mask with fewer runs than rows.
        m_masks[i].runs.assign(1, placeholder_run);
    }
    m_levels.reserve(levels);
    for (unsigned i = 1; i <= levels; ++i)
    {
        auto level = std::make_unique<BitmapBGRA_U8>(reduced(width, i), reduced(height, i));
        level->set_display_scale(scale);
        m_levels.push_back(std::move(level));
    }
}

std::unique_ptr<MaskedBitmap> MaskedBitmap::copy_of(const Zelk::Graphics::BitmapRGBA_U8& picture, unsigned levels)
{
    auto copy = std::make_unique<MaskedBitmap>(picture.get_width(), picture.get_height(),
                                               std::max(picture.get_display_scale(), 1), levels);
    for (int y = 0; y < picture.get_height(); ++y)
    {
        const std::uint8_t* source = picture.get_row_data(y);
        std::uint8_t* target = copy->get_row_data(y);
        for (int x = 0; x < picture.get_width(); ++x, source += 4, target += 4)
        {
            // Bytes 0 and 2 trade places to turn RGBA into BGRA, while green and alpha keep
            // theirs.
            target[0] = source[2];
            target[1] = source[1];
            target[2] = source[0];
            target[3] = source[3];
        }
    }
    copy->update_masks();
    return copy;
}

const Zelk::Graphics::BitmapBGRA_U8& MaskedBitmap::get_level(unsigned level) const
{
    if (level == 0)
        return *this;
    // Level 0 is the object itself and has no entry in m_levels, so indices are one lower; at()
    // throws for a level that does not exist.
    return *m_levels.at(level - 1);
}

// Averages blocks of 2 by 2 pixels. A 5 by 5 source gives a 2 by 2 target, and its fifth column
// and row are dropped. When one side is already 1, only the other is averaged, so a 1 by 8 strip
// becomes 1 by 4.
void MaskedBitmap::halve(const BitmapBGRA_U8& source, BitmapBGRA_U8& target)
{
    const int source_width = source.get_width();
    const int source_height = source.get_height();
    const bool full = source_width >= 2 && source_height >= 2;
    for (int y = 0; y < target.get_height(); ++y)
    {
        std::uint8_t* out = target.get_row_data(y);
        const std::uint8_t* row = source.get_row_data(std::min(2 * y, source_height - 1));
        const bool lower = full || 2 * y + 1 < source_height;
        const std::uint8_t* next = lower ? source.get_row_data(2 * y + 1) : row;
        for (int x = 0; x < target.get_width(); ++x, out += 4)
        {
            const int column = std::min(2 * x, source_width - 1);
            const bool right = full || 2 * x < source_width - 1;
            const std::uint8_t* p = row + column * 4;
            for (int channel = 0; channel < 4; ++channel)
            {
                // Each channel, alpha included, is averaged on its own and rounded down: 10, 11,
                // 11 and 11 add up to 43 and give 10.
                if (right && lower)
                    out[channel] = static_cast<std::uint8_t>(
                        (p[channel] + p[4 + channel] + next[column * 4 + channel] + next[column * 4 + 4 + channel]) >>
                        2);
                else if (right)
                    out[channel] = static_cast<std::uint8_t>((p[channel] + p[4 + channel]) >> 1);
                else if (lower)
                    out[channel] = static_cast<std::uint8_t>((p[channel] + next[column * 4 + channel]) >> 1);
                else
                    out[channel] = p[channel];
            }
        }
    }
}

void MaskedBitmap::build_mask(const BitmapBGRA_U8& level, Mask& mask)
{
    mask.runs.clear();
    mask.row_starts.resize(static_cast<std::size_t>(level.get_height()));
    for (int y = 0; y < level.get_height(); ++y)
    {
        // Runs do not cross rows, so each row records where its own begin. Alphas 0, 0, 255, 128
        // become a transparent run of 2, an opaque run of 1 and a blended run of 1, each with its
        // length and class in one word.
        mask.row_starts[static_cast<std::size_t>(y)] = static_cast<std::uint32_t>(mask.runs.size());
        const std::uint8_t* pixel = level.get_row_data(y);
        std::uint32_t current = 0;
        std::uint32_t length = 0;
        for (int x = 0; x < level.get_width(); ++x, pixel += 4)
        {
            const std::uint8_t alpha = pixel[3];
            const std::uint32_t kind = alpha == 0 ? run_transparent : (alpha == 255 ? run_opaque : run_blended);
            if (length > 0 && kind != current)
            {
                mask.runs.push_back(length | current);
                length = 0;
            }
            current = kind;
            ++length;
        }
        // Closes the last run of the row. Every row of non-zero width therefore has at least one
        // run, which the count test in draw_at relies on.
        if (length > 0)
            mask.runs.push_back(length | current);
    }
}

void MaskedBitmap::update_masks()
{
    // Each level is made from the one before it, so the order must rise; the masks follow because
    // they read the finished alphas.
    for (std::size_t i = 0; i < m_levels.size(); ++i)
        halve(i == 0 ? static_cast<const BitmapBGRA_U8&>(*this) : *m_levels[i - 1], *m_levels[i]);
    for (unsigned i = 0; i < m_masks.size(); ++i)
        build_mask(get_level(i), m_masks[i]);
}

bool MaskedBitmap::draw_at(Zelk::Graphics::BitmapRGBA_U8& target, Zelk::Graphics::IntPoint position,
                           unsigned level) const
{
    // A picture given no scale (0) is drawn as scale 1: the factor divides by it.
    const int own_scale = std::max(get_display_scale(), 1);
    const int target_scale = target.get_display_scale();
    // Whole-number enlargement only: a target scale of 2 doubles a picture of scale 1, while 3
    // over 2 gives 1. A target of smaller scale also gets 1, so the picture is not shrunk here.
    const std::int64_t g = target_scale >= own_scale ? target_scale / own_scale : 1;
    if (level >= m_masks.size())
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Zoom level %u is too large (max masks %u) for masked bitmap %p.", level,
                                  static_cast<unsigned>(m_masks.size()), static_cast<const void*>(this)));
    const BitmapBGRA_U8& source = get_level(level);
    const Mask& mask = m_masks[level];
    // A one-row level passes the count test even with just the constructor's single run, so there
    // only the class test can reject it.
    if (mask.runs.size() < static_cast<std::size_t>(source.get_height()) ||
        (mask.runs[0] & run_class_bits) == run_class_bits)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Invalid mask for masked bitmap %p.", static_cast<const void*>(this)));

    // The arithmetic is 64-bit so that a position near the limits of int cannot overflow when the
    // enlarged size is added.
    const std::int64_t x = position.x;
    const std::int64_t y = position.y;
    const std::int64_t left = std::max<std::int64_t>(x, 0);
    const std::int64_t top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(x + g * source.get_width(), target.get_width());
    const std::int64_t bottom = std::min<std::int64_t>(y + g * source.get_height(), target.get_height());
    if (left >= right || top >= bottom)
        return false;

    for (std::int64_t v = top; v < bottom; ++v)
    {
        const int source_row = static_cast<int>((v - y) / g);
        const std::uint8_t* source_pixels = source.get_row_data(source_row);
        std::uint8_t* target_pixels = target.get_row_data(static_cast<int>(v));
        std::size_t run = mask.row_starts[static_cast<std::size_t>(source_row)];
        std::int64_t start = x;
        // The next row's runs follow directly in the same list, so the count of covered source
        // pixels is what ends this row.
        for (std::int64_t covered = 0; covered < source.get_width() && run < mask.runs.size(); ++run)
        {
            const std::uint32_t word = mask.runs[run];
            const std::int64_t length = word & run_length_bits;
            const std::int64_t end = start + g * length;
            covered += length;
            if (end <= left)
            {
                start = end;
                continue;
            }
            if (start >= right)
                break;
            const std::uint32_t kind = word & run_class_bits;
            if (kind != run_transparent)
            {
                for (std::int64_t u = std::max(start, left); u < std::min(end, right); ++u)
                {
                    // u is never left of x, so the division cannot go negative: with x = -3 and g
                    // = 2, target column 0 shows source column 1.
                    const std::uint8_t* s = source_pixels + ((u - x) / g) * 4;
                    std::uint8_t* t = target_pixels + u * 4;
                    if (kind == run_opaque)
                    {
                        t[0] = s[2];
                        t[1] = s[1];
                        t[2] = s[0];
                        t[3] = 0;
                    }
                    else
                    {
                        const unsigned a = s[3];
                        // Adding 255 before the shift keeps equal colours unchanged: 255 over 255
                        // stays 255 at any alpha. A source of 200 over 100 at alpha 128 gives
                        // 38555 >> 8, which is 150.
                        t[0] = static_cast<std::uint8_t>((s[2] * a + t[0] * (255u - a) + 255u) >> 8);
                        t[1] = static_cast<std::uint8_t>((s[1] * a + t[1] * (255u - a) + 255u) >> 8);
                        t[2] = static_cast<std::uint8_t>((s[0] * a + t[2] * (255u - a) + 255u) >> 8);
                    }
                }
            }
            start = end;
        }
    }
    // True means the clipped rectangles overlapped, even if every run in the overlap was
    // transparent.
    return true;
}

} // namespace Controls
