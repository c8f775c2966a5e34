/*
 * Holds the picture, its mask and the settings that rendering works from, either loaded locally
 * from streams or fetched from a host process over a pipe. In the remote case the caches start out
 * empty and call back into fill_remote_image() and fill_remote_mask() for their blocks. Picture
 * state is guarded by the recursive m_lock, while gamma, gamma correction and shade each have a
 * mutex of their own. New pictures and masks are built completely before they replace the old
 * ones, and m_image_revision is raised with each replacement or removal. Results are written by a
 * caller's function into a separate result cache.
 */
#include "PVNLib/DataExchange/DataExchange.h"

#include "PVNLib/DataExchange/ImageBitmap.h"
#include "PVNLib/DataExchange/MaskBitmap.h"
#include "PVNLib/DataExchange/ResultBitmap.h"
#include "PVNLib/Imaging/BitmapCache.h"
#include "PVNLib/Imaging/Histogram.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/MaskBitmapCache.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>

namespace PVNLib
{

using Zelk::Strings::format;
namespace G = Zelk::Graphics;

namespace
{

// Copies the value while the guard is held; the return value is complete before the guard is
// destroyed, so callers never hold a reference to guarded data.
template <class Guarded, class Mutex>
Guarded read_locked(Mutex& mutex, const Guarded& value)
{
    typename Mutex::Guard guard(mutex);
    return value;
}

// Half, single and double precision channels hold high-dynamic-range pictures.
bool is_floating_point_channel_format(std::int32_t channel_format)
{
    // Relies on the numbering of the channel formats: 3 and above are the floating point ones, so
    // 2 is not high dynamic range and 3 is.
    return channel_format >= 3;
}

} // namespace

DataExchange::DataExchange(CacheStorage* cache_storage, bool gamma_correction, double gamma)
    : m_cache_storage(cache_storage)
{
    // The destructor does not run when this constructor throws, so the cleanup is done by hand.
    try
    {
        initialize_local(gamma_correction, gamma);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        // An error from release() stays in the deferred object and is not raised, so the original
        // error goes out.
        deferred.run([this] { release(); });
        throw;
    }
}

// Uses a default pipe location and leaves all the work to the next constructor.
DataExchange::DataExchange(const std::wstring& pipe_name, CacheStorage* cache_storage, bool gamma_correction,
                           double gamma)
    : DataExchange(pipe_name, Zelk::IO::PipeLocation(), cache_storage, gamma_correction, gamma)
{
}

DataExchange::DataExchange(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location,
                           CacheStorage* cache_storage, bool gamma_correction, double gamma)
    : m_cache_storage(cache_storage)
{
    try
    {
        open_remote(pipe_name, location, gamma_correction, gamma);
    }
    catch (...)
    {
        // What was built so far goes: the pipe is closed again.
        Zelk::DeferredException deferred;
        deferred.run([this] { release(); });
        throw;
    }
}

// Copies the references, not the pixels: both objects share the caches, pipe, host client,
// histogram and metadata. Replacing the picture of one later changes only that object's
// references.
DataExchange::DataExchange(const DataExchange& other) : Zelk::Object(), m_cache_storage(other.m_cache_storage)
{
    DataExchange& source = const_cast<DataExchange&>(other);
    {
        // Held over the whole block so that caches, revision and flags come from the same picture
        // and not from two sides of a concurrent set_image().
        Zelk::Threading::RecursiveMutex::Guard guard(source.m_lock);
        m_image_cache = source.m_image_cache;
        m_mask_cache = source.m_mask_cache;
        m_proxy_image_cache = source.m_proxy_image_cache;
        m_proxy_mask_cache = source.m_proxy_mask_cache;
        m_pipe = source.m_pipe;
        m_host_client = source.m_host_client;
        m_histogram = source.m_histogram;
        m_image_metadata = source.m_image_metadata;
        m_remote_block_total = source.m_remote_block_total;
        m_image_revision = source.m_image_revision;
        m_proxy_sampling_rate = source.m_proxy_sampling_rate;
        m_is_proxy_mode = source.m_is_proxy_mode;
        m_is_image_gamma_corrected = source.m_is_image_gamma_corrected;
        m_is_hdr_image = source.m_is_hdr_image;
    }
    // The settings have their own mutexes and are read after m_lock is released, one by one. Going
    // through the setters applies their range checks to the copy too.
    set_gamma(source.get_gamma());
    set_shade(source.get_shade());
    set_gamma_correction(source.get_gamma_correction());
}

DataExchange::~DataExchange()
{
    // Called here so that virtual calls still reach this class's overrides.
    prepare_destruction();
}

void DataExchange::initialize_local(bool gamma_correction, double gamma)
{
    set_gamma(gamma);
    set_gamma_correction(gamma_correction);
}

// Builds the remote state in order of dependence: the client needs the pipe, and the caches need
// the size and format that the host reports through the client.
void DataExchange::open_remote(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location,
                               bool gamma_correction, double gamma)
{
    m_pipe = Zelk::SharedObjectRef<Zelk::IO::SlavePipe>(new Zelk::IO::SlavePipe(pipe_name, location));
    m_host_client = std::make_shared<HostXI::Client>(*m_pipe);
    initialize_local(gamma_correction, gamma);
    const HostXI::HostInfo& info = m_host_client->get_host_info();
    // The host reports the size, so the caches can be laid out before any pixel has been
    // transferred.
    const BitmapCache::Size size{info.width, info.height};
    const BitmapCache::Size cells = BitmapCache::calculate_cell_size(size);
    // No scratch file: a cell comes from the host again after it was evicted.
    m_image_cache = Zelk::SharedObjectRef<ImageBitmapCache>(new ImageBitmapCache(
        m_cache_storage, &DataExchange::fill_remote_image, this, info.image_format, cells, size, false));
    // Without a mask in the host m_mask_cache stays empty, which is what has_mask() tests.
    if (info.has_mask)
        m_mask_cache = Zelk::SharedObjectRef<MaskBitmapCache>(
            new MaskBitmapCache(m_cache_storage, &DataExchange::fill_remote_mask, this, 0, cells, size, false));
    m_is_hdr_image = is_floating_point_channel_format(info.image_format);
}

// Takes the object apart in the reverse of its dependence: proxies first, then the full caches,
// then the client, and the pipe it was built on last. Each deferred step runs even if an earlier
// one threw, and the error is raised at the end.
void DataExchange::release()
{
    Zelk::DeferredException deferred;
    deferred.run([this] { m_proxy_image_cache.reset(); });
    deferred.run([this] { m_proxy_mask_cache.reset(); });
    // A sampling rate of 1 means no proxy, matching the empty proxy references.
    m_proxy_sampling_rate = 1;
    m_is_proxy_mode = false;
    deferred.run([this] { m_image_cache.reset(); });
    m_histogram.reset();
    deferred.run([this] { m_mask_cache.reset(); });
    m_host_client.reset();
    deferred.run([this] { m_pipe.reset(); });
    m_image_metadata.reset();
    Zelk::Object::release();
    deferred.raise_if_any();
}

// ---- Settings ----

double DataExchange::get_gamma()
{
    // The settings avoid m_lock, which set_image() holds for the whole of a load; reading gamma
    // therefore does not wait for a picture to be decoded.
    return read_locked(m_gamma_lock, m_gamma);
}

void DataExchange::set_gamma(double gamma)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values:
    // NaN > 0 is false, and the negation makes it an error.
    if (!(gamma > 0))
        throw Zelk::ArgumentError(format(L"Invalid data exchange gamma %g.", gamma));
    Zelk::Threading::Mutex::Guard guard(m_gamma_lock);
    m_gamma = gamma;
}

