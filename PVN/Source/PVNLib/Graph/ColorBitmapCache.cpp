/*
 * Creates, fills, saves, restores and reads the cells of a colour picture cache. The base class
 * reaches the cells through the overridden hooks: a block is created on its own or laid over a
 * scratch buffer, filled by the callback or by a single render pass, and its progress is kept in a
 * small record ahead of the pixels. A null m_callback marks a component cache, and m_context then
 * holds the Map, so both fields must be read together. Reads run from the public row methods
 * through a choice by stored precision to a loop that maps each output pixel to a sample point and
 * calls sample_pixel.
 */
#include "PVNLib/Graph/ColorBitmapCache.h"

#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/RenderTarget.h"
#include "PVNLib/Imaging/CacheStorage.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatBMP.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The state record that starts a cell's scratch block; the pixels and the rendered mask follow it, and the
// scratch file keeps the pixels (doubles in a high-precision cache) aligned. Edge cells, smaller than the cell
// size, leave the end of their block unused.
constexpr uint64_t STATE_SIZE = 20;
// Byte offsets in the state record: four 4-byte integers at 0 to 12, then four one-byte flags at
// 16 to 19, which together fill STATE_SIZE. save_cell_state and restore_cell_data must agree on
// them.
constexpr std::size_t STATE_SCANLINE_COUNT = 0;
constexpr std::size_t STATE_PASS = 4;
constexpr std::size_t STATE_START_PASS = 8;
constexpr std::size_t STATE_END_PASS = 12;
constexpr std::size_t STATE_INITIALIZED = 16;
constexpr std::size_t STATE_CURRENT_PASS_COMPLETE = 17;
constexpr std::size_t STATE_FULL_RESOLUTION_COMPLETE = 18;
constexpr std::size_t STATE_COMPLETE = 19;

RenderingBlock::Rectangle to_rectangle(const Zelk::Graphics::IntRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// Pixels and mask of a block of that rectangle, in bytes.
uint64_t get_block_bytes(int32_t width, int32_t height, bool high_precision)
{
    // Both factors are widened before the product, which could overflow 32 bits. The mask is
    // rounded up to whole words, so 33 pixels need two words, or 8 bytes.
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    return (high_precision ? 32u : 16u) * pixels + 4u * ((pixels + 31u) / 32u);
}

uint8_t* state_of(void* buffer)
{
    return static_cast<uint8_t*>(buffer);
}

void* pixels_of(void* buffer)
{
    return static_cast<uint8_t*>(buffer) + STATE_SIZE;
}

void put_int(uint8_t* state, std::size_t offset, int32_t value)
{
    // Copying the bytes avoids reading or writing an integer through a pointer to raw bytes; the
    // value is stored in the machine's own byte order.
    std::memcpy(state + offset, &value, sizeof(value));
}

int32_t get_int(const uint8_t* state, std::size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, state + offset, sizeof(value));
    return value;
}

