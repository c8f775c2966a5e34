// Image data on the general pasteboard.
#include "Zelk_Graphics/Pasteboard.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Pasteboard.h"
#include "Zelk_IO/PasteboardType.h"

#include <utility>

namespace Zelk::IO
{

namespace
{

// Pasteboard type of a format 1..7; ArgumentError for any other number but 0.
Zelk::PasteboardType type_of_format(int format)
{
    // Format 0 fails this test as well, so each caller returns for clipboard_none before asking
    // for a type.
    if (format < clipboard_bmp || format > clipboard_pfm)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unsupported clipboard data format for conversion %d", format));
    // Formats count from 1 and pasteboard types from 0: clipboard_png (5) becomes type 4.
    return Zelk::PasteboardType(format - 1);
}

} // namespace

NativeClipboardWrapper::~NativeClipboardWrapper()
{
    prepare_destruction();
}

std::vector<int> NativeClipboardWrapper::get_output_formats() const
{
    return {clipboard_openexr, clipboard_png};
}

void NativeClipboardWrapper::clear()
{
    if (!m_open)
        return;
    Zelk::Pasteboard().clear();
}

void NativeClipboardWrapper::put_data(int format, GlobalMemoryStream& stream)
{
    if (format == clipboard_none || !m_open)
        return;
    // The stream gives its data up first; an unknown format then fails and the data are freed.
    std::unique_ptr<Zelk::NSDataWrapper_Interface> data(stream.detach_data());
    const Zelk::PasteboardType type = type_of_format(format);
    if (!data)
        return;
    // The item only borrows the data and the type; `data` remains the owner and frees the wrapper
    // on return, after the write.
    Zelk::Pasteboard().write_items({{data.get(), &type}});
}

bool NativeClipboardWrapper::has_data(int format) const
{
    if (format == clipboard_none)
        return false;
    return Zelk::Pasteboard().can_read(type_of_format(format));
}

void NativeClipboardWrapper::get_data(int format, std::unique_ptr<Stream>& stream) const
{
    if (format == clipboard_none)
        return;
    const Zelk::PasteboardType type = type_of_format(format);
    // `data` keeps ownership until the stream is built, so a throwing constructor doesn't leak it.
    // Releasing it any earlier would lose that cover.
    std::unique_ptr<Zelk::NSStaticData_Wrapper> data(Zelk::Pasteboard().read_data(type));
    stream.reset(new GlobalMemoryStream(data.get()));
    data.release(); // the stream owns it now
}

void NativeClipboardWrapper::release()
{
    // From here on clear and put_data do nothing; has_data and get_data don't consult the flag.
    m_open = false;
    Zelk::Object::release();
}

void NativeClipboardWrapper::dispose()
{
    m_open = false;
}

ProcessingStreamContext::ProcessingStreamContext(const std::wstring& path, int mode)
{
    try
    {
        m_stream = std::make_unique<File>(path, mode);
    }
    catch (...)
    {
        // A constructor that throws gets no destructor call, so release is called by hand; it
        // skips whichever members are still null.
        release();
        throw;
    }
}

ProcessingStreamContext::ProcessingStreamContext(std::unique_ptr<NativeClipboardWrapper>& pasteboard, int format)
    : m_pasteboard(std::move(pasteboard))
{
    try
    {
        // The format must not be 0: get_data would leave m_stream null, and get_stream
        // dereferences it unchecked.
        m_pasteboard->get_data(format, m_stream);
    }
    catch (...)
    {
        release();
        throw;
    }
}

ProcessingStreamContext::~ProcessingStreamContext()
{
    prepare_destruction();
}

std::wstring ProcessingStreamContext::get_description() const
{
    if (const auto* file = dynamic_cast<const File*>(m_stream.get()))
        return file->get_path();
    return m_stream ? m_stream->get_description() : std::wstring();
}

void ProcessingStreamContext::release()
{
    // Errors are held back so that a failing stream release doesn't keep the wrapper and the base
    // class from being released; they are raised last.
    Zelk::DeferredException deferred;
    if (m_stream)
        deferred.run([&] { m_stream->release(); });
    if (m_pasteboard)
        deferred.run([&] { m_pasteboard->release(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

void ProcessingStreamContext::dispose()
{
    // The stream goes before the wrapper it was read through, the same order in which the members
    // would be destroyed.
    m_stream.reset();
    m_pasteboard.reset();
}

} // namespace Zelk::IO