bool DataExchange::get_gamma_correction()
{
    return read_locked(m_gamma_correction_lock, m_gamma_correction);
}

void DataExchange::set_gamma_correction(bool gamma_correction)
{
    Zelk::Threading::Mutex::Guard guard(m_gamma_correction_lock);
    m_gamma_correction = gamma_correction;
}

DataExchange::Shade DataExchange::get_shade()
{
    return read_locked(m_shade_lock, m_shade);
}

// Only negative offsets are refused; an offset of 0x0 is valid.
void DataExchange::check_shade(const Shade& shade) const
{
    if (shade.m_offset_x < 0 || shade.m_offset_y < 0)
        throw Zelk::ArgumentError(
            format(L"Invalid data exchange shade offset %ix%i.", shade.m_offset_x, shade.m_offset_y));
}

void DataExchange::set_shade(const Shade& shade)
{
    // Checked before the lock is taken, so a refused shade leaves the current one untouched.
    check_shade(shade);
    Zelk::Threading::Mutex::Guard guard(m_shade_lock);
    m_shade = shade;
}

bool DataExchange::is_image_gamma_corrected()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_is_image_gamma_corrected;
}

// ---- Picture ----

void DataExchange::set_image(Zelk::IO::Stream& stream)
{
    set_image(stream, nullptr, nullptr);
}

