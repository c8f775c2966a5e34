// A document rendering an example filter through the real rendering manager of the engine: a white source image
// of the given size (or the document's own image), the filter's first preset, the preview rendering storage with a
// fixed visible rectangle over the working image, and the user-interface environment run until the render
// completes.
#pragma once

#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Rendering/IGetVisibleRectGetter.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"

#include "DocumentTestServices.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Graphics/Bitmap.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Utils.h"

#include <functional>
#include <memory>
#include <string>

namespace ParvaneTest
{

class FixedVisibleRect : public PVN::IGetVisibleRectGetter
{
public:
    Zelk::Graphics::IntRect get_visible_rect() override { return rect; }
    Zelk::Graphics::IntRect rect{0, 0, 0, 0};
};

inline std::wstring example_filter(const std::wstring& relative)
{
    return std::wstring(PARVANE_EXAMPLES_DIR) + L"/filters/" + relative;
}

// A white local data exchange of the size.
inline std::unique_ptr<PVNLib::DataExchange> make_white_exchange(PVNLib::CacheStorage* storage, std::int32_t width,
                                                                 std::int32_t height)
{
    auto exchange = std::make_unique<PVNLib::DataExchange>(storage, true, 2.2);
    const double white[4] = {1.0, 1.0, 1.0, 1.0};
    exchange->create_image(width, height, white);
    return exchange;
}

// A local data exchange holding the picture file, reduced by the factor when it is 2 or more (its proxy mode, as
// the browser previews a large picture reduced).
inline std::unique_ptr<PVNLib::DataExchange> make_picture_exchange(PVNLib::CacheStorage* storage,
                                                                   const std::wstring& path,
                                                                   std::uint32_t reduction = 1)
{
    auto exchange = std::make_unique<PVNLib::DataExchange>(storage, true, 2.2);
    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::IO::StreamCloser closer(file);
    exchange->set_image(file);
    closer.close();
    if (reduction >= 2)
    {
        exchange->set_proxy_sampling_rate(reduction);
        exchange->set_proxy_mode(true);
    }
    return exchange;
}

class DocumentRender
{
public:
    DocumentRender(DocumentTestServices& services, const std::wstring& filter_path, std::int32_t width,
                   std::int32_t height, std::int32_t passes)
        : DocumentRender(services, filter_path, white_document(services, width, height), passes)
    {
    }

    // The document's own image, as its data exchange holds it: with the exchange in proxy mode the filter renders
    // at the working size, its size in the picture's pixels kept (the sampling rate is the proxy's scale).
    DocumentRender(DocumentTestServices& services, const std::wstring& filter_path,
                   std::unique_ptr<PVN::Document> rendered, std::int32_t passes)
        : document(std::move(rendered)), m_services(services)
    {
        PVNLib::Version version;
        if (filter.load(filter_path, version) != PVNLib::FILTER_READ_OK)
            throw Zelk::StateError(L"The example filter did not load.");
        // An artboard shows filters of the library, each known by its id.
        if (document->get_artboard() != nullptr)
            filter.set_offline_id(L"lib:" + Zelk::IO::get_file_name(filter_path));
        PVNLib::DataExchange& exchange = *document->get_data_exchange();
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange.get_image_size(width, height);
        const std::int32_t size = std::max(width, height);
        exchange.get_working_image_size(width, height);
        document->create_rendering_manager(PVN::DocumentServices::get());
        PVNLib::RenderingManager& manager = *document->get_rendering_manager();
        PVNLib::RenderingSettings settings = manager.get_settings(false);
        settings.output_width = width;
        settings.output_height = height;
        settings.size = size;
        settings.sampling_rate = exchange.get_proxy_scale();
        manager.set_settings(settings);
        document->set_filter(&filter);
        PVNLib::Preset& preset = filter.get_preset(0);
        document->apply_preset(&preset);
        channels = PVNLib::ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
            static_cast<std::int32_t>(preset.get_settings().m_map_type));
        visible.rect = {0, 0, width, height};
        document->create_preview_rendering_storage(&visible, passes);
        document->get_preview_storage()->set_export_channels(channels);
        manager.m_render_complete_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &DocumentRender::on_complete));
        manager.m_render_exception_event.subscribe(
            Zelk::Events::make_invoke_adapter(this, &DocumentRender::on_exception));
    }

    ~DocumentRender() { document->release(); }

    static std::unique_ptr<PVN::Document> white_document(DocumentTestServices& services, std::int32_t width,
                                                         std::int32_t height)
    {
        auto document = std::make_unique<PVN::Document>(PVN::DocumentServices::get(), L"Image");
        document->set_data_exchange(make_white_exchange(services.get_cache_storage(), width, height));
        return document;
    }

    // Starts the render and runs the environment until it completes (or `stop_when` asks to stop).
    bool run()
    {
        failed = false;
        document->get_rendering_manager()->start_rendering();
        if (!document->get_rendering_manager()->is_rendering_complete())
            m_services.get_environment().run();
        return !failed;
    }

    // The result of the colour channel as an 8-bit picture, written the way the renderer writes its PNG files.
    Zelk::Graphics::BitmapRGBA_U8 picture()
    {
        PVNCommon::PNGOptionsType png;
        png.transparency = 2;
        png.bit_depth = 1;
        Zelk::IO::MemoryStream stream;
        struct Writer
        {
            PVNCommon::PNGOptionsType* options;
            Zelk::IO::Stream* stream;
        } writer{&png, &stream};
        document->get_data_exchange()->write_result(
            *document->get_result_cache(channels),
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                w->options->save_bitmap(bitmap, *w->stream, nullptr, false);
            },
            &writer);
        stream.seek(0, 0);
        Zelk::Graphics::BitmapRGBA_U8 bitmap;
        Zelk::Graphics::read_png(bitmap, stream, false);
        stream.release();
        png.release();
        return bitmap;
    }

    // Called after each completed item; answering true stops the run.
    std::function<bool(const PVNLib::RenderCompleteEventArgs&)> stop_when;

    PVNLib::FilterInfo filter;
    std::unique_ptr<PVN::Document> document;
    FixedVisibleRect visible;
    std::uint64_t channels = 1;
    bool failed = false;
    int completed_items = 0;

private:
    void on_complete(const PVNLib::RenderCompleteEventArgs& arguments)
    {
        if (arguments.result == PVNLib::RenderResult::done)
            ++completed_items;
        if ((stop_when && stop_when(arguments)) || document->get_rendering_manager()->is_rendering_complete())
            m_services.get_environment().stop();
    }
    void on_exception(const PVNLib::RenderExceptionEventArgs&)
    {
        failed = true;
        m_services.get_environment().stop();
    }

    DocumentTestServices& m_services;
};

} // namespace ParvaneTest
