// What the document views and the documents view control use of the application's notices (the notify
// manager and its notice controls): notices identified by message ids over a parent control, their mark-up
// texts, and the links clicked in them.
#pragma once

#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <string>

namespace PVN
{

class INotifyMessage
{
public:
    virtual ~INotifyMessage() = default;
    virtual void set_text(const std::wstring& markup) = 0;
    virtual void set_background_brush(std::int32_t brush) = 0;
    // Shows or hides the close button.
    virtual void set_closable(bool closable) = 0;
    // {0, 0, width, height} of the text area.
    virtual Zelk::Graphics::Rect get_text_bounds() = 0;
};

class INotifyManager
{
public:
    virtual ~INotifyManager() = default;
    // Shows a notice (timeout in milliseconds, −1: until closed); the manager owns it (see find_message).
    virtual INotifyMessage* add_message(const std::wstring& markup, const std::wstring& message_id,
                                        std::int32_t timeout) = 0;
    // The last added notice with the id that is neither closed nor closing (nor waiting to close), or null. A notice closes on its own
    // (its timeout, a click on it): keep no pointer to one past the call that answered it.
    virtual INotifyMessage* find_message(const std::wstring& message_id) = 0;
    // Removes every notice with the id.
    virtual void remove_message(const std::wstring& message_id) = 0;
    virtual bool has_message(const std::wstring& message_id) = 0;
    // Frees the held-back notices and closes the shown ones.
    virtual void close_all_messages() = 0;
    // Releases the notices and the manager's controls; called once before the manager is freed.
    virtual void release() = 0;

    // Raised with a Controls::MessageEventArgs (the link id as message) when a link of a notice is clicked.
    PVNLib::UIEvent on_link;
};

} // namespace PVN