// Decodes the stream into a new cache and histogram and then swaps them in. The lock is held
// throughout, so other users of m_lock wait until the load ends. The callback runs under that lock
// if it is called during the load.
void DataExchange::set_image(Zelk::IO::Stream& stream, ProgressCallback callback, void* user_data)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    m_is_image_gamma_corrected = false;
    ImageBitmap bitmap(this, callback, user_data);
    bool applied = false;
    // Whether gamma correction was wanted and whether the loader applied it are two things; the
    // second comes back in applied and is what is_image_gamma_corrected() reports.
    m_image_metadata = G::load_bitmap(bitmap, stream, get_gamma_correction(), G::storage_any, false, &applied);
    m_is_image_gamma_corrected = applied;
    // The bitmap was only the loader's target; its cache and histogram are taken over here.
    Zelk::SharedObjectRef<ImageBitmapCache> cache = bitmap.take_cache();
    std::shared_ptr<Histogram> histogram = bitmap.take_histogram();
    Zelk::SharedObjectRef<ImageBitmapCache> proxy;
    // Built before any cache member changes, so a failure here leaves the previous picture and
    // mask caches in place. At rate 1 the proxy stays empty, and the assignment below then clears
    // the old one.
    if (m_proxy_sampling_rate >= 2)
        proxy = build_proxy_image(cache, m_proxy_sampling_rate);
    // A mask belongs to the image it was made for.
    m_proxy_mask_cache.reset();
    m_mask_cache.reset();
    // Lets users of the picture notice by comparing numbers that what they computed from it is out
    // of date.
    ++m_image_revision;
    m_is_hdr_image = is_floating_point_channel_format(cache->get_channel_format());
    m_image_cache = cache;
    m_histogram = histogram;
    m_proxy_image_cache = proxy;
}

std::shared_ptr<Zelk::Graphics::IImageMetaData> DataExchange::copy_image_metadata()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_image_metadata;
}

// Makes a picture of a single colour. It is allowed only for a local exchange, since a remote one
// shows the host's picture.
void DataExchange::create_image(std::int32_t width, std::int32_t height, const double color[4])
{
    if (!is_local())
        throw Zelk::StateError(
            format(L"Cannot set image for remote data exchange %p.", static_cast<const void*>(this)));
    const BitmapCache::Size size{width, height};
    // This constructor takes the colour in place of a fill callback, so no stream or host is
    // involved.
    Zelk::SharedObjectRef<ImageBitmapCache> cache(
        new ImageBitmapCache(m_cache_storage, BitmapCache::calculate_cell_size(size), size, color));
    auto histogram = std::make_shared<Histogram>(5);
    // One pixel is added whatever the picture's size, because all pixels have the same colour.
    histogram->add_rgba_pixels(color, 1);
    // Taken only now, as the cache and histogram are still private to this call; the proxy depends
    // on the shared sampling rate and must be built under the lock.
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    Zelk::SharedObjectRef<ImageBitmapCache> proxy;
    if (m_proxy_sampling_rate >= 2)
        proxy = build_proxy_image(cache, m_proxy_sampling_rate);
    m_is_image_gamma_corrected = false;
    m_is_hdr_image = false;
    // The old mask goes with the old picture, as in set_image().
    m_proxy_mask_cache.reset();
    m_mask_cache.reset();
    ++m_image_revision;
    m_image_cache = cache;
    m_histogram = std::move(histogram);
    m_proxy_image_cache = proxy;
    // Metadata read from an earlier stream does not describe a generated picture.
    m_image_metadata.reset();
}

void DataExchange::set_mask(Zelk::IO::Stream& stream)
{
    set_mask(stream, nullptr, nullptr);
}

