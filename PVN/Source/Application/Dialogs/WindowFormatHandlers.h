// While a window asks for a format's options (the main window's and the filter editor's Save Image As...), the
// requests of the six image formats with an options form (BMP, JPEG, TIFF, TGA, PNG, OpenEXR) are the window's:
// each shows that format's form over the window, which edits the options in place and answers whether OK closed
// it, and an OK runs `accepted` (the application writes its format options at once). The handlers bound before
// (the application's own) come back when the object goes, also when the request fails, and no format stays muted.
#pragma once

#include <array>
#include <functional>
#include <memory>

namespace Controls
{
class Control;
}

namespace PVNCommon
{
class BitmapFormatOptions;
class FileFormatOptions;
} // namespace PVNCommon

namespace Zelk::Events
{
class BaseEventInvokeAdapter;
}

namespace PVN
{

class WindowFormatHandlers
{
public:
    static constexpr std::size_t FORMAT_COUNT = 6;

    // The forms show over the window, which outlives the object; accepted runs after each OK.
    WindowFormatHandlers(PVNCommon::FileFormatOptions& options, Controls::Control& window,
                         std::function<void()> accepted);
    ~WindowFormatHandlers();
    WindowFormatHandlers(const WindowFormatHandlers&) = delete;
    WindowFormatHandlers& operator=(const WindowFormatHandlers&) = delete;

private:
    std::array<PVNCommon::BitmapFormatOptions*, FORMAT_COUNT> m_formats{};
    std::array<std::unique_ptr<Zelk::Events::BaseEventInvokeAdapter>, FORMAT_COUNT> m_kept;
};

} // namespace PVN
