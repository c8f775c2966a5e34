#include "DrawingTestSupport.h"

#include "Controls/BitmapWrapper.h"
#include "Zelk_IO/File.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Controls;
using ControlsTests::Canvas;
using ControlsTests::Rgb;

namespace
{

struct ChangeCounter
{
    int changes = 0;
    void on_change(const BitmapChangeEventArgs&) { ++changes; }
};

const Rgb red{255, 0, 0};
const Rgb blue{0, 0, 255};
const Rgb white{255, 255, 255};

} // namespace

TEST(BitmapWrapperTest, CreateTruncatesPixelSizesAndRaisesOneChangePerContent)
{
    BitmapWrapper wrapper;
    Zelk::ReleaseGuard guard(wrapper);
    EXPECT_FALSE(wrapper.is_initialized());
    EXPECT_THROW(wrapper.get_bitmap(), BitmapWrapperNotInitialized);
    EXPECT_THROW(wrapper.get_context(), BitmapWrapperNotInitialized);
    ChangeCounter counter;
    wrapper.change_event.set_handler(Zelk::Events::make_invoke_adapter(&counter, &ChangeCounter::on_change));

    wrapper.create({10.6, 4.2}, 2);
    EXPECT_TRUE(wrapper.is_initialized());
    EXPECT_EQ(wrapper.get_bitmap().get_width(), 21);
    EXPECT_EQ(wrapper.get_bitmap().get_height(), 8);
    EXPECT_EQ(wrapper.get_bitmap().get_display_scale(), 2);

    wrapper.create_for_scale({3, 3}, 1.5);
    EXPECT_EQ(wrapper.get_bitmap().get_display_scale(), 2);
    wrapper.create_for_scale({3, 3}, 1.0);
    EXPECT_EQ(wrapper.get_bitmap().get_width(), 3);
    EXPECT_EQ(counter.changes, 3);

    wrapper.set_transparent(false); // unchanged: no event
    EXPECT_EQ(counter.changes, 3);
    wrapper.set_transparent(true);
    EXPECT_TRUE(wrapper.get_transparent());
    EXPECT_EQ(counter.changes, 4);

    EXPECT_THROW(wrapper.assign(wrapper.get_bitmap()), Zelk::ArgumentError);
    EXPECT_TRUE(wrapper.is_initialized());
    EXPECT_THROW(wrapper.create({0.4, 3}, 1), Zelk::Graphics::InvalidBitmapDimensions);
    EXPECT_FALSE(wrapper.is_initialized());
}

TEST(BitmapWrapperTest, ContextDrawsInPointsIntoTheBitmapRows)
{
    Canvas canvas(10, 10, 2);
    auto& context = canvas->get_context();
    context.set_fill_color(1, 0, 0, 1);
    context.fill_rects({{2, 3, 1, 1}});
    // One point is 2 × 2 pixels, with the origin at the top-left.
    EXPECT_EQ(canvas.at(4, 6), red);
    EXPECT_EQ(canvas.at(5, 7), red);
    EXPECT_EQ(canvas.at(6, 6), white);
    EXPECT_EQ(canvas.at(4, 8), white);
}

TEST(BitmapWrapperTest, DrawCopiesFromTheSourcePointUnlessTheWholeBitmapFits)
{
    Canvas source(4, 4, 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 4; ++x)
            source.set(x, y, blue);
    Canvas target(20, 20);

    // Same size as the bitmap: the source point is ignored.
    source->draw(target->get_context(), {10, 10, 14, 14}, {2, 0});
    EXPECT_EQ(target.at(10, 10), white);
    EXPECT_EQ(target.at(13, 13), blue);
    // A part: from the source point on.
    source->draw(target->get_context(), {0, 0, 2, 4}, {2, 0});
    EXPECT_EQ(target.at(0, 0), blue);
    EXPECT_EQ(target.at(1, 3), blue);
    EXPECT_EQ(target.at(2, 0), white);

    // An empty destination draws nothing, but an empty wrapper still raises.
    source->draw(target->get_context(), {5, 5, 5, 9}, {0, 0});
    BitmapWrapper empty;
    Zelk::ReleaseGuard guard(empty);
    EXPECT_THROW(empty.draw(target->get_context(), {5, 5, 5, 9}, {0, 0}), BitmapWrapperNotInitialized);
    EXPECT_THROW(empty.stretch_draw(target->get_context(), {0, 0, 1, 1}, {0, 0, 1, 1}), BitmapWrapperNotInitialized);
}