void DataExchange::set_mask(Zelk::IO::Stream& stream, ProgressCallback callback, void* user_data)
{
    if (!is_local())
        throw Zelk::StateError(format(L"Cannot set mask for remote data exchange %p.", static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    MaskBitmap bitmap(this, callback, user_data);
    // Gamma correction is passed as false whatever the setting, so mask values are not altered as
    // colours would be.
    G::load_bitmap(bitmap, stream, false, G::storage_any, false, nullptr);
    Zelk::SharedObjectRef<MaskBitmapCache> cache = bitmap.take_cache();
    Zelk::SharedObjectRef<MaskBitmapCache> proxy;
    if (m_proxy_sampling_rate >= 2)
        proxy = build_proxy_mask(cache, m_proxy_sampling_rate);
    // The revision covers the mask too, so a new mask over an unchanged picture also counts as a
    // change.
    ++m_image_revision;
    m_mask_cache = cache;
    m_proxy_mask_cache = proxy;
}

void DataExchange::remove_image_and_mask()
{
    if (!is_local())
        throw Zelk::StateError(
            format(L"Cannot remove image and mask for remote data exchange %p.", static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    m_proxy_mask_cache.reset();
    m_mask_cache.reset();
    ++m_image_revision;
    m_proxy_image_cache.reset();
    m_histogram.reset();
    m_image_cache.reset();
    m_is_hdr_image = false;
}

void DataExchange::remove_mask()
{
    if (!is_local())
        throw Zelk::StateError(
            format(L"Cannot remove mask for remote data exchange %p.", static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    m_proxy_mask_cache.reset();
    m_mask_cache.reset();
    // Raised even when there was no mask to remove.
    ++m_image_revision;
}

// ---- Queries ----

Zelk::SharedObjectRef<ImageBitmapCache> DataExchange::get_image_cache()
{
    // The returned reference shares ownership, so the caller's cache stays alive if another thread
    // replaces the picture after the lock is released.
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!m_image_cache)
        throw Zelk::StateError(format(L"No image cache for data exchange %p.", static_cast<const void*>(this)));
    return m_image_cache;
}

Zelk::SharedObjectRef<MaskBitmapCache> DataExchange::get_mask_cache()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    // Having no mask is a normal state but an error here; callers ask has_mask() first if they are
    // unsure.
    if (!m_mask_cache)
        throw Zelk::StateError(format(L"No mask cache for data exchange %p.", static_cast<const void*>(this)));
    return m_mask_cache;
}

void DataExchange::get_image_size(std::int32_t& width, std::int32_t& height)
{
    // Raises through get_image_cache() when there is no picture, leaving both outputs unset.
    const BitmapCache::Size size = get_image_cache()->get_wrap_size();
    width = size.width;
    height = size.height;
}

bool DataExchange::has_mask()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return static_cast<bool>(m_mask_cache);
}

// A mask always counts as a selection. Without one, a local exchange has none, and a remote one
// has a selection only if the host's rectangle differs from the whole picture.
bool DataExchange::has_selection()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (m_mask_cache)
        return true;
    if (is_local())
        return false;
    const HostXI::HostInfo& info = m_host_client->get_host_info();
    const HostXI::Rect& s = info.selection;
    // For a picture of 800x600, the rectangle 0, 0, 800, 600 means nothing is selected, while 10,
    // 0, 800, 600 is a selection.
    return !(s.left == 0 && s.top == 0 && s.right == info.width && s.bottom == info.height);
}

// For a remote exchange this is the host's selection rectangle, which may be smaller than the
// picture; for a local one it runs from 0, 0 to the picture's size.
G::IntRect DataExchange::get_full_image_rect()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (!is_local())
    {
        const HostXI::Rect& s = m_host_client->get_host_info().selection;
        return {s.left, s.top, s.right, s.bottom};
    }
    std::int32_t width, height;
    // Takes m_lock again inside get_image_cache(), which works because the mutex is recursive.
    get_image_size(width, height);
    return {0, 0, width, height};
}

std::int32_t DataExchange::get_image_revision()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_image_revision;
}

// ---- Added by the map control sources (GROUPS-2) ----
bool DataExchange::is_hdr_image()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    return m_is_hdr_image;
}
// ---- end of the map control sources' addition ----

double DataExchange::get_image_resolution()
{
    // 0.0 stands for unknown, as a local picture has no host to report a resolution.
    return is_local() ? 0.0 : m_host_client->get_host_info().resolution;
}

std::int32_t DataExchange::get_image_units()
{
    return is_local() ? 0 : m_host_client->get_host_info().units;
}

// Returns the stored histogram or, for a remote exchange, reads it from the host on first use and
// keeps it. The reference is good only while m_histogram holds that object; setting or removing
// the picture replaces it.
Histogram& DataExchange::get_histogram(Zelk::Threading::ExecutionContext* context)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    if (m_histogram)
        return *m_histogram;
    if (is_local())
        throw Zelk::StateError(
            format(L"No image histogram for local data exchange %p.", static_cast<const void*>(this)));
    // A false result means the read was called off, which is reported as an abort and not as an
    // error.
    if (!m_host_client->read_histogram(m_histogram))
    {
        if (context != nullptr)
            context->abort_and_raise();
        // Reached without a context, so the caller sees an abort in that case too.
        throw Zelk::Threading::ExecutionContext::Aborted(nullptr);
    }
    // The host answered but delivered no histogram, which is an error and not a cancellation.
    if (!m_histogram)
        throw Zelk::StateError(
            format(L"No image histogram for remote data exchange %p.", static_cast<const void*>(this)));
    return *m_histogram;
}

