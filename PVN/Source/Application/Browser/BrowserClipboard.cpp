// Copying the rendered result to the clipboard: a long operation of the window whose worker encodes the active
// channel as OpenEXR and as PNG in memory; the clipboard is written on the user-interface thread once the worker
// has ended, with exactly those two types.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/OperationHandlerSet.h"
#include "Application/Browser/BrowserFormParts.h"
#include "Application/Browser/DocumentsArea.h"

#include "Application/Browser/BrowserOperationHost.h"
#include "Application/Browser/Logic/ClipboardImageRules.h"
#include "Application/Browser/Logic/OutputGamma.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyInterfaces.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/Pasteboard.h"
#include "Zelk_IO/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace PVN
{

using namespace BrowserFormParts;

namespace
{

// An encoded image growing in memory from a reservation made up front.
class EncodedImage : public Zelk::IO::Stream
{
public:
    explicit EncodedImage(std::uint64_t reservation) { m_bytes.reserve(static_cast<std::size_t>(reservation)); }
    ~EncodedImage() override { prepare_destruction(); }

    std::wstring get_description() const override { return L"clipboard image"; }
    void read(std::uint64_t size, void* buffer) override
    {
        if (m_position + size > m_bytes.size())
            throw Zelk::RuntimeError(L"Read past the end of the clipboard image.");
        std::memcpy(buffer, m_bytes.data() + m_position, static_cast<std::size_t>(size));
        m_position += size;
    }
    void write(std::uint64_t size, const void* data) override
    {
        if (m_position + size > m_bytes.size())
            m_bytes.resize(static_cast<std::size_t>(m_position + size));
        std::memcpy(m_bytes.data() + m_position, data, static_cast<std::size_t>(size));
        m_position += size;
    }
    std::uint64_t get_size() const override { return m_bytes.size(); }
    std::int64_t get_position() const override { return static_cast<std::int64_t>(m_position); }
    std::int64_t seek(std::int64_t offset, int method) override
    {
        const std::int64_t base = method == seek_from_start ? 0
                                  : method == seek_from_end ? static_cast<std::int64_t>(m_bytes.size())
                                                            : static_cast<std::int64_t>(m_position);
        const std::int64_t target = method == seek_from_end ? base - offset : base + offset;
        if (target < 0)
            throw Zelk::RuntimeError(L"Seek before the start of the clipboard image.");
        m_position = static_cast<std::uint64_t>(target);
        return target;
    }
    void release() override { Zelk::IO::Stream::release(); }
    void dispose() override {}

    const std::vector<std::uint8_t>& get_bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::uint64_t m_position = 0;
};

struct CopyJob
{
    PVNLib::DataExchange* exchange = nullptr;
    PVNLib::ResultBitmapCache* cache = nullptr;
    bool hdr = false;
    std::uint64_t reservation = 0;
    // The encoded images by type, filled by the worker and read once it has ended.
    std::vector<std::pair<int, std::vector<std::uint8_t>>> encoded;
};

void encode_copies(CopyJob& job, const FileProcessingOperation::Progress& progress)
{
    const std::vector<int>& types = ClipboardImageRules::written_types();
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        struct Writer
        {
            const CopyJob* job;
            int type;
            EncodedImage* image;
            const FileProcessingOperation::Progress* progress;
            std::uint64_t stage;
            std::uint64_t stages;
        };
        EncodedImage image(job.reservation);
        Zelk::ReleaseGuard guard(image);
        Writer writer{&job, types[index], &image, &progress, index, types.size()};
        job.exchange->write_result(
            *job.cache,
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                if (w->type == Zelk::IO::clipboard_openexr)
                    Zelk::Graphics::write_openexr(bitmap, *w->image, w->job->hdr, Zelk::Graphics::openexr_rgba,
                                                  Zelk::Graphics::openexr_channel_float,
                                                  Zelk::Graphics::openexr_compression_piz, false);
                else
                    Zelk::Graphics::write_png(bitmap, *w->image, Zelk::Graphics::png_rgba,
                                              bitmap.get_channel_size() > 1 ? Zelk::Graphics::png_channel_16_bits
                                                                            : Zelk::Graphics::png_channel_8_bits,
                                              Zelk::Graphics::png_compression_fast);
            },
            &writer,
            [](void* data, std::int32_t row, std::int32_t total) {
                auto* w = static_cast<Writer*>(data);
                if (total > 0)
                    (*w->progress)(static_cast<std::uint32_t>(std::max(row, 0)), static_cast<std::uint32_t>(total),
                                   w->stage, w->stages);
            },
            &writer);
        job.encoded.emplace_back(types[index], image.get_bytes());
    }
}

} // namespace

