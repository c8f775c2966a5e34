/*
 * Checks how texts and paths are shortened, wrapped, drawn and formatted. Limits are mostly
 * computed from the measured width or height of the expected result in the same font, so the
 * checks depend little on exact glyph sizes. Drawing is judged by reading pixels back from a
 * canvas, either as the range of rows with dark pixels or as single pixels at chosen corners. The
 * control variant at the end takes its font from the control and so needs a live form around it.
 */
#include "Controls/ControlTestSupport.h"
#include "Controls/TextDrawing.h"
#include "DrawingTestSupport.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/NativeFont.h"
#include "Zelk_UI_Qt/QtPainterContext.h"

#include <gtest/gtest.h>

using namespace Controls;
using namespace Controls::Utils;
using ControlsTests::Canvas;
using ControlsTests::Rgb;

namespace
{

class TextDrawingTest : public ::testing::Test
{
protected:
    Zelk::NativeFont font{u"DejaVu Sans", 0, 13};

    // Passes no drawing context, as the shortening and fitting checks do, so both sides are
    // measured the same way.
    double width(const std::wstring& text) { return get_text_width(text, nullptr, font).get_value(); }
};

bool dark(const Rgb& color)
{
    // The red byte alone decides, which is enough for black text on a light canvas.
    return color[0] < 128;
}

// Rows of the canvas that hold a dark pixel.
std::pair<int, int> inked_rows(Canvas& canvas, int width, int height)
{
    // Both stay -1 when nothing dark is found. Rows are scanned from the top, so the first hit
    // fixes the start and each later one moves the end.
    int first = -1;
    int last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dark(canvas.at(x, y)))
            {
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

} // namespace

TEST_F(TextDrawingTest, ShortenTextKeepsFittingTextsAndTrimsBeforeTheEllipsis)
{
    // A text exactly as wide as the limit still fits and comes back unchanged.
    EXPECT_EQ(shorten_text(nullptr, L"Hello", font, width(L"Hello")), L"Hello");
    // At least one character is kept, even at width 0, so the result can be wider than the limit
    // and longer than the text.
    EXPECT_EQ(shorten_text(nullptr, L"W", font, 0), L"W...");
    EXPECT_EQ(shorten_text(nullptr, L"WW", font, 0), L"W...");
    EXPECT_EQ(shorten_text(nullptr, L"WWW", font, 0), L"W...");
    EXPECT_EQ(shorten_text(nullptr, L"WWW", font, width(L"WW...")), L"WW...");
    // The cut falls at the space, and no space is left in front of the dots.
    EXPECT_EQ(shorten_text(nullptr, L"ab cdefgh", font, width(L"ab...") + 1), L"ab...");
    const std::wstring shortened = shorten_text(nullptr, L"A rather long caption", font, 80);
    EXPECT_LE(width(shortened), 80);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), L"...");
}

TEST_F(TextDrawingTest, ShortenPathCutsTheFolderFirst)
{
    // A relative path comes back whole, however narrow the limit.
    EXPECT_EQ(shorten_path(L"relative/folder/file.txt", nullptr, font, 10), L"relative/folder/file.txt");
    const std::wstring path = L"/home/someone/pictures/holidays/file.txt";
    EXPECT_EQ(shorten_path(path, nullptr, font, 1000), path);
    // The limit leaves 60 units beyond the file name, so the name stays whole and the folder alone
    // is shortened, keeping its beginning.
    const std::wstring short_folder = shorten_path(path, nullptr, font, width(L"file.txt") + 60);
    EXPECT_EQ(short_folder.substr(0, 2), L"/h");
    EXPECT_NE(short_folder.find(L".../file.txt"), std::wstring::npos);
    // Too narrow for the name: both halves are cut, the extension stays.
    const std::wstring both = shorten_path(L"/folder/a-very-long-file-name.txt", nullptr, font, 90);
    // These seven characters are the three dots of the ellipsis followed by ".txt" with its own
    // dot.
    EXPECT_EQ(both.substr(both.size() - 7), L"....txt");
    EXPECT_NE(both.find(L"/a"), std::wstring::npos);
}