bool DataExchange::has_additional_data()
{
    return !is_local() && m_host_client->get_host_info().has_additional_data;
}

bool DataExchange::get_additional_data(std::vector<std::uint8_t>& data)
{
    // Raises for every local exchange, since only a host can supply such data.
    if (!has_additional_data())
        throw Zelk::StateError(format(L"No additional data for data exchange %p.", static_cast<const void*>(this)));
    Zelk::Threading::RecursiveMutex::Guard guard(m_lock);
    // The host's answer is passed on, so callers must check the result before using the data.
    return m_host_client->read_additional_data(data);
}

HostXI::Client& DataExchange::get_host_client()
{
    if (!m_host_client)
        throw Zelk::StateError(format(L"Cannot get host exchange interface client for local data exchange %p.",
                                      static_cast<const void*>(this)));
    return *m_host_client;
}

// Sized by the working image and not by get_image_size(), so the result matches what is being
// rendered at the moment.
Zelk::SharedObjectRef<ResultBitmapCache> DataExchange::create_result_cache(bool progressive)
{
    std::int32_t width, height;
    get_working_image_size(width, height);
    const BitmapCache::Size cells = BitmapCache::calculate_cell_size({width, height});
    return Zelk::SharedObjectRef<ResultBitmapCache>(
        new ResultBitmapCache(m_cache_storage, false, progressive, width, height, cells.width, cells.height));
}

// Lets the writer fill the cache through a bitmap. The cache's current cell is released on both
// paths, since the writer may stop with one still held.
void DataExchange::write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data,
                                ProgressCallback callback, void* progress_data)
{
    ResultBitmap bitmap(this, &cache, callback, progress_data);
    try
    {
        writer(writer_data, bitmap);
    }
    catch (...)
    {
        Zelk::DeferredException deferred;
        // An error from this release is held back so that the writer's own exception is the one
        // that goes out; on the normal path below it is raised.
        deferred.run([&] { cache.release_current_cell(); });
        throw;
    }
    cache.release_current_cell();
}

void DataExchange::write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data,
                                ProgressCallback callback)
{
    // The callback gets the writer's data as its own, so both functions work on one object.
    write_result(cache, writer, writer_data, callback, writer_data);
}

void DataExchange::write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data)
{
    write_result(cache, writer, writer_data, nullptr, writer_data);
}

// ---- Remote filling ----

void DataExchange::fill_remote_image(ImageBlock& block, void* context)
{
    // The context is the exchange that open_remote() passed when it created the cache.
    auto* self = static_cast<DataExchange*>(context);
    // Read once before the request, so the whole block is asked for with one pair of settings.
    const bool gamma_correction = self->get_gamma_correction();
    const double gamma = self->get_gamma();
    if (!self->m_host_client->read_image(block, gamma_correction, gamma))
    {
        // The user cancelled in the host: the block is never marked as loaded.
        self->m_image_cache->abort_execution_context();
        // The abort above comes before the throw, so that work running on the cache is told to
        // stop as well.
        const auto& r = block.get_rect();
        throw Zelk::RuntimeError(
            format(L"Host declined reading image block (%i;%i %i;%i).", r.left, r.top, r.right, r.bottom));
    }
    // Reached only after the host delivered the block; a declined one leaves by the exception and
    // can be asked for again.
    block.set_complete(true);
}

bool DataExchange::fill_remote_mask(MaskBlock& block, void* context, void*)
{
    auto* self = static_cast<DataExchange*>(context);
    // Unlike the image, the mask is requested without gamma settings, because they do not apply to
    // it.
    if (!self->m_host_client->read_mask(block))
    {
        self->m_mask_cache->abort_execution_context();
        const auto& r = block.get_rect();
        throw Zelk::RuntimeError(
            format(L"Host declined reading mask block (%i;%i %i;%i).", r.left, r.top, r.right, r.bottom));
    }
    // Marked only after a successful read, so a declined block is not taken for one with contents.
    block.mark_modified();
    return true;
}

} // namespace PVNLib
