// What the main window's Save Image hands its worker: the result to write, how, and the output file the window
// opened for it, nothing else of the window; and the write itself, row by row, each row reported, into the output
// file, which it closes. The window commits the file (it takes the chosen file's place) once the worker has ended
// and no Cancel came (also none after the last row, while the file was closed).
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include <cstdint>

namespace PVNCommon
{
class BitmapFormatOptions;
}

namespace PVNLib
{
class DataExchange;
class ResultBitmapCache;
} // namespace PVNLib

namespace PVN
{

class ImageOutputFile;

struct SaveImageJob
{
    // The window's, which leaves it alone until the worker has ended.
    ImageOutputFile* output = nullptr;
    std::int32_t format = 1;
    PVNLib::DataExchange* exchange = nullptr;
    PVNLib::ResultBitmapCache* cache = nullptr;
    // A copy of the chosen format's options, which the window's may not change under the worker; owned.
    PVNCommon::BitmapFormatOptions* format_options = nullptr;
    bool linear_output = false;

    SaveImageJob() = default;
    SaveImageJob(const SaveImageJob&) = delete;
    SaveImageJob& operator=(const SaveImageJob&) = delete;
    ~SaveImageJob();

    // Writes the job's result (worker thread).
    void write(const FileProcessingOperation::Progress& progress) const;
};

} // namespace PVN
