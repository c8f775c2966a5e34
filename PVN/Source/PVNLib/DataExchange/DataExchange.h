// The source picture of a render job: full-resolution image and optional mask in bitmap caches, their reduced
// proxies, the histogram and the settings by which source pixels enter and results leave the engine. A local
// exchange holds a picture read from a file or made in one colour; a remote one reads the host editor's picture
// cell by cell through the host exchange client and writes results back to the host.
#pragma once

#include "PVNLib/HostExchange/HostXIClient.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_Graphics/UserInt.h"
#include "Zelk_IO/Pipe.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

namespace PVNLib
{

class CacheStorage;
class Histogram;
class ImageBitmapCache;
class ImageBlock;
class MaskBitmapCache;
class MaskBlock;
class RenderingBlock;
class ResultBitmapCache;

class DataExchange : public Zelk::Object
{
public:
    // Called after each row read into a cache: user data, index of the row, total rows.
    using ProgressCallback = void (*)(void* user_data, std::int32_t row, std::int32_t total);

    struct Shade
    {
        bool m_dither = false;
        double m_color[4] = {0, 0, 0, 1};
        std::int32_t m_offset_x = 0;
        std::int32_t m_offset_y = 0;
    };

    DataExchange(CacheStorage* cache_storage, bool gamma_correction, double gamma);
    // Opens the application end of the plug-in's pipes and the host exchange client on it.
    DataExchange(const std::wstring& pipe_name, CacheStorage* cache_storage, bool gamma_correction, double gamma);
    DataExchange(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location, CacheStorage* cache_storage,
                 bool gamma_correction, double gamma);
    DataExchange(const DataExchange& other);
    DataExchange& operator=(const DataExchange&) = delete;
    ~DataExchange() override;

    void release() override;
    void dispose() override {}

    double get_gamma();
    void set_gamma(double gamma);
    bool get_gamma_correction();
    void set_gamma_correction(bool gamma_correction);
    Shade get_shade();
    void set_shade(const Shade& shade);
    bool is_image_gamma_corrected();

    void set_image(Zelk::IO::Stream& stream);
    void set_image(Zelk::IO::Stream& stream, ProgressCallback callback, void* user_data);
    void create_image(std::int32_t width, std::int32_t height, const double color[4]);
    void set_mask(Zelk::IO::Stream& stream);
    void set_mask(Zelk::IO::Stream& stream, ProgressCallback callback, void* user_data);
    void remove_image_and_mask();
    void remove_mask();

    bool is_local() const { return !m_host_client; }
    void get_image_size(std::int32_t& width, std::int32_t& height);
    Zelk::SharedObjectRef<ImageBitmapCache> get_image_cache();
    Zelk::SharedObjectRef<MaskBitmapCache> get_mask_cache();
    bool has_mask();
    bool has_selection();
    Zelk::Graphics::IntRect get_full_image_rect();
    std::int32_t get_image_revision();
    // ---- Added by the map control sources (GROUPS-2): the HDR-image flag ----
    // Whether the current image was loaded with floating-point channels (a high-dynamic-range picture).
    bool is_hdr_image();
    // ---- end of the map control sources' addition ----
    double get_image_resolution();
    std::int32_t get_image_units();
    Histogram& get_histogram(Zelk::Threading::ExecutionContext* context);
    bool has_additional_data();
    bool get_additional_data(std::vector<std::uint8_t>& data);
    std::shared_ptr<Zelk::Graphics::IImageMetaData>& get_image_metadata() { return m_image_metadata; }
    // The same, read under the exchange's lock (for other threads than the one that sets the picture).
    std::shared_ptr<Zelk::Graphics::IImageMetaData> copy_image_metadata();
    HostXI::Client& get_host_client();
    CacheStorage* get_cache_storage() const { return m_cache_storage; }

