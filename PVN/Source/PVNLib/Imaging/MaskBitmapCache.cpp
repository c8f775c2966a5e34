/*
 * Serves grey values from a grid of cells, where each cell's data pointer is a MaskBlock that a
 * callback fills. BitmapCache works through the overrides here, which create a block or lay one
 * over a given buffer, fill it, test it for completeness and delete it. Reading goes two ways:
 * read_row copies raw stored values run by run and needs a float or double cache, while
 * sample_along interpolates through get_value and takes every format.
 */
#include "PVNLib/Imaging/MaskBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cmath>
#include <cstring>
#include <type_traits>

namespace PVNLib
{

namespace
{

void check_mask_channel_format(int32_t channel_format)
{
    if (channel_format < 0 || channel_format >= MASK_CHANNEL_FORMATS_COUNT)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid mask bitmap cache channel format %i.", channel_format));
}

// Runs in the constructor's initializer list, before the base exists, so a bad format is refused
// here when spilling is on and in the constructor body when it is off. The size must fit an
// int32_t: 16384 x 16384 doubles need 2^31 bytes, one more than INT32_MAX, and raise.
int32_t get_spill_block_size(int32_t channel_format, const BitmapCache::Size& cell_size, bool spill)
{
    if (!spill)
        return 0;
    check_mask_channel_format(channel_format);
    const uint64_t size = get_mask_block_size(channel_format, cell_size.width, cell_size.height);
    if (size > static_cast<uint64_t>(INT32_MAX))
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    return static_cast<int32_t>(size);
}

} // namespace

MaskBitmapCache::MaskBitmapCache(CacheStorage* storage, FillCallback callback, void* callback_data,
                                 int32_t channel_format, const Size& cell_size, const Size& wrap_size, bool spill)
    : BitmapCache(storage, cell_size, WrappingRegion{wrap_size.width, wrap_size.height, 1.0, 1.0}, false,
                  get_spill_block_size(channel_format, cell_size, spill), false)
{
    try
    {
        m_callback = callback;
        m_callback_data = callback_data;
        check_mask_channel_format(channel_format);
        m_channel_format = channel_format;
        if (m_callback == nullptr)
            throw Zelk::ArgumentError(L"No callback specified for mask bitmap cache.");
    }
    catch (...)
    {
        // The half-built cache is released and disposed; a failure of that goes on in place of the first.
        Zelk::DeferredException deferred;
        // The destructor does not run for an object whose constructor throws, so the cleanup has
        // to happen here.
        deferred.run([this] { release(); });
        deferred.run([this] { dispose(); });
        deferred.raise_if_any();
        throw;
    }
}

MaskBitmapCache::~MaskBitmapCache()
{
    // Virtual calls made from this body still reach this class's overrides, such as
    // free_cell_data; from the base destructor they would not.
    prepare_destruction();
}

void MaskBitmapCache::release()
{
    BitmapCache::release();
}

void MaskBitmapCache::dispose()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
}

void* MaskBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size)
{
    auto* block = new MaskBlock(rect, m_channel_format);
    size = get_mask_block_size(m_channel_format, rect.get_width(), rect.get_height());
    return block;
}

void* MaskBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    auto* block = new MaskBlock(rect, m_channel_format, buffer);
    // A new block starts unmodified, which counts as incomplete; marking it accepts the buffer's
    // values as they are.
    if (restore)
        block->mark_modified();
    return block;
}

void MaskBitmapCache::free_cell_data(void* data)
{
    delete static_cast<MaskBlock*>(data);
}

void MaskBitmapCache::save_cell_state(void* data, void* /*buffer*/)
{
    // Copies nothing: the call just refuses a block that was never marked modified.
    if (!static_cast<const MaskBlock*>(data)->is_modified())
        throw Zelk::StateError(Zelk::Strings::format(L"Cannot flush incomplete mask block %p.", data));
}

bool MaskBitmapCache::is_cell_data_complete(const void* data) const
{
    return static_cast<const MaskBlock*>(data)->is_modified();
}

// Does not mark the block itself: the cell stays incomplete until mark_modified is called on it,
// whatever the callback returns.
bool MaskBitmapCache::fill_cell(void* data, void* argument)
{
    return m_callback(*static_cast<MaskBlock*>(data), m_callback_data, argument);
}

