// The project filter box offscreen: presses, the placeholder and the missing-thumbnail request, and a source
// that fails, probed in the painted box.
#include "support/ControlEvents.h"
#include "support/QtTestApplication.h"

#include "Controls/DrawingOperations.h"
#include "Controls/Form.h"
#include "Controls/MessageEvents.h"
#include "Controls/Preview/ProjectFilterPreviewControl.h"
#include "Controls/Preview/ProjectFilterSource.h"
#include "Controls/SystemColors.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_UI_Qt/NSView_Wrapper.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace
{

class FakeSource : public Controls::ProjectFilterSource
{
public:
    FilterTexts get_filter(const void*) override
    {
        if (fails)
            throw Zelk::RuntimeError(L"The filter file cannot be read.");
        return texts;
    }
    bool draw_thumbnail(const void*, Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect) override
    {
        ++lookups;
        if (!has_thumbnail)
            return false;
        Controls::Utils::fill_rect(context, rect, {200, 20, 20});
        return true;
    }
    // The library's empty frame, in a colour of its own here, so that the probes tell it from the box.
    void draw_placeholder(Zelk::GraphicsContext& context, const Zelk::Graphics::Rect& rect) override
    {
        Controls::Utils::fill_rect(context, rect, {20, 20, 200});
    }
    Zelk::NativeFont* get_text_font(bool small) override { return small ? nullptr : plain_font; }
    FilterTexts texts;
    bool has_thumbnail = true;
    bool fails = false;
    int lookups = 0;
    Zelk::NativeFont* plain_font = nullptr;
};

class Counter
{
public:
    void count(const Controls::ControlNotificationEventArgs&) { ++calls; }
    int calls = 0;
};

class ProjectFilterPreviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZelkQtTests::application();
        form = std::make_unique<Controls::Form>(&environment);
        form->set_bounds({20, 20, 420, 120});
        form->show(Controls::SHOW_NORMAL);
        box = new Controls::ProjectFilterPreviewControl(form.get());
        box->set_bounds({0, 0, 300, 60});
        box->set_visible(true);
        box->set_source(&source);
        box->m_clicked.set_handler(Zelk::Events::make_invoke_adapter(&clicks, &Counter::count));
        box->m_thumbnail_missing.set_handler(Zelk::Events::make_invoke_adapter(&missing, &Counter::count));
    }
    void TearDown() override
    {
        form->show(Controls::SHOW_HIDE);
        form->release();
        form.reset();
    }
    std::array<int, 3> pixel(int x, int y)
    {
        const QImage image = box->get_handle().get_view()->get_native_view()->grab().toImage();
        return ParvaneTest::rgb_at(image, x, y);
    }

    Zelk::OS::Environment environment;
    std::unique_ptr<Controls::Form> form;
    Controls::ProjectFilterPreviewControl* box = nullptr;
    FakeSource source;
    Counter clicks;
    Counter missing;
};

std::array<int, 3> rgb(Controls::RGBColor color)
{
    return {color.red, color.green, color.blue};
}

TEST_F(ProjectFilterPreviewTest, OnlyALeftPressAsksForTheFilter)
{
    ParvaneTest::send_mouse(*box, Zelk::EC_EVENT_MOUSE_DOWN, 100, 30, ParvaneTest::RIGHT);
    ParvaneTest::send_mouse(*box, Zelk::EC_EVENT_MOUSE_UP, 100, 30, ParvaneTest::RIGHT);
    EXPECT_EQ(clicks.calls, 0);
    ParvaneTest::send_mouse(*box, Zelk::EC_EVENT_MOUSE_DOWN, 100, 30, ParvaneTest::LEFT);
    ParvaneTest::send_mouse(*box, Zelk::EC_EVENT_MOUSE_UP, 100, 30, ParvaneTest::LEFT);
    EXPECT_EQ(clicks.calls, 1);
}

TEST_F(ProjectFilterPreviewTest, ThumbnailPlaceholderAndFailingSource)
{
    const int artboard = 0;
    const std::array<int, 3> placeholder{20, 20, 200};
    // No artboard: the plain ground, nothing asked.
    EXPECT_EQ(pixel(20, 20), rgb(Controls::Utils::get_system_color(0)));
    EXPECT_EQ(missing.calls, 0);

    // A filter with its thumbnail: drawn, nothing asked.
    source.texts = {true, L"Lit surface", L"Parvane"};
    box->set_artboard(&artboard);
    EXPECT_EQ(pixel(20, 20), (std::array<int, 3>{200, 20, 20}));
    EXPECT_EQ(missing.calls, 0);

    // Without a thumbnail in the library: the placeholder and a request on every paint.
    source.has_thumbnail = false;
    box->invalidate();
    EXPECT_EQ(pixel(20, 20), placeholder);
    EXPECT_GE(missing.calls, 1);

    // A filter whose file cannot be read: the placeholder, even with a thumbnail in the library, and no request
    // to render one (that render would fail again on every paint).
    source.has_thumbnail = true;
    source.texts = {true, L"Lit surface", L"Parvane", false};
    source.lookups = 0;
    const int asked = missing.calls;
    box->invalidate();
    EXPECT_EQ(pixel(20, 20), placeholder);
    EXPECT_EQ(source.lookups, 0);
    EXPECT_EQ(missing.calls, asked);

    // A source that fails still paints the placeholder.
    source.fails = true;
    box->invalidate();
    EXPECT_EQ(pixel(20, 20), placeholder);
}

// The name line is drawn in the font the source gives: a tall one reaches rows that the box's own 14-unit font
// leaves to the dimmer author line.
TEST_F(ProjectFilterPreviewTest, TheNameIsDrawnInTheSourcesFont)
{
    const int artboard = 0;
    source.texts = {true, L"WWWWWW", L""};
    box->set_artboard(&artboard);
    const auto text = rgb(Controls::Utils::get_system_color(1000));
    const auto text_rows_below = [&](int top) {
        const QImage image = box->get_handle().get_view()->get_native_view()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        int count = 0;
        for (int y = int(top * ratio); y < image.height(); ++y)
            for (int x = int(60 * ratio); x < image.width(); ++x)
            {
                const auto c = ParvaneTest::rgb_at(image, x, y);
                if (std::abs(c[0] - text[0]) + std::abs(c[1] - text[1]) + std::abs(c[2] - text[2]) < 60)
                    ++count;
            }
        return count;
    };
    EXPECT_EQ(text_rows_below(40), 0);
    Controls::FontInfo tall;
    tall.size = 40;
    std::unique_ptr<Zelk::NativeFont, void (*)(Zelk::NativeFont*)> font(tall.create_font(), &Controls::free_font);
    source.plain_font = font.get();
    box->invalidate();
    EXPECT_GT(text_rows_below(40), 0);
    box->set_artboard(nullptr);
}

} // namespace
