// While the filter editor runs, the requests of the six image formats (BMP, JPEG, TIFF, TGA, PNG, OpenEXR) to
// change their options are the editor's: they are answered with the current options and logged. The handlers
// that were installed before come back when the object goes, also when the edit ends with a failure, and no
// format stays muted.
#pragma once

#include <array>
#include <memory>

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

    explicit EditorFormatHandlers(PVNCommon::FileFormatOptions& options);
    ~EditorFormatHandlers();
    EditorFormatHandlers(const EditorFormatHandlers&) = delete;
    EditorFormatHandlers& operator=(const EditorFormatHandlers&) = delete;

private:
    struct Requests;

    std::array<PVNCommon::BitmapFormatOptions*, FORMAT_COUNT> m_formats{};
    std::array<std::unique_ptr<Zelk::Events::EventInvokeAdapter>, FORMAT_COUNT> m_kept;
    std::unique_ptr<Requests> m_requests;
};

} // namespace PVN
