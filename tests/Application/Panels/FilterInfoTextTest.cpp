// The filter information form's texts: "[br]" to line breaks and back, keywords on one line, and the author's
// addresses the Test button opens or refuses.
#include "Application/Panels/FilterInfoText.h"

#include <gtest/gtest.h>

namespace
{

TEST(FilterInfoText, LineBreaksGoBetweenBrAndCarriageReturnLineFeed)
{
    const Zelk::LocalizedString stored(L"one[br]two[br][br]three", "en");
    const Zelk::LocalizedString shown = PVN::breaks_to_edit_text(stored);
    EXPECT_EQ(shown.get_exact_value("en"), L"one\r\ntwo\r\n\r\nthree");
    EXPECT_EQ(PVN::edit_text_to_stored(shown, L"[br]"), stored);
    // A text view may give back bare line feeds; keywords become one line.
    EXPECT_EQ(PVN::edit_text_to_stored(std::wstring(L"a\nb\r\nc"), L"[br]"), L"a[br]b[br]c");
    EXPECT_EQ(PVN::edit_text_to_stored(std::wstring(L"metal\r\nrust"), L" "), L"metal rust");
}

TEST(FilterInfoText, OnlyWebAndMailAddressesAreOpened)
{
    const struct
    {
        const wchar_t* typed;
        const wchar_t* opened;
    } cases[] = {
        {L"https://www.example.org/ana", L"https://www.example.org/ana"},
        {L"HTTP://example.org", L"HTTP://example.org"},
        {L"mailto:ana@example.org", L"mailto:ana@example.org"},
        {L"ana@example.org", L"mailto:ana@example.org"},
        {L"www.example.org", L"http://www.example.org"},
        {L"example.org:8080/x", L"http://example.org:8080/x"},
        {L"  www.example.org  ", L"http://www.example.org"},
        {L"file:///etc/passwd", L""},
        {L"javascript:alert(1)", L""},
        {L"ftp://example.org", L""},
        {L"-e www.example.org", L""},
        {L"http://a\nb", L""},
        {L"mailto:", L""},
        {L"", L""},
    };
    for (const auto& test : cases)
        EXPECT_EQ(PVN::make_author_link(test.typed), test.opened) << test.typed;
}

} // namespace

namespace
{

TEST(FilterInfoText, AStoredFrameIsMovedOntoTheDisplay)
{
    const Controls::ControlRect display{0, 0, 1280, 800};
    const struct
    {
        double left, top;
        double placed_left, placed_top;
    } cases[] = {
        {200, 150, 200, 150},
        {100000, 80000, 820, 500},
        {-500, 300, 0, 300},
        {1000, 700, 820, 500},
    };
    for (const auto& test : cases)
    {
        const Controls::ControlRect placed = PVN::place_frame_on_display(test.left, test.top, 460, 300, display);
        EXPECT_EQ(placed.left, test.placed_left) << test.left;
        EXPECT_EQ(placed.top, test.placed_top) << test.left;
        EXPECT_EQ(placed.width(), 460);
    }
    // Larger than the display: the title bar stays in view.
    EXPECT_EQ(PVN::place_frame_on_display(50, 50, 2000, 1000, display).top, 0);
}

} // namespace