// Runs inside the base class initializer, so it takes everything as arguments and reads no member.
// Without a scratch file the cell size is not checked here.
int32_t scratch_block_size(const BitmapCache::Size& cell_size, bool high_precision, bool use_scratch_file)
{
    if (!use_scratch_file)
        return 0;
    // Checked before the size is computed, because a negative side would turn into a huge unsigned
    // number there.
    if (std::min(cell_size.width, cell_size.height) < 1)
        throw Zelk::ArgumentError(format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    // The result has to fit a signed 32-bit integer. A low-precision cell of 16384 x 8192 has
    // 134217728 pixels of 16 bytes, which is 2147483648 bytes before mask and record, one more
    // than the limit, and is refused.
    const uint64_t size = ColorBitmapCache::get_item_size(cell_size.width, cell_size.height, high_precision);
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        throw Zelk::ArgumentError(format(L"Invalid cell size (%i;%i).", cell_size.width, cell_size.height));
    return static_cast<int32_t>(size);
}

CacheStorage* storage_of(Map& component)
{
    return component.get_renderer().get_cache_storage();
}

// A colour channel times 255 as a whole number: truncated, saturated to the integer range, NaN as 0.
int32_t to_log_channel(double value)
{
    const double scaled = value * 255.0;
    // Only NaN differs from itself. It has to be caught first: it would fail both range tests
    // below and reach the integer conversion, which is undefined for it.
    if (!(scaled == scaled))
        return 0;
    if (scaled <= Zelk::Math::INT_MIN_AS_DOUBLE)
        return std::numeric_limits<int32_t>::min();
    if (scaled >= Zelk::Math::INT_MAX_AS_DOUBLE)
        return std::numeric_limits<int32_t>::max();
    // Truncation goes towards zero: 0.5 gives 127.5 and so 127, and -0.5 gives -127.
    return static_cast<int32_t>(scaled);
}

// Floor modulo into 0..n - 1.
int32_t fold(int32_t c, int32_t n)
{
    // The remainder takes the sign of c, so negative results are shifted up: with n = 8, c = -1
    // leaves -1 and becomes 7, while c = -8 leaves 0 and stays 0. n must be positive.
    const int32_t r = c % n;
    return r < 0 ? r + n : r;
}

} // namespace

// Leaves m_callback at its null default, which is how the other methods recognise a component
// cache. Only the address of the component is kept, so the Map must outlive any filling of cells.
ColorBitmapCache::ColorBitmapCache(Map& component, ConnectionPoint* connection_point,
                                   const RenderDraftOptions& rendering_options, double scale_x, double scale_y,
                                   bool stored_flag, bool high_precision, const Size& cell_size, const Size& wrap_size,
                                   bool use_scratch_file, int32_t sampling_mode)
    : BitmapCache(storage_of(component), cell_size, WrappingRegion{wrap_size.width, wrap_size.height, scale_x, scale_y},
                  false, scratch_block_size(cell_size, high_precision, use_scratch_file), false,
                  static_cast<int32_t>(STATE_SIZE)),
      m_context(&component), m_connection_point(connection_point), m_high_precision(high_precision),
      m_sampling_mode(sampling_mode), m_rendering_options(rendering_options), m_scale_x(scale_x), m_scale_y(scale_y),
      m_stored_flag(stored_flag)
{
}

ColorBitmapCache::ColorBitmapCache(CacheStorage* storage, Callback callback, void* context,
                                   const RenderDraftOptions& rendering_options, double scale_x, double scale_y,
                                   bool high_precision, const Size& cell_size, const Size& wrap_size,
                                   bool use_scratch_file, int32_t sampling_mode)
    : BitmapCache(storage, cell_size, WrappingRegion{wrap_size.width, wrap_size.height, scale_x, scale_y}, false,
                  scratch_block_size(cell_size, high_precision, use_scratch_file), false,
                  static_cast<int32_t>(STATE_SIZE)),
      m_callback(callback), m_context(context), m_high_precision(high_precision), m_sampling_mode(sampling_mode),
      m_rendering_options(rendering_options), m_scale_x(scale_x), m_scale_y(scale_y), m_stored_flag(true)
{
    // The base part is already built at this point, but a constructor that throws never gets its
    // own destructor run, so release() is called explicitly before the error leaves.
    if (callback != nullptr)
        return;
    Zelk::DeferredException deferred;
    deferred.run([this] { release(); });
    throw Zelk::ArgumentError(L"No callback specified for color bitmap cache.");
}

ColorBitmapCache::~ColorBitmapCache()
{
    // Must happen in this destructor, while virtual calls still reach this class's overrides such
    // as free_cell_data. Once the body has ended, calls from the base class no longer do.
    prepare_destruction();
}

void ColorBitmapCache::dispose()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { destroy_cells(); });
}

uint64_t ColorBitmapCache::get_item_size(int32_t width, int32_t height, bool high_precision)
{
    // A low-precision cell of 64 x 64 takes 20 + 65536 + 512 = 66068 bytes; a high-precision one
    // takes 20 + 131072 + 512 = 131604.
    return STATE_SIZE + get_block_bytes(width, height, high_precision);
}

