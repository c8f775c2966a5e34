/*
 * Draws regions into small white images through QtPainterContext and reads single pixels back,
 * then checks the application's fixed look and how EventGuard holds exceptions. In each drawing
 * test the painter and its context live in an inner scope, so that painting has ended before the
 * pixels are read. Sample points lie well inside or outside a shape, because is_red wants pure red
 * and would reject a blended edge pixel.
 */
#include "support/QtTestApplication.h"

#include "Zelk_UI/CGPath_Wrapper.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Zelk;
using namespace Zelk::QtPlatform;

namespace
{

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

bool is_red(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == qRgb(255, 0, 0);
}

} // namespace

TEST(QtDrawingTest, RoundedRegionFillsItsShapeOnly)
{
    QImage image = blank(40, 40);
    {
        QPainter painter(&image);
        QtPainterContext context(painter);
        context.set_fill_color(1, 0, 0, 1);
        CGPath_Wrapper::rounded(0, 0, 40, 40, 12, 12).fill(context);
    }
    EXPECT_TRUE(is_red(image, 20, 20));
    // The corners take the first and last 12 of the 40 columns, so at column 20 the top edge is
    // straight and filled right up.
    EXPECT_TRUE(is_red(image, 20, 1));
    EXPECT_FALSE(is_red(image, 0, 0)); // cut corner
    EXPECT_FALSE(is_red(image, 39, 39));
}

TEST(QtDrawingTest, SubtractedHoleStaysUnfilledAndStateIsRestored)
{
    QImage image = blank(30, 30);
    {
        QPainter painter(&image);
        QtPainterContext context(painter);
        CGPath_Wrapper region(0, 0, 30, 30);
        region.subtract_rect({10, 10, 10, 10});
        // Saving comes before the colour and the clip are set, so that restoring drops both.
        context.save_state();
        context.set_fill_color(1, 0, 0, 1);
        region.clip(context);
        // The rectangle covers the whole image; the clip alone keeps columns and rows 10 to 19
        // empty.
        context.fill_rects({{0, 0, 30, 30}});
        context.restore_state();
        // After restoring, the clip and colour are gone: black fills the hole.
        context.fill_rects({{12, 12, 2, 2}});
    }
    EXPECT_TRUE(is_red(image, 2, 2));
    EXPECT_TRUE(is_red(image, 25, 15));
    // Inside the hole but outside the small black square, which covers pixels 12 and 13.
    EXPECT_EQ(image.pixel(15, 15), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(12, 12), qRgb(0, 0, 0));
}

TEST(QtDrawingTest, StrokeDrawsTheOutline)
{
    QImage image = blank(20, 20);
    {
        QPainter painter(&image);
        QtPainterContext context(painter);
        context.set_stroke_color(1, 0, 0, 1);
        context.set_line_width(2);
        CGPath_Wrapper(4, 4, 12, 12).stroke(context);
    }
    EXPECT_TRUE(is_red(image, 4, 10));
    EXPECT_EQ(image.pixel(10, 10), qRgb(255, 255, 255));
}

TEST(QtApplicationTest, LookIsPinned)
{
    ZelkQtTests::application();
    EXPECT_EQ(QApplication::style()->name().toLower(), "fusion");
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), default_font_pixel_size);
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0xEC, 0xEC, 0xEC));
}

TEST(QtApplicationTest, ExceptionsWaitForThePumpToReturn)
{
    ZelkQtTests::application();
    int later_ran = 0;
    // Exceptions must not pass through Qt's event dispatch, so the guard catches and keeps them;
    // the timers after a throwing one still run in the same pump.
    QTimer::singleShot(0, [] { EventGuard::guard([] { throw std::runtime_error("first"); }); });
    QTimer::singleShot(0, [] { EventGuard::guard([] { throw std::runtime_error("second"); }); });
    QTimer::singleShot(0, [&] { EventGuard::guard([&] { ++later_ran; }); });
    QCoreApplication::processEvents();
    EXPECT_EQ(later_ran, 1);
    ASSERT_TRUE(EventGuard::has_pending());
    try
    {
        EventGuard::rethrow_pending();
        FAIL() << "nothing rethrown";
    }
    catch (const std::runtime_error& e)
    {
        // The first exception is the one kept; the second is dropped, not queued.
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_FALSE(EventGuard::has_pending());
    // Rethrowing clears the pending exception, so calling it again does nothing.
    EXPECT_NO_THROW(EventGuard::rethrow_pending());
}
