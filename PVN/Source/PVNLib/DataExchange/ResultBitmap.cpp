#include "PVNLib/DataExchange/ResultBitmap.h"

#include "PVNLib/Imaging/OutputConversion.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Imaging/RenderingBlock.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

ResultBitmap::ResultBitmap(DataExchange* data_exchange, ResultBitmapCache* cache,
                           DataExchange::ProgressCallback callback, void* user_data)
    : m_data_exchange(data_exchange), m_cache(cache), m_progress_callback(callback), m_user_data(user_data)
{
    const BitmapCache::Size size = cache->get_wrap_size();
    set_dimensions(size.width, size.height);
    m_working_row.resize(static_cast<std::size_t>(size.width));
}

bool ResultBitmap::has_pixel_format(int pixel_format) const
{
    if (!G::is_valid_pixel_format(pixel_format))
        G::raise_invalid_pixel_format(pixel_format);
    return pixel_format == G::PixelFormat::RGBA_F32;
}

void ResultBitmap::reset(int, int, int, bool)
{
    throw Zelk::LogicError(format(L"Data initialization is not implemented for result bitmap %p, data exchange %p.",
                                  static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
}

void ResultBitmap::fetch_scanline(const void*, int, int, bool)
{
    throw Zelk::LogicError(format(L"Scanline fetching is not implemented for result bitmap %p, data exchange %p.",
                                  static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
}

namespace
{

// The first column (from the block's left) that the shade covers in an image row, the width when none.
std::int32_t shaded_from(const DataExchange::Shade& shade, std::int32_t left, std::int32_t width, int row)
{
    if (shade.m_offset_x <= 0 || shade.m_offset_y <= 0)
        return width;
    if (row >= shade.m_offset_y)
        return 0;
    if (left + width > shade.m_offset_x)
        return std::max(shade.m_offset_x - left, 0);
    return width;
}

void* row_place(void* buffer, std::int32_t left, int pixel_format)
{
    return static_cast<std::uint8_t*>(buffer) + static_cast<std::ptrdiff_t>(left) * G::pixel_format_size(pixel_format);
}

} // namespace

template <class BitmapType>
void ResultBitmap::store_block_row(const BitmapType& source, const RenderingBlock& block, void* buffer, int row,
                                   const RowSettings& settings, std::vector<G::BitmapRGBA_F64::pixel_type>& working_row)
{
    const int pixel_format = settings.pixel_format;
    using Channel = typename BitmapType::pixel_type::channel_type;
    const auto& r = block.get_rectangle();
    const std::int32_t width = r.x1 - r.x0;
    if (working_row.size() < static_cast<std::size_t>(width))
        working_row.resize(static_cast<std::size_t>(width));
    BitmapType working(width, 1, working_row.data(), width * BitmapType::pixel_size);
    const std::int32_t block_row = row - r.y0;
    RenderPass start = 5, current = 5;
    bool current_complete = false;
    if (block.is_initialized())
    {
        start = block.get_start_pass();
        current = block.get_current_pass();
        current_complete = block.is_current_pass_complete();
    }
    // An unfinished pass shows the one before it, the coarser pass.
    const RenderPass usable = current != start && !current_complete ? get_previous_pass(current) : current;
    auto* target = working.get_row(0);
    if (block.is_complete() || usable < 2)
        std::copy(source.get_row(block_row), source.get_row(block_row) + width, target);
    else if (current_complete || usable != current)
    {
        // The pixels of the coarser pass stand for the whole square of its step.
        const std::int32_t step = get_pixel_step(usable);
        const std::int32_t y = std::max(block_row - block_row % step - r.y0 % step, 0);
        for (std::int32_t i = 0; i < width; ++i)
            target[i] = source.get_row(y)[std::max(i - i % step - r.x0 % step, 0)];
    }
    else
        for (std::int32_t i = 0; i < width; ++i)
            target[i] = {{Channel(0), Channel(0), Channel(0), Channel(1)}};
    if (settings.gamma)
        adjust_gamma(working, 0, 0, width, 1, settings.exponent);
    const DataExchange::Shade& shade = settings.shade;
    for (std::int32_t i = shaded_from(shade, r.x0, width, row); i < width; ++i)
        for (int k = 0; k < 4; ++k)
            target[i].channels[k] = static_cast<Channel>(shade.m_color[k]);
    store_output_row(target, width, r.x0, row, shade.m_dither, pixel_format, row_place(buffer, r.x0, pixel_format));
}

void ResultBitmap::store_row(void* buffer, int row, const RowSettings& settings)
{
    for (std::int32_t x = 0; x < get_width();)
    {
        const auto& block = *static_cast<const RenderingBlock*>(m_cache->get_data(m_cache->get_cell(x, row)));
        if (block.is_high_precision())
            store_block_row(block.get_high_precision_bitmap(), block, buffer, row, settings, m_working_row);
        else
            store_block_row(block.get_low_precision_bitmap(), block, buffer, row, settings, m_working_row);
        x = block.get_rectangle().x1;
    }
}

void ResultBitmap::store_scanline(void* buffer, int pixel_format, int row, bool gamma)
{
    if (m_scanline_count >= get_height())
        throw Zelk::LogicError(
            format(L"Cannot write extra result scanline %u (total %u) for mask bitmap %p, data exchange %p.",
                   static_cast<unsigned>(m_scanline_count), static_cast<unsigned>(get_height()),
                   static_cast<const void*>(this), static_cast<const void*>(m_data_exchange)));
    if (row < 0 || row >= get_height())
        raise_invalid_scanline(row);
    // The exchange's gamma and shade, each read under its lock, for this row.
    const RowSettings settings{pixel_format, gamma, gamma ? m_data_exchange->get_gamma() : 1.0,
                               m_data_exchange->get_shade()};
    store_row(buffer, row, settings);
    if (m_progress_callback != nullptr)
        m_progress_callback(m_user_data, m_scanline_count, get_height());
    ++m_scanline_count;
}

} // namespace PVNLib