TEST_F(TextDrawingTest, FitTextToRectKeepsTheLinesThatFitAndMarksTheCut)
{
    // The height of one measured line is the unit for the rectangles below. One extra unit of
    // height leaves room for exactly one line.
    const double line = measure_text(nullptr, L"|", {0, 0, 0, 0}, font, 0).get_height().get_value();
    const Zelk::Graphics::Rect one_line{0, 0, 300, line + 1};
    EXPECT_EQ(fit_text_to_rect(nullptr, L"first\nsecond", one_line, font), L"first...");
    EXPECT_EQ(fit_text_to_rect(nullptr, L"  only  ", one_line, font), L"only");
    EXPECT_EQ(fit_text_to_rect(nullptr, L"", one_line, font), L"");

    const Zelk::Graphics::Rect narrow{0, 0, width(L"MMM") + 1, 40 * line};
    const std::wstring word = L"MMMMMMMMMM";
    const std::wstring fitted = fit_text_to_rect(nullptr, word, narrow, font);
    // Taking the line breaks out again shows that breaking inside a word loses and adds no
    // character. Ten letters at three per line give 3 + 3 + 3 + 1, so four lines.
    std::wstring joined;
    int lines = 1;
    for (wchar_t c : fitted)
    {
        if (c == L'\n')
            ++lines;
        else
            joined += c;
    }
    EXPECT_EQ(joined, word);
    EXPECT_EQ(lines, 4);

    const Zelk::Graphics::Rect words_rect{0, 0, width(L"one two") + 1, 40 * line};
    // Where a line can break between words, the line break takes the place of the space.
    EXPECT_EQ(fit_text_to_rect(nullptr, L"one two three", words_rect, font), L"one two\nthree");
    // Narrower than any character: every line keeps one character instead of looping.
    EXPECT_EQ(fit_text_to_rect(nullptr, L"MM", {0, 0, 2, 40 * line}, font), L"M\nM");

    // A rectangle lower than one line holds no line at all; a very tall one ends counting lines once there are
    // more places than characters instead of stacking probes up to its height.
    EXPECT_EQ(fit_text_to_rect(nullptr, L"first\nsecond", {0, 0, 300, 1}, font), L"");
    EXPECT_EQ(fit_text_to_rect(nullptr, L"a b", {0, 0, 300, 1.0e12}, font), L"a b");
}

TEST_F(TextDrawingTest, DrawTextChecksFlagsAndCentresVertically)
{
    Canvas canvas(60, 40);
    auto& context = canvas->get_context();
    // Vertical placement is accepted only together with TF_SINGLE_LINE. The flags are checked
    // before anything is drawn, so the canvas is still without ink afterwards.
    EXPECT_THROW(draw_text(context, L"X", {0, 0, 60, 40}, font, {0, 0, 0}, TF_VCENTER), Zelk::ArgumentError);
    EXPECT_THROW(draw_text(context, L"X", {0, 0, 60, 40}, font, {0, 0, 0}, TF_BOTTOM), Zelk::ArgumentError);
    EXPECT_EQ(inked_rows(canvas, 60, 40).first, -1);

    // With TF_SINGLE_LINE the bottom flag is accepted but does not move the text: the result
    // equals that of a call without flags, and the ink stays in the upper half.
    const double top = draw_text(context, L"X", {0, 0, 60, 40}, font, {0, 0, 0}, TF_SINGLE_LINE | TF_BOTTOM);
    EXPECT_EQ(top, draw_text(context, L"X", {0, 0, 60, 40}, font, {0, 0, 0}, 0));
    const auto [first, last] = inked_rows(canvas, 60, 40);
    // A first row of -1 would mean that nothing was drawn, so this also shows that there is ink.
    EXPECT_GE(first, 0);
    EXPECT_LT(last, 20);

    Canvas centred(60, 40);
    const double bottom =
        draw_text(centred->get_context(), L"X", {0, 0, 60, 40}, font, {0, 0, 0}, TF_SINGLE_LINE | TF_VCENTER);
    const auto [centred_first, centred_last] = inked_rows(centred, 60, 40);
    EXPECT_GT(centred_first, 10);
    EXPECT_LT(centred_last, 30);
    // The returned position moves down with the centred text and stays inside the rectangle.
    EXPECT_GT(bottom, top);
    EXPECT_LE(bottom, 40);
}