    // Proxies.
    std::uint32_t get_proxy_sampling_rate();
    void set_proxy_sampling_rate(std::uint32_t rate);
    bool is_proxy_mode();
    void set_proxy_mode(bool proxy_mode);
    Zelk::SharedObjectRef<ImageBitmapCache> get_working_image_cache();
    Zelk::SharedObjectRef<MaskBitmapCache> get_working_mask_cache();
    void get_working_image_size(std::int32_t& width, std::int32_t& height);
    Zelk::Graphics::IntRect get_image_rect();
    double get_proxy_scale();
    static void get_proxy_image_size(std::int32_t width, std::int32_t height, std::uint32_t rate,
                                     std::int32_t& proxy_width, std::int32_t& proxy_height);
    // The proxy mask: each side divided by the rate, at least 1 (no proportion rule).
    static void get_proxy_mask_size(std::int32_t width, std::int32_t height, std::uint32_t rate,
                                    std::int32_t& proxy_width, std::int32_t& proxy_height);

    // A new low-precision result cache of the working image size, owned by the caller.
    Zelk::SharedObjectRef<ResultBitmapCache> create_result_cache(bool progressive);

    // Writes a result cache through an image writer: the writer gets its data and the result bitmap.
    using ResultWriter = void (*)(void* writer_data, Zelk::Graphics::BitmapBase& bitmap);
    void write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data, ProgressCallback callback,
                      void* progress_data);
    void write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data, ProgressCallback callback);
    void write_result(ResultBitmapCache& cache, ResultWriter writer, void* writer_data);

    // Remote writing.
    bool start_remote_writing(std::int32_t total);
    bool write_remote_block(const RenderingBlock& block);
    bool write_result_cache(ResultBitmapCache& cache, const std::vector<std::uint8_t>* settings);
    bool finish_remote_writing(const std::vector<std::uint8_t>* settings);
    void cancel_remote_processing();
    static void cancel_host_exchange(const std::wstring& pipe_name);
    static void cancel_host_exchange(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location);

private:
    template <class BitmapType>
    bool write_remote_bitmap(const BitmapType& source, std::int32_t left, std::int32_t top);
    void initialize_local(bool gamma_correction, double gamma);
    void open_remote(const std::wstring& pipe_name, const Zelk::IO::PipeLocation& location, bool gamma_correction,
                     double gamma);
    void check_shade(const Shade& shade) const;
    Zelk::SharedObjectRef<ImageBitmapCache> build_proxy_image(const Zelk::SharedObjectRef<ImageBitmapCache>& source,
                                                              std::uint32_t rate);
    Zelk::SharedObjectRef<MaskBitmapCache> build_proxy_mask(const Zelk::SharedObjectRef<MaskBitmapCache>& source,
                                                            std::uint32_t rate);
    static void fill_remote_image(ImageBlock& block, void* exchange);
    static bool fill_remote_mask(MaskBlock& block, void* exchange, void* argument);
    static void fill_proxy_image(ImageBlock& block, void* exchange);
    static bool fill_proxy_mask(MaskBlock& block, void* exchange, void* argument);

    CacheStorage* m_cache_storage;
    double m_gamma = 1;
    Zelk::Threading::Mutex m_gamma_lock;
    Zelk::SharedObjectRef<ImageBitmapCache> m_image_cache;
    Zelk::SharedObjectRef<MaskBitmapCache> m_mask_cache;
    Zelk::SharedObjectRef<ImageBitmapCache> m_proxy_image_cache;
    Zelk::SharedObjectRef<MaskBitmapCache> m_proxy_mask_cache;
    Zelk::SharedObjectRef<Zelk::IO::SlavePipe> m_pipe;
    std::shared_ptr<HostXI::Client> m_host_client;
    Shade m_shade;
    Zelk::Threading::Mutex m_shade_lock;
    std::int32_t m_remote_block_total = 0;
    std::int32_t m_remote_blocks_written = 0;
    std::int32_t m_image_revision = 0;
    std::uint32_t m_proxy_sampling_rate = 1;
    bool m_is_proxy_mode = false;
    bool m_gamma_correction = false;
    Zelk::Threading::Mutex m_gamma_correction_lock;
    bool m_is_image_gamma_corrected = false;
    bool m_is_hdr_image = false; // added by the map control sources (GROUPS-2)
    Zelk::Threading::RecursiveMutex m_lock;
    std::shared_ptr<Histogram> m_histogram;
    std::shared_ptr<Zelk::Graphics::IImageMetaData> m_image_metadata;
};

} // namespace PVNLib
