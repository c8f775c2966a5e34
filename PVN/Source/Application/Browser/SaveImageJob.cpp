/*
 * Streams a cached result through the format options into the output file, reporting rows on the
 * way, and frees the options it owns.
 */
#include "Application/Browser/SaveImageJob.h"

#include "Application/Browser/ImageOutputFile.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>

namespace PVN
{

// The job cannot be copied, so its options are released and deleted by one owner only.
SaveImageJob::~SaveImageJob()
{
    if (format_options != nullptr)
    {
        format_options->release();
        delete format_options;
    }
}

void SaveImageJob::write(const FileProcessingOperation::Progress& progress) const
{
    // Carries the state for both callbacks, which capture nothing and receive it as an untyped
    // pointer.
    struct Writer
    {
        const SaveImageJob* job;
        const FileProcessingOperation::Progress* progress;
        Zelk::IO::Stream* stream;
        std::uint32_t row;
        std::uint32_t total;
    };
    Writer writer{this, &progress, &output->get_stream(), 0, 0};
    try
    {
        exchange->write_result(
            *cache,
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                w->job->format_options->save_bitmap(bitmap, *w->stream, w->job->exchange->get_image_metadata(),
                                                    w->job->linear_output);
            },
            &writer,
            [](void* data, std::int32_t row, std::int32_t total) {
                auto* w = static_cast<Writer*>(data);
                // Without a positive total nothing is reported, and the recorded total stays as it
                // was, at 0 if no row was ever counted, which also skips the final report.
                if (total <= 0)
                    return;
                w->row = static_cast<std::uint32_t>(std::max(row, 0));
                w->total = static_cast<std::uint32_t>(total);
                (*w->progress)(w->row, w->total, 0, 0);
            },
            &writer);
        // A file that cannot be closed was not written whole.
        output->close();
    }
    catch (Zelk::Exception& error)
    {
        // The error is caught by reference and rethrown as the same object, so the caller sees
        // what was added here.
        output->name_target_in(error);
        throw;
    }
    // The last row again: a Cancel that came while the file was finished keeps the old one.
    if (writer.total > 0)
        progress(writer.row, writer.total, 0, 0);
}

} // namespace PVN