void* ColorBitmapCache::get_context() const
{
    if (m_callback == nullptr)
        throw Zelk::StateError(format(L"Cannot get context for non-callback-based color bitmap cache %p.",
                                      static_cast<const void*>(this)));
    return m_context;
}

void ColorBitmapCache::set_context(void* context)
{
    // On a component cache the context is the Map that fill_cell casts back to, so replacing it
    // would make that cast invalid.
    if (m_callback == nullptr)
        throw Zelk::StateError(format(L"Cannot set context for non-callback-based color bitmap cache %p.",
                                      static_cast<const void*>(this)));
    // Only later callback calls see the new context; nothing here refills cells that were filled
    // with the old one.
    m_context = context;
}

void ColorBitmapCache::throw_unexpected_sampling_mode()
{
    throw Zelk::StateError(L"Unexpected sampling mode of ColorBitmapCache.");
}

// ---- Cell data ----

void* ColorBitmapCache::create_cell_data(const Zelk::Graphics::IntRect& rect, uint64_t& size)
{
    // Without a buffer argument the block is not tied to a scratch block. Ownership passes to the
    // caller as a raw pointer, and free_cell_data is its counterpart.
    auto* block = new RenderingBlock(to_rectangle(rect), m_high_precision, false);
    DirtyBitmap& dirty = block->get_dirty_bitmap();
    // Clears every mask word, so that the new block starts with no pixel marked as rendered.
    std::fill_n(dirty.get_words(), dirty.get_word_count(), 0u);
    // The reported size includes the state record, although this block has none in front of its
    // pixels.
    size = get_item_size(rect.get_width(), rect.get_height(), m_high_precision);
    return block;
}

void* ColorBitmapCache::restore_cell_data(const Zelk::Graphics::IntRect& rect, void* buffer, bool restore)
{
    // The block is laid over the scratch buffer just past the state record. The smart pointer
    // frees it if one of the calls below throws; ownership is handed over only at the return.
    auto block = std::make_unique<RenderingBlock>(to_rectangle(rect), m_high_precision, false, pixels_of(buffer));
    const uint8_t* state = state_of(buffer);
    // The flag is tested before any other field, because a record saved from an uninitialized
    // block has nothing else written to it. In that case, or when no restore is asked for, the
    // block keeps its freshly constructed state.
    if (restore && state[STATE_INITIALIZED] != 0)
    {
        block->initialize_passes(get_int(state, STATE_START_PASS), get_int(state, STATE_END_PASS));
        block->set_current_pass(get_int(state, STATE_PASS));
        block->set_current_pass_complete(state[STATE_CURRENT_PASS_COMPLETE] != 0);
        block->set_full_resolution_complete(state[STATE_FULL_RESOLUTION_COMPLETE] != 0);
        block->set_complete(state[STATE_COMPLETE] != 0);
        // Last: setting the flags clears the count.
        block->set_scanline_count(static_cast<uint32_t>(get_int(state, STATE_SCANLINE_COUNT)));
    }
    return block.release();
}

void ColorBitmapCache::free_cell_data(void* data)
{
    // The cast back is required for the destructor to run. It fits blocks from both
    // create_cell_data and restore_cell_data.
    delete static_cast<RenderingBlock*>(data);
}

void ColorBitmapCache::save_cell_state(void* data, void* buffer)
{
    // Writes only the record, not pixels or mask; those are expected to be in the buffer already,
    // since restore_cell_data builds the block over it.
    const auto& block = *static_cast<const RenderingBlock*>(data);
    uint8_t* state = state_of(buffer);
    state[STATE_INITIALIZED] = block.is_initialized() ? 1 : 0;
    // The remaining bytes may keep values from an earlier save, which is harmless because the
    // cleared flag stops restore_cell_data from reading them.
    if (!block.is_initialized())
        return;
    put_int(state, STATE_SCANLINE_COUNT, static_cast<int32_t>(block.get_scanline_count()));
    put_int(state, STATE_START_PASS, block.get_start_pass());
    put_int(state, STATE_END_PASS, block.get_end_pass());
    put_int(state, STATE_PASS, block.get_current_pass());
    state[STATE_CURRENT_PASS_COMPLETE] = block.is_current_pass_complete() ? 1 : 0;
    state[STATE_FULL_RESOLUTION_COMPLETE] = block.is_full_resolution_complete() ? 1 : 0;
    state[STATE_COMPLETE] = block.is_complete() ? 1 : 0;
}