TEST(BitmapWrapperTest, TransparencyMasksTheTopLeftColourWhereverTheSourceStarts)
{
    Canvas source(4, 4, 1, red);
    source.set(3, 3, blue);
    source.set(1, 1, blue);
    source->set_transparent(true);
    Canvas target(8, 8);
    source->draw(target->get_context(), {0, 0, 3, 3}, {1, 1});
    EXPECT_EQ(target.at(0, 0), blue);  // source (1, 1)
    EXPECT_EQ(target.at(1, 1), white); // red is the key colour
    EXPECT_EQ(target.at(2, 2), blue);  // source (3, 3)

    // stretch_draw ignores the flag and scales.
    source->stretch_draw(target->get_context(), {0, 4, 8, 8}, {0, 0, 2, 1});
    EXPECT_EQ(target.at(1, 5), red);
    EXPECT_EQ(target.at(6, 6), red);
}

TEST(BitmapWrapperTest, StretchDrawOfADoubleDensityBitmapKeepsItsPointSize)
{
    Canvas source(2, 2, 2, red);
    Canvas target(6, 6);
    source->stretch_draw(target->get_context(), {1, 1, 3, 3}, {0, 0, 2, 2});
    EXPECT_EQ(target.at(1, 1), red);
    EXPECT_EQ(target.at(2, 2), red);
    EXPECT_EQ(target.at(3, 3), white);
}

TEST(BitmapWrapperTest, LoadPicksTheDoubleDensityTwinAndPremultipliesWithAlpha)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QImage picture(2, 1, QImage::Format_RGBA8888);
    picture.setPixel(0, 0, qRgba(200, 100, 50, 128));
    picture.setPixel(1, 0, qRgba(10, 20, 30, 255));
    const QString single = folder.filePath(QStringLiteral("icon.png"));
    ASSERT_TRUE(picture.save(single));
    const std::wstring path = single.toStdWString();

    BitmapWrapper wrapper;
    Zelk::ReleaseGuard guard(wrapper);
    wrapper.load(path, 2); // no twin: the file itself at scale 1
    EXPECT_EQ(wrapper.get_bitmap().get_display_scale(), 1);
    EXPECT_EQ(wrapper.get_bitmap().get_width(), 2);

    ASSERT_TRUE(picture.scaled(4, 2).save(folder.filePath(QStringLiteral("icon@2x.png"))));
    wrapper.load(path, 2);
    EXPECT_EQ(wrapper.get_bitmap().get_display_scale(), 2);
    EXPECT_EQ(wrapper.get_bitmap().get_width(), 4);

    Zelk::IO::File file(path, Zelk::IO::File::mode_read);
    Zelk::ReleaseGuard file_guard(file);
    BitmapWrapper premultiplied(file, 1, true);
    Zelk::ReleaseGuard premultiplied_guard(premultiplied);
    const std::uint8_t* pixel = premultiplied.get_bitmap().get_data();
    EXPECT_EQ(pixel[0], 100);
    EXPECT_EQ(pixel[1], 50);
    EXPECT_EQ(pixel[2], 25);
    EXPECT_EQ(pixel[3], 128);
    EXPECT_EQ(pixel[4], 10);
}

TEST(BitmapWrapperTest, PaintingBlendsOverPixelsWhoseFourthByteWasCleared)
{
    // Pixel writers leave 0 in the fourth byte; without alpha mode it must not read as transparent.
    Canvas canvas(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            canvas.set(x, y, {0, 0, 255}, 0);
    auto& context = canvas->get_context();
    context.set_fill_color(1, 0, 0, 0.5);
    context.fill_rects({{0, 0, 4, 4}});
    const Rgb mixed = canvas.at(1, 1);
    EXPECT_NEAR(mixed[0], 128, 1);
    EXPECT_NEAR(mixed[2], 127, 1);

    Canvas target(4, 4);
    canvas->draw(target->get_context(), {0, 0, 4, 4}, {0, 0});
    EXPECT_EQ(target.at(2, 2), mixed);
}