TEST_F(TextDrawingTest, BadgeSitsAtTheBottomLeftWithItsCornersAsMasked)
{
    // Each corner of the mask is rounded (its corner pixel keeps at most a trace of the fill), the others are
    // square (filled to the corner pixel).
    for (const std::uint32_t mask : {std::uint32_t(BC_TOP_LEFT), std::uint32_t(BC_TOP_RIGHT | BC_BOTTOM_LEFT),
                                     std::uint32_t(BC_BOTTOM_RIGHT), std::uint32_t(15), std::uint32_t(0)})
    {
        Canvas canvas(100, 60);
        const Zelk::Graphics::Rect box =
            draw_text_badge(canvas->get_context(), font, {0, 0, 100, 60}, L"42", {4, 2}, 0, 0, 0, 0, 1, {255, 0, 0},
                            {255, 255, 255}, {0, 0}, mask, false, false);
        EXPECT_EQ(box.left, 0.0);
        EXPECT_EQ(box.bottom, 59.0);
        // The padding of 4 counts on both sides, hence the 8.
        EXPECT_EQ(box.get_width(), width(L"42") + 8);
        const int left = 0;
        const int top = static_cast<int>(box.top.get_value());
        // The right and bottom edges lie just outside the box, so the last filled pixel is one
        // before them.
        const int right = static_cast<int>(box.right.get_value()) - 1;
        const int bottom = static_cast<int>(box.bottom.get_value()) - 1;
        const struct
        {
            std::uint32_t bit;
            int x, y;
        } corners[] = {{BC_TOP_LEFT, left, top},
                       {BC_TOP_RIGHT, right, top},
                       {BC_BOTTOM_RIGHT, right, bottom},
                       {BC_BOTTOM_LEFT, left, bottom}};
        for (const auto& corner : corners)
        {
            if (mask & corner.bit)
                EXPECT_GT(canvas.at(corner.x, corner.y)[1], 200) << mask << " " << corner.bit;
            else
                EXPECT_EQ(canvas.at(corner.x, corner.y), (Rgb{255, 0, 0})) << mask << " " << corner.bit;
        }
        // Six rows below the top the left side is past any rounding, so this pixel is filled for
        // every mask.
        EXPECT_EQ(canvas.at(left + 1, top + 6), (Rgb{255, 0, 0}));
        EXPECT_EQ(canvas.at(left, 59), (Rgb{255, 255, 255})); // one unit above the bottom edge
    }
}

TEST(FormatRealShortTest, CountsTheDecimalsOnTheFractionOfTheRoundedValue)
{
    // The decimal separator is read from a formatted 0.5, where it is the second character. The
    // expected texts are written with a dot and get this separator before the comparison.
    const std::wstring separator = Zelk::Strings::format_real_wide(0.5, 1, false).substr(1, 1);
    struct Case
    {
        double value;
        std::wstring text;
    };
    // In binary, 2.3 minus 2 is slightly less than 0.3, so 2.3 shows two decimals while 0.3 shows
    // one. The stored 1.005 lies just below its decimal value and rounds to 1.00, shown as "1". A
    // small negative value that rounds to zero loses its sign, and 99.999 carries over to "100".
    for (const Case& c : {Case{12.0, L"12"}, Case{0.3, L"0.3"}, Case{0.125, L"0.12"}, Case{-1.25, L"-1.25"},
                          Case{2.3, L"2.30"}, Case{1.005, L"1"}, Case{-0.004, L"0"}, Case{99.999, L"100"}})
    {
        std::wstring expected = c.text;
        if (const auto dot = expected.find(L'.'); dot != std::wstring::npos)
            expected.replace(dot, 1, separator);
        EXPECT_EQ(format_real_short(c.value), expected) << c.value;
    }
}

using ControlsTests::ControlFixture;

TEST_F(ControlFixture, ShortenTextForAControlNeedsItsHandleAndUsesItsFont)
{
    Controls::Control bare(nullptr);
    Zelk::ReleaseGuard guard(bare);
    // An empty text is returned before the handle is needed; any other text on a control without a
    // handle throws.
    EXPECT_EQ(shorten_text_for_control(bare, L"", 10), L"");
    EXPECT_THROW(shorten_text_for_control(bare, L"text", 10), Zelk::StateError);

    auto* child = new ControlsTests::RecordingChild(form.get());
    const std::wstring shortened = shorten_text_for_control(*child, L"A caption much too long for its place", 60);
    EXPECT_EQ(shortened.substr(shortened.size() - 3), L"...");
    EXPECT_EQ(shorten_text_for_control(*child, L"Fits", 200), L"Fits");
    // The test created the child with new, so it releases it first and then deletes it itself.
    child->release();
    delete child;

    // An empty handle gives a draw context without a painter, not an error, so users of it have to
    // expect null.
    const Utils::WindowDrawContext window_context(NativeHandle(nullptr, HANDLE_NONE));
    EXPECT_EQ(window_context.get_context(), nullptr);
    EXPECT_EQ(window_context.get_native(), nullptr);
}
