// Image file data on the general pasteboard, and the source or target of an
// image transfer: a file or the pasteboard's data of one format.
#pragma once

#include "Zelk_Core/Object.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/Stream.h"

#include <memory>
#include <string>
#include <vector>

namespace Zelk::IO
{

// Pasteboard formats: the image file formats in the order of the file-format
// options; they are not the storage formats of load_bitmap.
enum ClipboardFormat : int
{
    clipboard_none = 0,
    clipboard_bmp = 1,
    clipboard_jpeg = 2,
    clipboard_tiff = 3,
    clipboard_tga = 4,
    clipboard_png = 5,
    clipboard_openexr = 6,
    clipboard_pfm = 7,
};

// Access to the general pasteboard for image file data.
class NativeClipboardWrapper : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    NativeClipboardWrapper() = default;
    ~NativeClipboardWrapper() override;

    // The formats in which images are put on the pasteboard, in that order.
    std::vector<int> get_output_formats() const;
    // Empties the pasteboard while the wrapper is open.
    void clear();
    // Adds one item holding the stream's data under the format's type; the
    // stream gives its data up. Format 0, or a released wrapper, does nothing.
    void put_data(int format, GlobalMemoryStream& stream);
    bool has_data(int format) const;
    // A read-only stream over the pasteboard's data of the format (empty when
    // there is none); nothing for format 0.
    void get_data(int format, std::unique_ptr<Stream>& stream) const;

    void release() override;
    void dispose() override;

private:
    bool m_open = true;
};

// One stream to read or write an image through: a file, or the pasteboard's
// data of one format.
class ProcessingStreamContext : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    // The file at path, opened with the access mode.
    ProcessingStreamContext(const std::wstring& path, int mode);
    // Takes the wrapper over (the caller's pointer becomes null) and reads the
    // pasteboard's data of the format (not 0).
    ProcessingStreamContext(std::unique_ptr<NativeClipboardWrapper>& pasteboard, int format);
    ~ProcessingStreamContext() override;

    Stream& get_stream() const { return *m_stream; }
    // The file's path, or the stream's description.
    std::wstring get_description() const;

    void release() override;
    void dispose() override;

private:
    std::unique_ptr<NativeClipboardWrapper> m_pasteboard;
    std::unique_ptr<Stream> m_stream;
};

} // namespace Zelk::IO
