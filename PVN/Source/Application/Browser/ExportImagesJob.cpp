#include "Application/Browser/ExportImagesJob.h"

#include "Application/Browser/ImageOutputFile.h"
#include "Application/Documents/Export/ExportItem.h"
#include "Application/Documents/Export/ExportManager.h"
#include "Application/Documents/Model/Document.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <limits>

namespace PVN
{

void ExportImagesJob::write(const FileProcessingOperation::Progress& progress) const
{
    ExportManager& run = *manager;
    run.clear_stop();
    const ExportManager::Queue& queue = run.get_queue();
    const std::int64_t total = std::max<std::int64_t>(run.get_total_rows(), 1);
    for (std::size_t position = 0; position < queue.size() && !run.is_stop_requested(); ++position)
    {
        try
        {
            const std::int64_t finished = run.set_current(position);
            ExportItem& item = *queue[position];
            const std::wstring path = run.get_file_path(item);
            // The previous item's file is in its place already.
            if (*output)
                (*output)->discard();
            output->reset();
            *output = std::make_unique<ImageOutputFile>(path);
            const bool last = position + 1 == queue.size();
            write_item(item, position < linear_output.size() && linear_output[position], finished, total, last,
                       progress);
            if (!last)
                (*output)->commit();
        }
        catch (...)
        {
            run.request_stop();
            throw;
        }
    }
}

void ExportImagesJob::write_item(ExportItem& item, bool linear, std::int64_t finished_rows, std::int64_t total_rows,
                                 bool last, const FileProcessingOperation::Progress& progress) const
{
    Document& document = *item.get_document();
    PVNLib::ResultBitmapCache* cache = document.get_result_cache(item.get_channel());
    if (cache == nullptr)
        throw Zelk::StateError(L"Result bitmap cache is missing");
    ImageOutputFile& file = **output;
    struct Writer
    {
        const FileProcessingOperation::Progress* progress;
        Zelk::IO::Stream* stream;
        PVNCommon::BitmapFormatOptions* format_options;
        PVNLib::DataExchange* exchange;
        bool linear;
        std::int64_t finished;
        std::int64_t total;
        bool last;
        std::int32_t row;
        bool reported;

        // The run's rows: the finished items' and the current one's. Only the last item's last row is the run's
        // last step, which ends the operation.
        void report() const
        {
            const std::int64_t limit = last ? total - 1 : std::max<std::int64_t>(total - 2, 0);
            const std::int64_t step = std::clamp<std::int64_t>(finished + row, 0, limit);
            constexpr std::int64_t EVENT_LIMIT = std::numeric_limits<std::int32_t>::max();
            (*progress)(static_cast<std::uint32_t>(std::min(step, EVENT_LIMIT)),
                        static_cast<std::uint32_t>(std::min(total, EVENT_LIMIT)), 0, 0);
        }
    };
    Writer writer{&progress,
                  &file.get_stream(),
                  &item.get_file_format_options().get_default_format_options(),
                  document.get_data_exchange(),
                  linear,
                  finished_rows,
                  total_rows,
                  last,
                  0,
                  false};
    try
    {
        writer.exchange->write_result(
            *cache,
            [](void* data, Zelk::Graphics::BitmapBase& bitmap) {
                auto* w = static_cast<Writer*>(data);
                w->format_options->save_bitmap(bitmap, *w->stream, w->exchange->get_image_metadata(), w->linear);
            },
            &writer,
            [](void* data, std::int32_t row, std::int32_t total) {
                auto* w = static_cast<Writer*>(data);
                if (total <= 0)
                    return;
                w->row = std::max(row, 0);
                w->reported = true;
                w->report();
            },
            &writer);
        // A file that cannot be closed was not written whole.
        file.close();
    }
    catch (Zelk::Exception& error)
    {
        file.name_target_in(error);
        throw;
    }
    // The last row again: a Cancel that came while the file was finished keeps the earlier one.
    if (writer.reported)
        writer.report();
}

} // namespace PVN