bool ColorBitmapCache::is_cell_data_complete(const void* data) const
{
    // The block's own flag decides. A callback that returns without marking its block complete
    // therefore leaves the cell reported as incomplete.
    return static_cast<const RenderingBlock*>(data)->is_complete();
}

bool ColorBitmapCache::fill_cell(void* data, void* /*argument*/)
{
    auto& block = *static_cast<RenderingBlock*>(data);
    if (m_callback != nullptr)
    {
        m_callback(block, m_context);
        // The callback's own result is dropped, and success is reported whenever it returns
        // without throwing.
        return true;
    }
    Map& component = *static_cast<Map*>(m_context);
    Renderer& renderer = component.get_renderer();
    RenderTarget target;
    target.add(1, &block);
    // The effective settings are fetched anew for each cell, so cells filled at different times
    // can be rendered with different settings if these change in between.
    const RenderParams params(renderer.get_effective_settings(), m_rendering_options, m_scale_x, m_scale_y);
    // Without supersampling the full-resolution pass finishes a cell; with it, the final pass.
    const RenderPass pass = m_rendering_options.level == 0 ? RENDER_PASS_FULL_RESOLUTION : RENDER_PASS_FINAL;
    // The reading component's input point is the sampling flags word every sample of the render receives.
    MapRenderRequest request;
    request.sampling_flags = reinterpret_cast<uintptr_t>(m_connection_point);
    // Start, end and current pass are the same, so the renderer is asked for just one pass and no
    // coarser passes come first.
    request.start_pass = pass;
    request.end_pass = pass;
    request.pass = pass;
    request.params = &params;
    const RenderResult result = renderer.render(target, component, request);
    // Only a finished render returns normally. An aborted and an incomplete one leave as different
    // exceptions, so callers can tell a cancelled render from a skipped cell.
    switch (result)
    {
    case RenderResult::done:
        return true;
    case RenderResult::aborted:
        throw Zelk::Threading::ExecutionContext::Aborted(&renderer.get_execution_context());
    case RenderResult::incomplete:
        throw RenderingSkipped();
    default:
        throw Zelk::StateError(format(L"Unexpected rendering result %i in color bitmap cache %p.",
                                      static_cast<int32_t>(result), static_cast<const void*>(this)));
    }
}

// ---- Rows ----

template <class Pixel, class Out>
void ColorBitmapCache::read_row_of(Out* begin, Out* end, int32_t x, int32_t y, double sx, double sy, bool rotated)
{
    using OutChannel = typename Out::channel_type;
    // A quarter turn maps output pixel (x, y) to (-y - 1, x). The extra -1 comes from turning
    // pixel centres: (2, 0) has its centre at (2.5, 0.5), which turns to (-0.5, 2.5), the centre
    // of pixel (-1, 2).
    int32_t px = rotated ? -y - 1 : x;
    int32_t py = rotated ? x : y;
    const bool wrapped = is_wrapped();
    Size size;
    // The start is folded in output pixels, before sample_pixel applies the scale, because the
    // wrap size is given in output pixels. Neighbours that the filter reads beyond the edge are
    // folded separately in read_pixel.
    if (wrapped)
    {
        size = get_wrap_size();
        px = fold(px, size.width);
        py = fold(py, size.height);
    }
    Channel<Pixel> value[4];
    for (Out* out = begin; out != end; ++out)
    {
        sample_pixel<Pixel>(px, py, sx, sy, value);
        for (int c = 0; c < 4; ++c)
            out->channels[c] = static_cast<OutChannel>(value[c]);
        // A rotated row advances down the cache, an ordinary one along it. The point is already in
        // 0..size - 1, so a plain remainder is enough: with width 8, 7 is followed by 0.
        if (rotated)
            py = wrapped ? (py + 1) % size.height : py + 1;
        else
            px = wrapped ? (px + 1) % size.width : px + 1;
    }
}

