/*
 * Checks how a NativeFont turns a face name, style bits and a size into Qt attributes, how it
 * caches paragraph attributes by format, and how it measures and draws text; a last test builds an
 * icon from two bitmaps. Each test starts with ZelkQtTests::application(), because Qt's fonts and
 * pixmaps need a live application object. Expected heights are taken from QFontMetricsF on the
 * font the wrapper itself built, so they follow the font in use. The family checks read QFontInfo,
 * which tells the font Qt matched, and therefore need DejaVu Sans to be installed.
 */
#include "support/QtTestApplication.h"

#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Zelk;

TEST(NativeFontTest, StyleAndWholePixelSize)
{
    ZelkQtTests::application();
    const NativeFont font(u"Lucida Grande", NFS_BOLD | NFS_ITALIC, 13.7);
    const QFont qt = font.create_attributes().font;
    // The fraction is cut off, not rounded: 13.7 gives 13, where rounding would give 14.
    EXPECT_EQ(qt.pixelSize(), 13);
    EXPECT_TRUE(qt.bold());
    EXPECT_TRUE(qt.italic());
    EXPECT_FALSE(qt.underline());
    // The wrapper still reports the face it was given, although another family does the drawing.
    EXPECT_EQ(QFontInfo(qt).family(), "DejaVu Sans");
    EXPECT_EQ(font.get_face_name(), u"Lucida Grande");
    const NativeFont::AttributedString string =
        NativeFont(u"", NFS_UNDERLINE | NFS_STRIKE_THROUGH, 9).create_attributed_string(u"Noise");
    EXPECT_EQ(string.text, "Noise");
    EXPECT_TRUE(string.attributes.font.underline());
    EXPECT_TRUE(string.attributes.font.strikeOut());
    EXPECT_FALSE(string.attributes.font.bold());
}

// A size below one whole pixel, or not a number, sets the smallest pixel size rather than leaving the
// font at the toolkit's default size.
TEST(NativeFontTest, SizesBelowOnePixelDrawAtOnePixel)
{
    ZelkQtTests::application();
    // NaN compares false with every number, so a plain "size < 1" test would let it through; it
    // needs its own case here.
    for (const double size : {0.5, 0.0, -3.0, std::nan("")})
        EXPECT_EQ(NativeFont(u"", 0, size).create_attributes().font.pixelSize(), 1) << size;
}

// A control font draws with the system's interface family whatever face it names, a fixed-pitch
// one included.
TEST(NativeFontTest, EveryFaceDrawsWithTheInterfaceFamily)
{
    ZelkQtTests::application();
    for (const std::u16string face : {u"Courier New", u"courier", u"Monaco", u"Geneva", u"Lucida Grande", u""})
    {
        const NativeFont font(face, 0, 13);
        const QFontInfo info(font.create_attributes().font);
        EXPECT_EQ(info.family(), "DejaVu Sans") << QString::fromStdU16String(face).toStdString();
        EXPECT_FALSE(info.fixedPitch()) << QString::fromStdU16String(face).toStdString();
    }
}

TEST(NativeFontTest, AttributesAreCachedPerFormat)
{
    ZelkQtTests::application();
    NativeFont font(u"", 0, 12);
    font.get_paragraph_attributes(NTF_CENTER);
    font.get_paragraph_attributes(NTF_CENTER);
    EXPECT_EQ(font.get_attribute_builds(), 1);
    // A format seen before is served from the cache, so the count stays at 1; this new combination
    // of bits needs a second build.
    const auto& wrapped = font.get_paragraph_attributes(NTF_WORD_WRAP | NTF_RIGHT);
    EXPECT_EQ(font.get_attribute_builds(), 2);
    EXPECT_EQ(wrapped.option.wrapMode(), QTextOption::WordWrap);
    // Alignment is a set of flags that may hold a vertical part too, so one bit is tested instead
    // of the whole value.
    EXPECT_TRUE(wrapped.option.alignment() & Qt::AlignRight);
}

TEST(NativeFontTest, MeasuringUnboundedAddsOneToTheRoundedHeight)
{
    ZelkQtTests::application();
    NativeFont font(u"", 0, 13);
    // A bound of zero by zero means no limit in either direction.
    const NativeSize size = font.measure_text(u"Hello world", 0, {0, 0});
    const QFontMetricsF metrics(font.create_attributes().font);
    // With a font height of 15.1, for example, the result is 16 + 1 = 17.
    EXPECT_EQ(size.height, std::ceil(metrics.height()) + 1.0);
    EXPECT_GT(size.width, 40.0);
    // Wrapping within a narrow width makes the text taller.
    const NativeSize wrapped = font.measure_text(u"Hello world", NTF_WORD_WRAP, {40, 0});
    EXPECT_GT(wrapped.height, size.height);
    EXPECT_LE(wrapped.width, 40.0);
}

TEST(NativeFontTest, VerticalCentringDrawsInTheMiddleAndReportsTheTextBottom)
{
    ZelkQtTests::application();
    NativeFont font(u"", 0, 20);
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    NativeSize drawn;
    double text_height = 0;
    {
        // The painter must end before the image is read below, so it lives in a scope of its own.
        QPainter painter(&image);
        QtPlatform::QtPainterContext context(painter);
        context.set_fill_color(0, 0, 0, 1);
        // Takes off the extra one that measuring adds, which leaves the height of the text alone.
        text_height = font.measure_text(u"MMMM", 0, {200, 100}).height - 1.0;
        drawn = font.draw_text(context, u"MMMM", NTF_VCENTER, {0, 0, 200, 100});
    }
    // The height reported runs from the top of the rectangle to the bottom of the text: for text
    // 24 high, 38 + 24 = 62.
    EXPECT_NEAR(drawn.height, (100.0 - text_height) / 2.0 + text_height, 1.0);
    // Ink only in the middle band.
    auto row_has_ink = [&](int y) {
        // Counts dark pixels alone, so faint antialiased edges are no ink.
        for (int x = 0; x < 200; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return true;
        return false;
    };
    EXPECT_FALSE(row_has_ink(5));
    EXPECT_FALSE(row_has_ink(95));
    bool middle = false;
    for (int y = 40; y < 60; ++y)
        middle = middle || row_has_ink(y);
    EXPECT_TRUE(middle);
}

TEST(NativeImageTest, SecondBitmapServesDenseScreensAtTheSamePointSize)
{
    ZelkQtTests::application();
    QImage normal(16, 16, QImage::Format_ARGB32);
    normal.fill(Qt::red);
    QImage dense(32, 32, QImage::Format_ARGB32);
    dense.fill(Qt::blue);
    const QIcon icon = create_image_from_cg_images(normal, &dense);
    EXPECT_EQ(icon.availableSizes().size(), 2);
    const QPixmap at_one = icon.pixmap(QSize(16, 16), 1.0);
    // 16 points at a ratio of 2 are 32 device pixels, which the blue bitmap fills exactly.
    const QPixmap at_two = icon.pixmap(QSize(16, 16), 2.0);
    EXPECT_EQ(at_one.toImage().pixel(4, 4), qRgb(255, 0, 0));
    EXPECT_EQ(at_two.toImage().pixel(4, 4), qRgb(0, 0, 255));
    EXPECT_EQ(create_image_from_cg_images(normal, nullptr).availableSizes().size(), 1);
}
