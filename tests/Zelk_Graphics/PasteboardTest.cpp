// Image data on the general pasteboard.
#include "ImageFileTestSupport.h"

#include "Zelk_Graphics/FileFormatEXR.h"
#include "Zelk_Graphics/FileFormatPNG.h"
#include "Zelk_Graphics/Pasteboard.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/Pasteboard.h"

#include <unistd.h>

using namespace Zelk::Graphics;
using namespace Zelk::IO;
using namespace ImageFileTest;

namespace
{

// Releases the pasteboard wrapper at the end of the scope, also when a failed ASSERT leaves the
// test early.
struct Wrapper
{
    NativeClipboardWrapper wrapper;
    ~Wrapper()
    {
        // A test may have released the wrapper itself, so the count is checked first and release
        // is not called a second time.
        if (wrapper.get_release_count() == 0)
            wrapper.release();
    }
};

struct GlobalStream
{
    // The cast makes the argument a 64-bit integer; a bare 0 could also convert to a null pointer.
    GlobalMemoryStream stream{std::uint64_t(0)};
    ~GlobalStream() { stream.release(); }
};

// Copies a picture in the output formats, as the application does.
void copy_picture(BitmapBase& picture)
{
    Wrapper pasteboard;
    pasteboard.wrapper.clear();
    for (int format : pasteboard.wrapper.get_output_formats())
    {
        // A fresh stream for each format, because put_data takes the bytes out of the stream it is
        // given.
        GlobalStream data;
        // Whatever is not OpenEXR is written as PNG, so a further output format would need a
        // branch of its own here.
        if (format == clipboard_openexr)
            write_openexr(picture, data.stream, false, 0, 0, 0, false);
        else
            write_png(picture, data.stream, 0, 0, 0);
        pasteboard.wrapper.put_data(format, data.stream);
    }
}

TEST(PasteboardTest, CopiedPicturesArePastedThroughAStreamContext)
{
    Wrapper pasteboard;
    EXPECT_EQ(pasteboard.wrapper.get_output_formats(), (std::vector<int>{6, 5}));
    BitmapRGBA_U8 picture;
    fill_pattern(picture, 6, 4);
    copy_picture(picture);
    EXPECT_TRUE(pasteboard.wrapper.has_data(clipboard_png));
    EXPECT_TRUE(pasteboard.wrapper.has_data(clipboard_openexr));
    EXPECT_FALSE(pasteboard.wrapper.has_data(clipboard_jpeg));
    EXPECT_FALSE(pasteboard.wrapper.has_data(clipboard_none));

    // The context moves the wrapper out of the caller's pointer: owner is empty afterwards, and
    // releasing the context is what ends the use of the stream.
    auto owner = std::make_unique<NativeClipboardWrapper>();
    ProcessingStreamContext context(owner, clipboard_png);
    EXPECT_EQ(owner, nullptr);
    // rfind from position 0 is a prefix test; the rest of the description is left open.
    EXPECT_EQ(context.get_description().rfind(L"memory stream ", 0), 0u);
    BitmapRGBA_U8 pasted;
    load_bitmap(pasted, context.get_stream(), false, storage_png);
    EXPECT_EQ(max_difference(picture, pasted, true), 0.0);
    // The pasted data are shared: writing into them is refused.
    const std::uint8_t byte = 0;
    EXPECT_THROW(context.get_stream().write(1, &byte), IOError);
    context.release();
}

TEST(PasteboardTest, FormatsAreCheckedAfterDataAreTaken)
{
    Wrapper pasteboard;
    GlobalStream data;
    const std::uint8_t bytes[] = {1, 2, 3};
    data.stream.write(sizeof(bytes), bytes);
    // Putting data under clipboard_none raises nothing and leaves the three bytes in the stream.
    pasteboard.wrapper.put_data(clipboard_none, data.stream);
    EXPECT_EQ(data.stream.get_size(), 3u);
    try
    {
        pasteboard.wrapper.put_data(9, data.stream);
        FAIL();
    }
    catch (const Zelk::ArgumentError& error)
    {
        EXPECT_EQ(error.get_message(), L"Unsupported clipboard data format for conversion 9");
    }
    EXPECT_EQ(data.stream.get_size(), 0u); // the data were taken out before the format failed
    // An unknown number raises, while clipboard_none is a known value that simply answers false.
    EXPECT_THROW(pasteboard.wrapper.has_data(8), Zelk::ArgumentError);
    std::unique_ptr<Stream> stream;
    EXPECT_THROW(pasteboard.wrapper.get_data(-1, stream), Zelk::ArgumentError);
    EXPECT_THROW(Zelk::get_image_type_uti(7), Zelk::ArgumentError);
}

TEST(PasteboardTest, ReleasedWrapperLeavesThePasteboardAlone)
{
    Wrapper writer;
    writer.wrapper.clear();
    GlobalStream data;
    const std::uint8_t bytes[] = {4, 5};
    data.stream.write(sizeof(bytes), bytes);
    writer.wrapper.put_data(clipboard_bmp, data.stream);
    EXPECT_EQ(data.stream.get_size(), 0u); // the pasteboard took the data
    writer.wrapper.release();
    // After release, clear no longer empties the pasteboard: the bitmap data put before are still
    // found, and can still be fetched as two bytes.
    writer.wrapper.clear();
    EXPECT_TRUE(writer.wrapper.has_data(clipboard_bmp));
    std::unique_ptr<Stream> stream;
    writer.wrapper.get_data(clipboard_bmp, stream);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->get_size(), 2u);
    stream->release();
    // No data of a type: an empty stream.
    writer.wrapper.get_data(clipboard_pfm, stream);
    EXPECT_EQ(stream->get_size(), 0u);
    stream->release();
}

TEST(PasteboardTest, ContextOverAFileDescribesItsPath)
{
    char path[] = "/tmp/parvane-context-XXXXXX";
    // mkstemp replaces the X characters in place, hence the writable array. It also creates the
    // file, whose descriptor is closed because the context opens it by path.
    close(mkstemp(path));
    const std::wstring wide = Zelk::Strings::widen(path);
    {
        ProcessingStreamContext context(wide, 1);
        EXPECT_EQ(context.get_description(), wide);
        context.get_stream().write(2, "ab");
        context.release();
    }
    unlink(path);
    // With the file unlinked, mode 0 has nothing to open and must raise instead of creating it.
    EXPECT_THROW(ProcessingStreamContext(wide, 0), Zelk::Exception);
}

} // namespace
