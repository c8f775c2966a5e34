#include "Controls/SystemServices.h"

#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Platform/SystemFacts.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace Controls::Utils
{

namespace
{

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool is_escape_at(const std::string& text, std::size_t i)
{
    return i + 2 < text.size() && text[i] == '%' && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0;
}

std::string replace_percent_escapes(const std::string& text)
{
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (is_escape_at(text, i))
        {
            result += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        }
        else
        {
            result += text[i];
        }
    }
    return result;
}

bool starts_with(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::string make_url_to_open(const std::wstring& text, bool reencode)
{
    const std::wstring lower = Zelk::Strings::to_lower(text);
    if (starts_with(lower, L"file://"))
        return Zelk::Platform::add_url_escapes(Zelk::Strings::to_utf8(text));
    std::wstring target;
    if (starts_with(lower, L"http://") || starts_with(lower, L"mailto:") || starts_with(lower, L"https://"))
        target = text;
    else if (lower.find(L'@') != std::wstring::npos)
        target = L"mailto:" + text;
    else
        target = L"http://" + text;
    if (reencode)
        return escape_url_text(target);
    // Without reencoding the address is used as given: one that holds what may not stand in a URL is refused.
    const std::string address = Zelk::Strings::to_utf8(target);
    if (Zelk::Platform::add_url_escapes(address) != address)
        throw Zelk::CarbonCallError(L"::CFURLCreateWithString");
    return address;
}

std::string escape_url_text(const std::wstring& text)
{
    return Zelk::Platform::add_url_escapes(replace_percent_escapes(Zelk::Strings::to_utf8(text)));
}

// Linux has no Launch Services (LSOpenCFURLRef) and no CFURL escaping calls: the address is escaped here and
// handed to the desktop's default handler (xdg-open through Zelk::Platform::open_in_browser).
bool open_url(const std::wstring& text, const NativeHandle& /*owner*/, bool reencode)
{
    const std::string url = make_url_to_open(text, reencode);
    return !url.empty() && Zelk::Platform::open_in_browser(url);
}

std::string make_file_uri(const std::wstring& path)
{
    // dbus-send splits its array arguments at commas: they are escaped too.
    std::string uri = "file://";
    for (const char c : Zelk::Platform::add_url_escapes(Zelk::Strings::to_utf8(path)))
        uri += c == ',' ? std::string("%2C") : std::string(1, c);
    return uri;
}

// Linux has no Finder and no Apple events (AEBuildAppleEvent 'misc'/'mvis', 'actv'; FSNewAlias): the item is
// shown through the freedesktop FileManager1 D-Bus interface, which also raises the file manager.
bool reveal_in_finder(const std::wstring& path)
{
    std::error_code error;
    const std::filesystem::path item(Zelk::Strings::to_utf8(path));
    if (path.empty() || !std::filesystem::exists(item, error))
        return false;
    const std::filesystem::path absolute = std::filesystem::absolute(item, error);
    if (error)
        return false;
    // The desktop's file manager shows the item selected in its folder; without one the folder is opened.
    if (Zelk::Platform::run_program(
            {"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.FileManager1", "--type=method_call",
             "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1.ShowItems",
             "array:string:" + make_file_uri(Zelk::Strings::from_utf8(absolute.string())), "string:"},
            5))
        return true;
    std::filesystem::path folder = absolute;
    if (!std::filesystem::is_directory(folder, error))
        folder = folder.parent_path();
    return Zelk::Platform::open_in_browser("file://" + Zelk::Platform::add_url_escapes(folder.string()));
}

std::wstring get_user_name()
{
    const char* user = std::getenv("USER");
    return user != nullptr ? Zelk::Strings::widen(user) : std::wstring(L"Unknown");
}

// CGGetDisplaysWithRect, CGDisplayIsActive and CGMainDisplayID do not exist on Linux: the screens Qt reports
// (QGuiApplication::screens, primaryScreen) are the active displays.
ControlRect get_display_bounds(const ControlRect& rect)
{
    const auto to_rect = [](const QRect& r) {
        return ControlRect{static_cast<double>(r.x()), static_cast<double>(r.y()),
                           static_cast<double>(r.x()) + r.width(), static_cast<double>(r.y()) + r.height()};
    };
    const auto truncated = [](double value) -> std::int64_t {
        return std::isfinite(value) && std::fabs(value) < 9.0e18 ? static_cast<std::int64_t>(value) : 0;
    };
    ControlRect best;
    std::int64_t best_area = 0;
    for (QScreen* screen : QGuiApplication::screens())
    {
        const ControlRect display = to_rect(screen->geometry());
        const double left = std::max(display.left, rect.left);
        const double top = std::max(display.top, rect.top);
        const double right = std::min(display.right, rect.right);
        const double bottom = std::min(display.bottom, rect.bottom);
        if (!(right > left && bottom > top))
            continue;
        const std::int64_t area = truncated(right - left) * truncated(bottom - top);
        if (area > best_area)
        {
            best_area = area;
            best = display;
        }
    }
    if (best_area > 0)
        return best;
    QScreen* main = QGuiApplication::primaryScreen();
    return main != nullptr ? to_rect(main->geometry()) : ControlRect{};
}

ControlRect get_display_bounds(const Control& control)
{
    return get_display_bounds(control.get_bounds());
}

// NSEvent mouseLocation, CGEventCreateMouseEvent/CGEventPost and GetCurrentKeyModifiers do not exist on Linux:
// the pointer and the modifier state come from Qt (QCursor::pos/setPos, queryKeyboardModifiers).
bool get_cursor_position(Zelk::NativePoint& point)
{
    const QPoint position = QCursor::pos();
    point = {static_cast<double>(position.x()), static_cast<double>(position.y())};
    return true;
}

bool set_cursor_position(const Zelk::NativePoint& point)
{
    const auto clamp = [](double value) {
        if (!std::isfinite(value))
            return 0;
        return static_cast<int>(std::clamp(std::round(value), -1.0e9, 1.0e9));
    };
    QCursor::setPos(clamp(point.x), clamp(point.y));
    return true;
}

bool is_command_key_down()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

bool is_shift_key_down()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

bool is_alt_key_down()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
}

bool is_control_key_down()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::MetaModifier);
}

bool is_key_down(int /*key_code*/)
{
    // The platform is not asked for ordinary keys: every key answers not pressed.
    return false;
}

} // namespace Controls::Utils
