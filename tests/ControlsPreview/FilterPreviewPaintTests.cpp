// The preview's painting onto a screen-like target: what a partial repaint shows, and that a
// progressive update's cost follows the rows it changed rather than the whole view.
#include "PreviewTestSupport.h"

#include "Controls/Region.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QPainter>

#include <algorithm>

using namespace Controls;
using namespace PreviewTests;

namespace
{

constexpr int image_side = 1024;
constexpr double view_side = 1150;

// A target laid out as the window's backing store is (32-bit words, blue in the low byte).
struct ScreenTarget
{
    explicit ScreenTarget(QImage::Format format) : image(int(view_side), int(view_side), format)
    {
        image.fill(Qt::magenta);
        painter.begin(&image);
    }
    ~ScreenTarget() { painter.end(); }
    QImage image;
    QPainter painter;
    Zelk::QtPlatform::QtPainterContext context{painter};
};

class PreviewPaintFixture : public PreviewFixture
{
protected:
    void SetUp() override
    {
        PreviewFixture::SetUp();
        preview->set_bounds({0, 0, view_side, view_side});
        preview->set_margin(40);
        preview->set_image_size(image_side, image_side);
        Zelk::Graphics::BitmapRGBA_U8 pixels(image_side, image_side);
        for (int y = 0; y < image_side; ++y)
            for (int x = 0; x < image_side; ++x)
                pixels.get_row(y)[x] = {{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255}};
        preview->show_image_block({0, 0, image_side, image_side}, pixels);
        preview->set_view_mode(FilterPreview::VIEW_SOURCE);
        preview->centre_view();
    }
};

} // namespace

// A repaint of one dirty rectangle changes the target there only, and shows there what a whole
// repaint shows, on either layout of the screen's pixels.
TEST_F(PreviewPaintFixture, APartialRepaintShowsWhatTheWholeOneShows)
{
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGBX8888})
    {
        SCOPED_TRACE(int(format));
        ScreenTarget whole(format);
        preview->on_render(whole.context, Region(0, 0, view_side, view_side));
        ScreenTarget part(format);
        // Across the image's corner: image, frame, shadow and background.
        const QRect dirty(10, 10, 100, 80);
        preview->on_render(part.context, Region(dirty.left(), dirty.top(), dirty.right() + 1, dirty.bottom() + 1));
        const QImage a = whole.image.convertToFormat(QImage::Format_RGB32);
        const QImage b = part.image.convertToFormat(QImage::Format_RGB32);
        int differing = 0, outside_changed = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
            {
                if (dirty.contains(x, y))
                    differing += a.pixel(x, y) != b.pixel(x, y);
                else
                    outside_changed += b.pixel(x, y) != QColor(Qt::magenta).rgb();
            }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(outside_changed, 0);
        // The image's own pixels arrive unchanged: red from x, green from y.
        const Zelk::Graphics::IntPoint offset = preview->get_image_offset();
        const QRgb pixel = a.pixel(40 + offset.x + 300, 40 + offset.y + 200);
        EXPECT_EQ(qRed(pixel), 300 % 256);
        EXPECT_EQ(qGreen(pixel), 200);
        EXPECT_EQ(qBlue(pixel), (300 ^ 200) % 256);
    }
}

// The locked mark is a label in the result view's bottom right corner; nothing else of the view changes with it.
TEST_F(PreviewPaintFixture, TheLockedMarkIsALabelInTheBottomRightCorner)
{
    preview->set_view_mode(FilterPreview::VIEW_RESULT);
    ScreenTarget plain(QImage::Format_RGB32);
    preview->on_render(plain.context, Region(0, 0, view_side, view_side));
    preview->set_locked_indicator(true);
    ASSERT_TRUE(preview->is_locked_indicator_visible());
    ScreenTarget marked(QImage::Format_RGB32);
    preview->on_render(marked.context, Region(0, 0, view_side, view_side));
    const QImage a = plain.image.convertToFormat(QImage::Format_RGB32);
    const QImage b = marked.image.convertToFormat(QImage::Format_RGB32);
    const QRect corner(int(view_side) - 200, int(view_side) - 40, 200, 40);
    int inside = 0, outside = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++(corner.contains(x, y) ? inside : outside);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}
