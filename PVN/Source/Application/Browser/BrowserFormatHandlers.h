// While the main window asks for a format's options before a save, the requests of the six image formats with
// an options form (BMP, JPEG, TIFF, TGA, PNG, OpenEXR) are the window's: each shows that format's form over the
// window, and an OK writes the application's format options at once. The handlers bound before (the
// application's own) come back when the object goes, also when the request fails.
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
class EventInvokeAdapter;
}

namespace PVN
{

class BrowserFormatHandlers
{
public:
    static constexpr std::size_t FORMAT_COUNT = 6;

    // The forms show over the window, which outlives the object; accepted runs after each OK.
    BrowserFormatHandlers(PVNCommon::FileFormatOptions& options, Controls::Control& window,
                          std::function<void()> accepted);
    ~BrowserFormatHandlers();
    BrowserFormatHandlers(const BrowserFormatHandlers&) = delete;
    BrowserFormatHandlers& operator=(const BrowserFormatHandlers&) = delete;

private:
    std::array<PVNCommon::BitmapFormatOptions*, FORMAT_COUNT> m_formats{};
    std::array<std::unique_ptr<Zelk::Events::EventInvokeAdapter>, FORMAT_COUNT> m_kept;
};

} // namespace PVN
