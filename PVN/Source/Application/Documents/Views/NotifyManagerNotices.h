// The application's notification strip (PVN::NotifyManager) as the notices the document views and the
// documents view control use: what DocumentServices::create_notify_manager answers in the application. A
// notice closes on its own (its timeout, a click on it), so the notices handed out are looked up again on
// every call and a closed one is never touched.
#pragma once

#include "Application/Documents/Views/NotifyInterfaces.h"

#include "Controls/Control.h"

#include <map>
#include <memory>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace Controls
{
class MessageEventArgs;
}

namespace PVN
{

class NotifyManager;
class NotifyMessageControl;

class NotifyManagerNotices : public INotifyManager
{
public:
    // A strip over the parent whose first notice sits at (x, y) from the parent's top left.
    NotifyManagerNotices(Zelk::OS::Environment& environment, Controls::Control* parent, double x, double y);
    ~NotifyManagerNotices() override;
    NotifyManagerNotices(const NotifyManagerNotices&) = delete;
    NotifyManagerNotices& operator=(const NotifyManagerNotices&) = delete;

    INotifyMessage* add_message(const std::wstring& markup, const std::wstring& message_id,
                                std::int32_t timeout) override;
    INotifyMessage* find_message(const std::wstring& message_id) override;
    void remove_message(const std::wstring& message_id) override;
    bool has_message(const std::wstring& message_id) override;
    void close_all_messages() override;
    void release() override;

    NotifyManager& get_strip() const { return *m_strip; }

private:
    class Notice;

    void on_action(const Controls::MessageEventArgs& arguments);
    bool is_live(const NotifyMessageControl* control) const;
    // Drops the wrappers of notices the strip no longer holds.
    void prune();
    INotifyMessage* wrap(NotifyMessageControl* control);

    std::unique_ptr<NotifyManager> m_strip;
    std::map<const NotifyMessageControl*, std::unique_ptr<Notice>> m_notices;
    bool m_released = false;
};

} // namespace PVN
