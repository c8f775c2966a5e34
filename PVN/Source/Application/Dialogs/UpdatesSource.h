// The filter library's download storage as the filter updates dialog sees it: the connection, the list of
// updates in the library's update order, the view states, the requests for missing data, the download queue
// and the storage's notifications. The dialog never waits for data: what is missing is requested and the
// notification that it arrived makes the dialog draw it.
#pragma once

#include "Controls/SystemColors.h"

#include "Zelk_Graphics/Bitmap.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls
{
class Control;
}

namespace Zelk
{
class NativeFont;
}

namespace PVN
{

class UpdatesSource
{
public:
    static constexpr std::int32_t STATE_VIEWED = 1;
    static constexpr std::int32_t STATE_NEEDS_NEWER_PROGRAM = 4;

    // Results of the connection window.
    static constexpr std::int32_t CONNECTED = 1;
    static constexpr std::int32_t NEEDS_NEWER_PROGRAM = 4;

    // Notification kinds and data kinds.
    static constexpr std::int32_t EVENT_DATA_READY = 1;
    static constexpr std::int32_t EVENT_SERVICE_ERROR = 3;
    static constexpr std::int32_t EVENT_CONNECTION_FAILURE = 4;
    static constexpr std::int32_t DATA_INFO = 1;
    static constexpr std::int32_t DATA_SMALL_PREVIEW = 3;

    // One update of the list; the pointers stay valid while the list is loaded.
    struct Update
    {
        std::int32_t state = 0;
        std::int32_t family_id = 0;
        std::int32_t version = 0;
        std::wstring name;
        std::wstring author;
        const Zelk::Graphics::BitmapBGR_U8* small_preview = nullptr;
        // The filter's description and the notes of this update, once the library information arrived.
        bool has_info = false;
        std::wstring description;
        std::wstring update_notes;
    };

    struct Event
    {
        std::int32_t kind = 0;
        std::int32_t data_kind = 0;
        // The update the data belongs to, or null.
        const Update* update = nullptr;
        std::wstring text;
    };
    using Handler = std::function<void(const Event&)>;

    virtual ~UpdatesSource() = default;

    // Breaks off any running request.
    virtual void abort() = 0;
    virtual void reset_update_queue() = 0;
    // Counts one more opening of a library window.
    virtual void count_library_window() = 0;
    // The handler of the storage's notifications; an empty one unbinds.
    virtual void set_handler(Handler handler) = 0;
    // Runs the connection window over the parent: CONNECTED, NEEDS_NEWER_PROGRAM, or anything else for failed
    // or cancelled.
    virtual std::int32_t connect(Controls::Control* parent) = 0;
    // Runs the window that fetches the list of updates; true when the list arrived.
    virtual bool fetch_updates(Controls::Control* parent) = 0;
    // The updates in the library's update order (library group, category in the group, higher family first).
    virtual std::vector<const Update*> get_updates() = 0;
    // Drops the pending preview and information requests.
    virtual void drop_requests() = 0;
    virtual bool is_viewed(const Update& update) const = 0;
    virtual void set_viewed(const Update& update) = 0;
    // Whether the local library's filter of the family has at least one preset.
    virtual bool local_family_has_presets(std::int32_t family_id) const = 0;
    virtual void request_info(const Update& update, std::int32_t priority) = 0;
    virtual void request_small_preview(const Update& update, std::int32_t priority) = 0;
    // Puts the update in the download queue; the storage ignores viewed-only, too-new and queued updates.
    virtual void queue_download(const Update& update) = 0;
    // Runs the window that downloads the queued filters.
    virtual void download_queued(Controls::Control* parent) = 0;
    // Starts the download of the newest program version the storage knows.
    virtual void start_program_update() = 0;
    // The colour of a thumbnail that has not arrived.
    virtual Controls::RGBColor get_placeholder_color() const { return {128, 128, 128}; }
    // The library's list font, bold or plain, at the scale: the rows' names and authors are drawn in it.
    virtual Zelk::NativeFont& get_list_font(bool bold, double scale) = 0;
};

} // namespace PVN
