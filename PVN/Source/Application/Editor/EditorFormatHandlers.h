// While the filter editor runs, the requests of the six image formats (BMP, JPEG, TIFF, TGA, PNG, OpenEXR) to
// change their options are the editor's: each shows that format's options form over the editor's window, which
// edits the options in place, and answers whether OK closed it. The handlers that were installed before come
// back when the object goes, also when the edit ends with a failure, and no format stays muted.
#pragma once

#include <array>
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

class EditorFormatHandlers
{
public:
    static constexpr std::size_t FORMAT_COUNT = 6;

    // The forms show over the window, which outlives the object.
    EditorFormatHandlers(PVNCommon::FileFormatOptions& options, Controls::Control& window);
    ~EditorFormatHandlers();
    EditorFormatHandlers(const EditorFormatHandlers&) = delete;
    EditorFormatHandlers& operator=(const EditorFormatHandlers&) = delete;

private:
    std::array<PVNCommon::BitmapFormatOptions*, FORMAT_COUNT> m_formats{};
    std::array<std::unique_ptr<Zelk::Events::EventInvokeAdapter>, FORMAT_COUNT> m_kept;
};

} // namespace PVN
