// What the main window's Export hands its worker: the run's queue of items (the export manager) with the linear
// output of each, and the window's output file. The worker writes the items in order, each into a new output file
// that goes through a temporary file beside the item's file; it puts each finished file but the last in its place
// itself, and leaves the last one to the window, which commits it once the worker has ended and no Cancel came.
// A failure or a Cancel sets the manager's stop flag: no further item is written, the files of the items already
// finished stay, and the file at the current item's path stays as it was.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include <memory>
#include <vector>

namespace PVN
{

class ExportItem;
class ExportManager;
class ImageOutputFile;

struct ExportImagesJob
{
    ExportManager* manager = nullptr;
    // The window's output file, which the window leaves alone until the worker has ended.
    std::unique_ptr<ImageOutputFile>* output = nullptr;
    // Per position of the queue: whether the item is written with linear output (decided on the user-interface
    // thread).
    std::vector<bool> linear_output;

    // Writes the run's items (worker thread).
    void write(const FileProcessingOperation::Progress& progress) const;

private:
    void write_item(ExportItem& item, bool linear, std::int64_t finished_rows, std::int64_t total_rows, bool last,
                    const FileProcessingOperation::Progress& progress) const;
};

} // namespace PVN