// Treats the picture already sampled at the scale (sx, sy) as a grid and mixes four of its points
// bilinearly at each position along the direction. The cache's own filter thus still applies to
// each corner.
template <class Pixel, class Out>
void ColorBitmapCache::read_directed_of(Out* begin, Out* end, int32_t x, int32_t y, double sx, double sy, double a,
                                        double b)
{
    using OutChannel = typename Out::channel_type;
    // A low-precision cache checks each point and mixes in floats; a high-precision one mixes in doubles.
    using Mix = Channel<Pixel>;
    constexpr bool checked = std::is_same_v<Pixel, LowPrecisionPixel>;
    // Turns the pixel centre by the matrix (a, -b; b, a) and subtracts the half again to get back
    // to pixel indices. With a = 0 and b = 1, pixel (2, 0) gives (-1, 2), the same point as in the
    // rotated row.
    double px = (x + 0.5) * a - (y + 0.5) * b - 0.5;
    double py = (x + 0.5) * b + (y + 0.5) * a - 0.5;
    // The position is advanced in the loop header, so the early continue below still moves on by
    // one step. The length of (a, b) sets the step width.
    for (Out* out = begin; out != end; ++out, px += a, py += b)
    {
        if (checked && !is_sample_point_valid(px, py))
        {
            // A point that fails the check becomes opaque magenta and no cell is read for it.
            out->channels[0] = 1;
            out->channels[1] = 0;
            out->channels[2] = 1;
            out->channels[3] = 1;
            continue;
        }
        const int32_t i = Zelk::Math::floor_to_int(px);
        const int32_t j = Zelk::Math::floor_to_int(py);
        // Distance from the lower grid point, used as the weight of the next one. It is taken in
        // double and only then narrowed to the mixing type.
        const Mix fx = static_cast<Mix>(std::fabs(px - i));
        const Mix fy = static_cast<Mix>(std::fabs(py - j));
        // The first digit is the step in x, the second the step in y: p10 is the right neighbour,
        // p01 the one below.
        Mix p00[4], p01[4], p11[4], p10[4];
        // Each of the four calls runs the whole filter, so one output pixel costs 4 cache pixel
        // reads with nearest, 16 with bilinear and 64 with B-spline sampling.
        sample_pixel<Pixel>(i, j, sx, sy, p00);
        sample_pixel<Pixel>(i, j + 1, sx, sy, p01);
        sample_pixel<Pixel>(i + 1, j + 1, sx, sy, p11);
        sample_pixel<Pixel>(i + 1, j, sx, sy, p10);
        for (int c = 0; c < 4; ++c)
        {
            // Mixes along x in both rows, then along y. With p00 = 0, the other three 1 and both
            // fractions 0.5, top is 0.5, bottom is 1 and the result is 0.75.
            const Mix top = p00[c] + (p10[c] - p00[c]) * fx;
            const Mix bottom = p01[c] + (p11[c] - p01[c]) * fx;
            out->channels[c] = static_cast<OutChannel>(top + (bottom - top) * fy);
        }
    }
}

template <class Out>
void ColorBitmapCache::read_row_scaled(Out* begin, Out* end, int32_t x, int32_t y, double scale_x, double scale_y,
                                       bool rotated)
{
    // The stored precision picks the pixel type to read, independently of the output type, so
    // float cells can fill a double row and the reverse. The ratio is cache pixels per asked
    // pixel: a cache scale of 0.5 read at 0.25 gives 2, and output pixel 0 then samples at 0.5 * 2
    // - 0.5 = 0.5, midway between cache pixels 0 and 1.
    if (m_high_precision)
        read_row_of<HighPrecisionPixel>(begin, end, x, y, m_scale_x / scale_x, m_scale_y / scale_y, rotated);
    else
        read_row_of<LowPrecisionPixel>(begin, end, x, y, m_scale_x / scale_x, m_scale_y / scale_y, rotated);
}

