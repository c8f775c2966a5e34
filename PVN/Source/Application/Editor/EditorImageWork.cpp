#include "Application/Editor/EditorImageWork.h"

#include "Application/Editor/EditorImageRules.h"

#include "PVNCommon/FileFormatOptions.h"
#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/ReplacementFile.h"

namespace PVN
{

namespace
{

// The data exchange's row report as the operation's progress of one part.
struct RowReport
{
    const EditorImageWork::Progress* progress;
    std::uint64_t part = 0;
    std::uint64_t parts = 0;
    std::uint32_t row = 0;
    std::uint32_t total = 0;

    static void report(void* data, std::int32_t row, std::int32_t total)
    {
        auto* self = static_cast<RowReport*>(data);
        if (total > 0 && row >= 0)
        {
            self->row = static_cast<std::uint32_t>(row);
            self->total = static_cast<std::uint32_t>(total);
            (*self->progress)(self->row, self->total, self->part, self->parts);
        }
    }
    // The last row again, which answers a Cancel that came while the file was finished.
    void report_again() const
    {
        if (total > 0)
            (*progress)(row, total, part, parts);
    }
};

struct ResultWriting
{
    const PVNCommon::BitmapFormatOptions* options;
    Zelk::IO::Stream* stream;
    PVNLib::DataExchange* exchange;
    bool gamma_correction;

    static void write(void* data, Zelk::Graphics::BitmapBase& bitmap)
    {
        auto* self = static_cast<ResultWriting*>(data);
        self->options->save_bitmap(bitmap, *self->stream, self->exchange->copy_image_metadata(),
                                   self->gamma_correction);
    }
};

} // namespace

void EditorImageWork::write_replacing(const std::wstring& path, const std::function<void(Zelk::IO::Stream&)>& writer)
{
    Zelk::IO::ReplacementFile file(path, {Zelk::IO::ReplacementPermissions::kept_or_user_mask});
    Zelk::IO::StreamCloser closer(file);
    writer(file);
    file.commit();
    closer.close();
}

void EditorImageWork::save_result(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache,
                                  const PVNCommon::BitmapFormatOptions& options, bool gamma_correction,
                                  const std::wstring& path, const Progress& progress)
{
    Zelk::OS::set_fpu_double_precision();
    write_replacing(path, [&](Zelk::IO::Stream& stream) {
        ResultWriting writing{&options, &stream, &exchange, gamma_correction};
        RowReport report{&progress};
        exchange.write_result(cache, &ResultWriting::write, &writing, &RowReport::report, &report);
        report.report_again();
    });
}

std::vector<EditorImageWork::ClipboardImage> EditorImageWork::encode_for_clipboard(PVNLib::DataExchange& exchange,
                                                                                   PVNLib::ResultBitmapCache& cache,
                                                                                   bool linear_channel,
                                                                                   bool gamma_setting,
                                                                                   const Progress& progress)
{
    Zelk::OS::set_fpu_double_precision();
    PVNCommon::EXROptionsType exr;
    Zelk::ReleaseGuard exr_guard(exr);
    exr.transparency = 2;
    exr.bit_depth = 2;
    exr.compression = 3;
    exr.flip_row_order = false;
    PVNCommon::PNGOptionsType png;
    Zelk::ReleaseGuard png_guard(png);
    png.transparency = 2;
    png.bit_depth = 2;
    struct Entry
    {
        const char* type;
        const PVNCommon::BitmapFormatOptions* options;
        bool linear;
    };
    // Only the OpenEXR entry carries linear values; the PNG entry is the picture as shown.
    const Entry entries[] = {{"com.ilm.openexr-image", &exr, linear_channel}, {"public.png", &png, false}};
    std::vector<ClipboardImage> images;
    std::uint64_t part = 0;
    for (const Entry& entry : entries)
    {
        Zelk::IO::MemoryStream stream;
        Zelk::IO::StreamCloser closer(stream);
        ResultWriting writing{entry.options, &stream, &exchange, entry.linear && gamma_setting};
        RowReport report{&progress, part++, std::size(entries)};
        exchange.write_result(cache, &ResultWriting::write, &writing, &RowReport::report, &report);
        const auto size = static_cast<std::size_t>(stream.get_size());
        images.push_back({entry.type, std::vector<std::uint8_t>(stream.get_data(), stream.get_data() + size)});
        closer.close();
    }
    png_guard.release();
    exr_guard.release();
    return images;
}

void EditorImageWork::check_picture(Zelk::IO::Stream& stream, int storage_format)
{
    const Zelk::Graphics::BitmapMetadata metadata(stream, storage_format);
    EditorImageRules::check_image_size(metadata.get_width(), metadata.get_height(), metadata.get_pixel_format());
}

void EditorImageWork::read_image(PVNLib::DataExchange& exchange, Zelk::IO::Stream& stream, const Progress& progress)
{
    Zelk::OS::set_fpu_double_precision();
    check_picture(stream, Zelk::Graphics::storage_any);
    RowReport report{&progress};
    exchange.set_image(stream, &RowReport::report, &report);
}

void EditorImageWork::read_selection(PVNLib::DataExchange& exchange, Zelk::IO::Stream& stream, const Progress& progress)
{
    Zelk::OS::set_fpu_double_precision();
    check_picture(stream, Zelk::Graphics::storage_any);
    RowReport report{&progress};
    try
    {
        exchange.set_mask(stream, &RowReport::report, &report);
    }
    catch (const Zelk::MaskBitmapSizeMismatch&)
    {
        std::int32_t width = 0;
        std::int32_t height = 0;
        exchange.get_image_size(width, height);
        throw SelectionSizeMismatch(
            Zelk::Strings::format(L"The selection must have the same dimensions as the main image, %ux%u pixels.",
                                  static_cast<unsigned>(width), static_cast<unsigned>(height)));
    }
}

} // namespace PVN
