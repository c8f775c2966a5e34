#include "support/QtTestApplication.h"

#include "Controls/SystemServices.h"
#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Strings.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace Controls;

TEST(SystemServicesTest, AddressesGetTheirSchemeAndAreEscapedOnce)
{
    struct Case
    {
        const wchar_t* text;
        bool reencode;
        const char* url;
    };
    const Case cases[] = {
        {L"example.org/a", false, "http://example.org/a"},
        {L"someone@example.org", false, "mailto:someone@example.org"},
        {L"HTTPS://Example.org/X", false, "HTTPS://Example.org/X"},
        {L"file:///tmp/my file.txt", false, "file:///tmp/my%20file.txt"},
        {L"http://example.org/a%20b", true, "http://example.org/a%20b"},
        {L"http://example.org/a b", true, "http://example.org/a%20b"},
        {L"http://example.org/\u00e9", true, "http://example.org/%C3%A9"},
        {L"-x", false, "http://-x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::make_url_to_open(c.text, c.reencode), c.url) << Zelk::Strings::to_utf8(c.text);
    // Without reencoding the address goes as given: one that cannot stand as a URL is refused, not escaped.
    for (const wchar_t* refused : {L"http://example.org/\u00e9", L"http://example.org/a b", L"example.org/100%"})
        EXPECT_THROW(Utils::make_url_to_open(refused, false), Zelk::CarbonCallError) << Zelk::Strings::to_utf8(refused);
}

TEST(SystemServicesTest, TheFileManagerGetsOneEscapedUriPerItem)
{
    // A comma would split the dbus-send array into two items; spaces and non-ASCII are escaped as in URLs.
    EXPECT_EQ(Utils::make_file_uri(L"/home/a b/x,y \u00e9.pvxml"), "file:///home/a%20b/x%2Cy%20%C3%A9.pvxml");
    EXPECT_EQ(Utils::make_file_uri(L"/tmp/100%"), "file:///tmp/100%25");
}

TEST(SystemServicesTest, DesktopQueriesAnswerWithoutTheDesktop)
{
    ZelkQtTests::application();
    EXPECT_FALSE(Utils::reveal_in_finder(L"/no/such/item/anywhere"));
    EXPECT_FALSE(Utils::is_key_down(32));

    const char* saved = std::getenv("USER");
    const std::string kept = saved ? saved : "";
    unsetenv("USER");
    EXPECT_EQ(Utils::get_user_name(), L"Unknown");
    setenv("USER", "tester", 1);
    EXPECT_EQ(Utils::get_user_name(), L"tester");
    if (saved)
        setenv("USER", kept.c_str(), 1);
    else
        unsetenv("USER");

    // A rectangle outside every display gets the main display.
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    const ControlRect far = Utils::get_display_bounds(ControlRect{-100000, -100000, -99000, -99000});
    EXPECT_EQ(far, (ControlRect{double(main.x()), double(main.y()), double(main.x() + main.width()),
                                double(main.y() + main.height())}));
}

// The pointer goes where it is asked; a position that is not a number goes to 0 rather than to
// whatever an out-of-range conversion gives.
TEST(SystemServicesTest, ThePointerMovesToWholePixelsAndNotANumberIsZero)
{
    ZelkQtTests::application();
    Zelk::NativePoint point;
    ASSERT_TRUE(Utils::set_cursor_position({40.4, 30.6}));
    ASSERT_TRUE(Utils::get_cursor_position(point));
    EXPECT_EQ(point.x, 40.0);
    EXPECT_EQ(point.y, 31.0);
    ASSERT_TRUE(Utils::set_cursor_position({std::nan(""), 12.0}));
    ASSERT_TRUE(Utils::get_cursor_position(point));
    EXPECT_EQ(point.x, 0.0);
    EXPECT_EQ(point.y, 12.0);
}