template <class Value>
void MaskBitmapCache::read_row(int32_t x, int32_t y, Value* values, std::size_t count, bool rotated)
{
    constexpr int32_t wanted = std::is_same_v<Value, double> ? 5 : 4;
    if (m_channel_format != wanted)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Cannot read values of mask channel format %i as %hs.",
                                                        m_channel_format, wanted == 5 ? "doubles" : "floats"));
    // A rotated read walks down a column: x = 10, y = 3 starts at column -4, row 10.
    int32_t cx = rotated ? -1 - y : x;
    int32_t cy = rotated ? x : y;
    const bool wrapped = is_wrapped();
    const Size size = wrapped ? get_wrap_size() : Size{};
    if (wrapped)
        wrap_point(cx, cy);
    std::size_t done = 0;
    while (done < count)
    {
        // Each run leaves the coordinate at the cell's far edge, which may equal the wrap size;
        // the modulo then takes it back to 0.
        if (wrapped)
        {
            if (rotated)
                cy %= size.height;
            else
                cx %= size.width;
        }
        Cell& cell = get_cell(cx, cy);
        const MaskBlock& block = *static_cast<const MaskBlock*>(get_data(cell));
        const auto& rect = block.get_rect();
        // The format check above makes this downcast valid, since format 4 blocks hold a GREY_F32
        // bitmap and format 5 blocks a GREY_F64 one.
        const auto& bitmap = static_cast<const Zelk::Graphics::Bitmap<Zelk::Graphics::PixelOfFormat<
            wanted == 5 ? Zelk::Graphics::PixelFormat::GREY_F64 : Zelk::Graphics::PixelFormat::GREY_F32>>&>(
            block.get_bitmap());
        if (rotated)
        {
            const std::size_t run = std::min<std::size_t>(count - done, static_cast<std::size_t>(rect.bottom - cy));
            for (std::size_t k = 0; k < run; ++k)
                values[done + k] = bitmap.get_row(cy - rect.top + static_cast<int32_t>(k))[cx - rect.left].channels[0];
            done += run;
            cy = rect.bottom;
        }
        else
        {
            // A run ends at the cell's right edge: with cx = 60, rect.right = 64 and 10 values
            // wanted, it copies 4 and the loop goes on at column 64.
            const std::size_t run = std::min<std::size_t>(count - done, static_cast<std::size_t>(rect.right - cx));
            std::memcpy(values + done, bitmap.get_row(cy - rect.top) + (cx - rect.left), run * sizeof(Value));
            done += run;
            cx = rect.right;
        }
    }
}

void MaskBitmapCache::get_row(int32_t x, int32_t y, double* values, std::size_t count)
{
    read_row(x, y, values, count, false);
}

void MaskBitmapCache::get_row(int32_t x, int32_t y, float* values, std::size_t count)
{
    read_row(x, y, values, count, false);
}

void MaskBitmapCache::get_rotated_row(int32_t x, int32_t y, double* values, std::size_t count)
{
    read_row(x, y, values, count, true);
}

void MaskBitmapCache::get_rotated_row(int32_t x, int32_t y, float* values, std::size_t count)
{
    read_row(x, y, values, count, true);
}

template <class Value>
void MaskBitmapCache::sample_along(int32_t x, int32_t y, double a, double b, Value* values, std::size_t count)
{
    // Rotates the pixel centre, then takes off half a pixel so that whole u and v fall on pixel
    // centres. With a = 1, b = 0 this gives u = x, v = y; with a = 0, b = 1 it gives u = -1 - y, v
    // = x, the pixel where a rotated read starts.
    double u = (x + 0.5) * a - (y + 0.5) * b - 0.5;
    double v = (x + 0.5) * b + (y + 0.5) * a - 0.5;
    for (std::size_t k = 0; k < count; ++k, u += a, v += b)
    {
        // Unlike a cast, floor also rounds down below zero: u = -0.25 gives column -1 with weight
        // 0.75 towards column 0.
        const double m = std::floor(u);
        const double n = std::floor(v);
        const double fu = std::fabs(u - m);
        const double fv = std::fabs(v - n);
        const auto i = static_cast<int32_t>(m);
        const auto j = static_cast<int32_t>(n);
        // All four corners are read even when a weight is 0, so neighbouring cells may be
        // requested. Each corner wraps on its own, so samples at a wrap seam blend both edges.
        const double p00 = get_value(i, j);
        const double p01 = get_value(i, j + 1);
        const double p11 = get_value(i + 1, j + 1);
        const double p10 = get_value(i + 1, j);
        const double top = p00 + (p10 - p00) * fu;
        const double bottom = p01 + (p11 - p01) * fu;
        values[k] = static_cast<Value>(top + (bottom - top) * fv);
    }
}

void MaskBitmapCache::sample_row_along(int32_t x, int32_t y, double a, double b, double* values, std::size_t count)
{
    sample_along(x, y, a, b, values, count);
}

void MaskBitmapCache::sample_row_along(int32_t x, int32_t y, double a, double b, float* values, std::size_t count)
{
    sample_along(x, y, a, b, values, count);
}

} // namespace PVNLib