template <class Out>
void ColorBitmapCache::read_directed_scaled(Out* begin, Out* end, int32_t x, int32_t y, double scale_x, double scale_y,
                                            double a, double b)
{
    // Uses the same ratios as read_row_scaled, but the choice of precision also decides here
    // whether points are checked and in which type the mix runs.
    if (m_high_precision)
        read_directed_of<HighPrecisionPixel>(begin, end, x, y, m_scale_x / scale_x, m_scale_y / scale_y, a, b);
    else
        read_directed_of<LowPrecisionPixel>(begin, end, x, y, m_scale_x / scale_x, m_scale_y / scale_y, a, b);
}

// The row templates are defined in this source file only, so this and the five methods after it
// are the way in from outside; each fixes the output type and the kind of run.
void ColorBitmapCache::read_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y,
                                double scale_x, double scale_y)
{
    read_row_scaled(begin, end, x, y, scale_x, scale_y, false);
}

void ColorBitmapCache::read_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y,
                                      double scale_x, double scale_y)
{
    read_row_scaled(begin, end, x, y, scale_x, scale_y, false);
}

void ColorBitmapCache::read_rotated_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y,
                                        double scale_x, double scale_y)
{
    read_row_scaled(begin, end, x, y, scale_x, scale_y, true);
}

void ColorBitmapCache::read_rotated_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y,
                                              double scale_x, double scale_y)
{
    read_row_scaled(begin, end, x, y, scale_x, scale_y, true);
}

void ColorBitmapCache::read_directed_row(HighPrecisionPixel* begin, HighPrecisionPixel* end, int32_t x, int32_t y,
                                         double scale_x, double scale_y, double a, double b)
{
    read_directed_scaled(begin, end, x, y, scale_x, scale_y, a, b);
}

void ColorBitmapCache::read_directed_row_float(LowPrecisionPixel* begin, LowPrecisionPixel* end, int32_t x, int32_t y,
                                               double scale_x, double scale_y, double a, double b)
{
    read_directed_scaled(begin, end, x, y, scale_x, scale_y, a, b);
}

// ---- Diagnostics ----

void ColorBitmapCache::dump_region(int32_t left, int32_t top, int32_t width, int32_t height, const std::wstring& path,
                                   bool log)
{
    // Filled in both modes, but when logging it is discarded at the end.
    Zelk::Graphics::BitmapRGBA_F64 bitmap(width, height);
    for (int32_t row = 0; row < height; ++row)
    {
        auto* pixels = bitmap.get_row(row);
        for (int32_t column = 0; column < width; ++column)
        {
            double color[4];
            // Unfiltered, so the coordinates are cache pixels and the cache's scale plays no part.
            get_color(color, left + column, top + row, false);
            for (int c = 0; c < 4; ++c)
                pixels[column].channels[c] = color[c];
            if (log)
                Zelk::Kernel::log_message(format(L"(%i,%i,%i)", to_log_channel(color[0]), to_log_channel(color[1]),
                                                 to_log_channel(color[2])));
        }
        if (log)
            Zelk::Kernel::log_message(L"\n");
    }
    // In log mode the path is ignored and no file is opened.
    if (log)
        return;
    Zelk::IO::ReplacementFile file(path);
    Zelk::IO::StreamCloser closer(file);
    Zelk::Graphics::write_bmp(bitmap, file, Zelk::Graphics::bmp_automatic, true, true);
    // Reached only after the whole bitmap has been written; if write_bmp throws, the file is never
    // committed.
    file.commit();
    closer.close();
}

} // namespace PVNLib