void FilterBrowserForm::copy_image()
{
    if (!m_documents.is_render_ready() || is_operation_running() || is_loading_image())
        return;
    Document& document = *m_documents.active;
    const std::uint64_t channel = m_images.selected_channel();
    PVNLib::ResultBitmapCache* cache = document.get_result_cache(channel);
    if (cache == nullptr)
        return;
    std::int32_t width = 0;
    std::int32_t height = 0;
    document.get_data_exchange()->get_working_image_size(width, height);
    auto job = std::make_shared<CopyJob>();
    job->exchange = document.get_data_exchange();
    job->cache = cache;
    // Decided here, on the user-interface thread: the OpenEXR copy of Final or Diffuse is linear HDR colour.
    m_images.hdr_colour_output = channel == 1 || channel == 2;
    // The gamma flag is the option's, or the artboard's own on an artboard's tab.
    job->hdr = m_images.hdr_colour_output &&
               OutputGamma::is_corrected(&document, m_services.get_options().get_gamma_correction());
    job->reservation = ClipboardImageRules::copy_stream_reservation(static_cast<std::uint64_t>(std::max(width, 0)),
                                                                    static_cast<std::uint64_t>(std::max(height, 0)));
    ensure_operation_host();
    m_operations.operation =
        std::make_unique<FileProcessingOperation>(FileProcessingOperation::Kind::copy_image, this, *m_operations.host);
    m_operations.operation->start(
        [job](const FileProcessingOperation::Progress& progress) { encode_copies(*job, progress); },
        [this, job](FileProcessingOperation::Outcome outcome, const Zelk::Exception* error) {
            if (outcome == FileProcessingOperation::Outcome::completed)
                m_images.finish_copy(job->encoded, job->cache->is_complete());
            else if (outcome == FileProcessingOperation::Outcome::failed && error != nullptr)
                m_images.show_copy_notice(L"CopyingNotFullyRenderedImage",
                                          L"Could not copy the image to the clipboard. The following error occurred:",
                                          ClipboardImageRules::cut_notice_text(error->get_message()));
        });
}

void BrowserImagesArea::finish_copy(const std::vector<std::pair<int, std::vector<std::uint8_t>>>& encoded, bool whole)
{
    Zelk::IO::NativeClipboardWrapper clipboard;
    Zelk::ReleaseGuard guard(clipboard);
    clipboard.clear();
    for (const auto& [type, bytes] : encoded)
    {
        Zelk::IO::GlobalMemoryStream stream(std::uint64_t(0));
        Zelk::ReleaseGuard stream_guard(stream);
        stream.write(bytes.size(), bytes.data());
        clipboard.put_data(type, stream);
    }
    say(L"image copied");
    if (!m_documents.is_render_ready())
        return;
    // A render that failed or was stopped has ended as well, with its picture's holes left.
    if (!whole || !m_documents.get_active_document()->get_rendering_manager()->is_rendering_complete())
        show_copy_notice(L"CopyingNotFullyRenderedImage", L"Copied a partially rendered image.",
                         L"To copy a fully-rendered image, wait until the rendering is completed.");
    if (m_documents.get_active_document()->get_data_exchange()->is_proxy_mode())
        show_copy_notice(L"CopyingReducedImage", L"Copied a reduced preview image.",
                         L"To copy the full - size image, click View > Preview Size > Actual before copying.");
}

void BrowserImagesArea::show_copy_notice(const std::wstring& id, const std::wstring& heading, const std::wstring& text)
{
    DocumentView* view = m_tabs.active_view();
    INotifyManager* notices = view != nullptr ? view->get_notify_manager() : nullptr;
    if (notices == nullptr)
        return;
    if (notices->has_message(id))
        notices->remove_message(id);
    // The heading in bold, a line break, then the text.
    notices->add_message(Zelk::Strings::format(Controls::ScriptBasedControl::get_format(2), heading.c_str()) +
                             Controls::ScriptBasedControl::get_format(0) + text,
                         id, -1);
}

bool FilterBrowserForm::on_copy_image_progress(Zelk::OS::Environment&, const PVNLib::FileProcessingProcessEvent& event)
{
    return take_operation_progress(event);
}

bool FilterBrowserForm::on_copy_image_error(Zelk::OS::Environment&, const PVNLib::FileProcessingErrorEvent& event)
{
    return take_operation_error(event);
}

bool FilterBrowserForm::on_copy_image_complete(Zelk::OS::Environment&, const PVNLib::FileProcessingCompleteEvent& event)
{
    return take_operation_complete(event);
}

bool FilterBrowserForm::on_copy_image_form_show(Zelk::OS::Environment&, const FileProcessingFormShowEvent& event)
{
    return show_operation_progress(event);
}

bool FilterBrowserForm::on_copy_image_canceled(Zelk::OS::Environment&, const PVNLib::FileProcessingCanceledEvent& event)
{
    return take_operation_cancelled(event);
}

void FilterBrowserForm::unsubscribe_copy_image_events()
{
    remove_operation_handlers(m_operations.copy_handlers);
}

} // namespace PVN
