/*
 * Runs the Pasteboard wrapper against the real Qt clipboard, looking at each transfer from both
 * sides: what the wrapper writes is read back through QMimeData, and what a foreign program would
 * offer is read through the wrapper. The fixture creates the application before the pasteboard and
 * empties the clipboard, so no test sees what an earlier one left. Types are made from numbers,
 * and the tests pair them with MIME formats such as image/png. The last test covers the rule that
 * other threads are turned away with a StateError.
 */
#include "support/QtTestApplication.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/Pasteboard.h"
#include "Zelk_UI_Qt/QtPasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace Zelk;

namespace
{

class PasteboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        platform = get_general_pasteboard();
        // Held in an optional so that it is constructed here, after the application exists, and
        // not together with the fixture.
        pasteboard.emplace();
        pasteboard->clear();
    }

    QByteArray encoded(const QImage& image, const char* format)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }

    // Puts data on the clipboard as another program would.
    void offer(const QString& format, const QByteArray& bytes)
    {
        auto* data = new QMimeData;
        data->setData(format, bytes);
        // The clipboard takes ownership of the data, which is why it is not deleted here.
        QGuiApplication::clipboard()->setMimeData(data);
    }

    PlatformPasteboardRef platform;
    std::optional<Pasteboard> pasteboard;
};

} // namespace

TEST_F(PasteboardTest, ItemsGoToTheSystemClipboardUnderTheirFormats)
{
    // The checks below look at Qt's clipboard directly, so they mean something only if the general
    // pasteboard is the Qt one.
    ASSERT_NE(dynamic_cast<QtPlatform::QtPasteboard*>(platform.get()), nullptr);
    NSMutableData_Wrapper png(0);
    png.append_bytes("png!", 4);
    NSMutableData_Wrapper exr(0);
    exr.append_bytes("exr", 3);
    const PasteboardType png_type(4);
    const PasteboardType exr_type(5);
    pasteboard->write_items({{&exr, &exr_type}});
    pasteboard->write_items({{&png, &png_type}});

    // The second write adds to the first.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data("image/png"), QByteArray("png!"));
    EXPECT_EQ(data->data("image/x-exr"), QByteArray("exr"));
    EXPECT_TRUE(pasteboard->can_read(exr_type));
    // The caller owns the object returned by read_data.
    std::unique_ptr<NSStaticData_Wrapper> read(pasteboard->read_data(png_type));
    ASSERT_EQ(read->get_length(), 4u);
    EXPECT_EQ(std::string(static_cast<const char*>(read->get_bytes()), 4), "png!");

    const PasteboardType tga_type(3);
    EXPECT_FALSE(pasteboard->can_read(tga_type));
    std::unique_ptr<NSStaticData_Wrapper> missing(pasteboard->read_data(tga_type));
    // A type that is not there still yields an object, but one with null data and length 0, so
    // callers test the data and not the pointer.
    EXPECT_EQ(missing->get_data(), nullptr);
    EXPECT_EQ(missing->get_length(), 0u);

    pasteboard->clear();
    EXPECT_FALSE(pasteboard->can_read(png_type));
}

TEST_F(PasteboardTest, ForeignImagesAreReadAsPngWithinThePixelLimit)
{
    const PasteboardType png_type(4);
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    // The clipboard holds a BMP alone, yet the PNG type is readable because the image is converted
    // on reading. Both formats are lossless, so the colour can be compared exactly.
    offer("image/bmp", encoded(image, "BMP"));
    ASSERT_TRUE(pasteboard->can_read(png_type));
    std::unique_ptr<NSStaticData_Wrapper> read(pasteboard->read_data(png_type));
    const QImage pasted =
        QImage::fromData(static_cast<const uchar*>(read->get_bytes()), static_cast<int>(read->get_length()), "PNG");
    EXPECT_EQ(pasted.size(), QSize(7, 5));
    EXPECT_EQ(pasted.pixelColor(3, 2), QColor(10, 200, 30));

    // A bitmap header claiming 20000 by 20000 pixels is not decoded.
    QByteArray header(54, '\0');
    // Writes a number with its lowest byte first, as BMP headers store it: 20000 is 0x4E20 and
    // becomes 20 4E 00 00.
    auto put = [&](int offset, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            header[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    // A 14-byte file header and a 40-byte info header make the 54 bytes. Width and height sit at
    // offsets 18 and 22, followed by one plane and 24 bits per pixel; no pixel data follows.
    header[0] = 'B';
    header[1] = 'M';
    put(2, 54, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, 20000, 4);
    put(22, 20000, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    offer("image/bmp", header);
    std::unique_ptr<NSStaticData_Wrapper> refused(pasteboard->read_data(png_type));
    EXPECT_EQ(refused->get_data(), nullptr);
}

TEST_F(PasteboardTest, OnlyTheUserInterfaceThreadUsesIt)
{
    bool refused = false;
    std::thread other([&] {
        // The exception has to be caught inside the thread, since one that leaves a thread
        // function ends the program.
        try
        {
            pasteboard->clear();
        }
        catch (const StateError&)
        {
            refused = true;
        }
    });
    // Joining first makes the thread's write to the flag visible here.
    other.join();
    EXPECT_TRUE(refused);
}
