// What the main window's Save Image hands its worker: the result to write and how, nothing of the window; and
// the write itself, row by row, each row reported, through a temporary file that takes the target's place only
// when the whole image was written and no Cancel came (also none after the last row, while the file is closed).
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include <cstdint>
#include <string>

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

struct SaveImageJob
{
    std::wstring path;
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
