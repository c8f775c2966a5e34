// The work of the editor's image operations on their worker threads, without the window: saving a result through
// a replacement file (the user's file changes only once the whole image is written and closed), encoding a result
// for the clipboard (the bytes; the clipboard itself is written on the user-interface thread), and reading a
// picture or a selection into the data exchange. Each first sets the calling thread's floating-point precision to
// double and takes the operation's progress report, which throws Zelk::FileProcessingCanceled once the user
// cancelled.
#pragma once

#include "Application/Browser/FileProcessingOperation.h"

#include "Zelk_Core/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::IO
{
class Stream;
}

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

// A selection picture of another size than the main image; its message names the main image's size.
ZELK_DECLARE_EXCEPTION(SelectionSizeMismatch, Zelk::RuntimeError);

class EditorImageWork
{
public:
    using Progress = FileProcessingOperation::Progress;

    // Writes the file at the path through a temporary beside it, renamed over the path once the writer returned
    // and the file is flushed and closed. A writer that throws (a cancel included) leaves the file at the path as
    // it was and no temporary behind.
    static void write_replacing(const std::wstring& path, const std::function<void(Zelk::IO::Stream&)>& writer);

    // The result cache written in the format of the options, with the progress of its rows; the last row is
    // reported again once all are written, so that a Cancel that came meanwhile keeps the file at the path.
    static void save_result(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache,
                            const PVNCommon::BitmapFormatOptions& options, bool gamma_correction,
                            const std::wstring& path, const Progress& progress);

    // One clipboard entry: the pasteboard type identifier and the encoded picture.
    struct ClipboardImage
    {
        std::string type;
        std::vector<std::uint8_t> bytes;
    };
    // The result as OpenEXR (linear data when the channel holds linear values) and as 16-bit PNG, in this order;
    // each is one part of the progress.
    static std::vector<ClipboardImage> encode_for_clipboard(PVNLib::DataExchange& exchange,
                                                            PVNLib::ResultBitmapCache& cache, bool linear_channel,
                                                            bool gamma_setting, const Progress& progress);

    // The size and pixel format of the picture at the stream's position, read without its pixels, refused when
    // its pixels would not fit the image memory budget. The stream is back at its position afterwards.
    static void check_picture(Zelk::IO::Stream& stream, int storage_format);

    // The picture of the stream as the exchange's source image.
    static void read_image(PVNLib::DataExchange& exchange, Zelk::IO::Stream& stream, const Progress& progress);
    // The picture of the stream as the exchange's selection; one of another size than the main image is
    // SelectionSizeMismatch "The selection must have the same dimensions as the main image, %ux%u pixels.".
    static void read_selection(PVNLib::DataExchange& exchange, Zelk::IO::Stream& stream, const Progress& progress);
};

} // namespace PVN
