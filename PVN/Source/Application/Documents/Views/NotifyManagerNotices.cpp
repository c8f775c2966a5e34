#include "Application/Documents/Views/NotifyManagerNotices.h"

#include "Application/Notify/NotifyManager.h"
#include "Application/Notify/NotifyMessageControl.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "Zelk_Core/Events.h"

#include <algorithm>
#include <list>

namespace PVN
{

// One notice of the strip; only reached while the strip still holds its control.
class NotifyManagerNotices::Notice : public INotifyMessage
{
public:
    explicit Notice(NotifyMessageControl* control) : m_control(control) {}
    void set_text(const std::wstring& markup) override { m_control->set_text(markup); }
    void set_background_brush(std::int32_t brush) override { m_control->set_color(brush); }
    void set_closable(bool closable) override { m_control->set_closable(closable); }
    Zelk::Graphics::Rect get_text_bounds() override
    {
        const Controls::ControlRect area = m_control->get_text_area();
        return {0, 0, area.width(), area.height()};
    }

private:
    NotifyMessageControl* m_control;
};

NotifyManagerNotices::NotifyManagerNotices(Zelk::OS::Environment& environment, Controls::Control* parent, double x,
                                           double y)
    : m_strip(std::make_unique<NotifyManager>(environment, parent, Zelk::NativePoint{x, y}))
{
    m_strip->action_event.set_handler(Zelk::Events::make_invoke_adapter(this, &NotifyManagerNotices::on_action));
}

// A strip not released frees its notices in its own destructor.
NotifyManagerNotices::~NotifyManagerNotices() = default;

void NotifyManagerNotices::on_action(const Controls::MessageEventArgs& arguments)
{
    on_link.raise(arguments);
}

bool NotifyManagerNotices::is_live(const NotifyMessageControl* control) const
{
    for (const std::list<NotifyMessageControl*>* list : {&m_strip->get_shown(), &m_strip->get_queued()})
        if (std::find(list->begin(), list->end(), control) != list->end())
            return true;
    return false;
}

void NotifyManagerNotices::prune()
{
    for (auto entry = m_notices.begin(); entry != m_notices.end();)
        entry = is_live(entry->first) ? std::next(entry) : m_notices.erase(entry);
}

INotifyMessage* NotifyManagerNotices::wrap(NotifyMessageControl* control)
{
    std::unique_ptr<Notice>& notice = m_notices[control];
    if (!notice)
        notice = std::make_unique<Notice>(control);
    return notice.get();
}

INotifyMessage* NotifyManagerNotices::add_message(const std::wstring& markup, const std::wstring& message_id,
                                                  std::int32_t timeout)
{
    prune();
    return wrap(m_strip->add_message(markup, message_id, timeout));
}

INotifyMessage* NotifyManagerNotices::find_message(const std::wstring& message_id)
{
    prune();
    // The last added first: the held-back ones came after the shown ones.
    for (const std::list<NotifyMessageControl*>* list : {&m_strip->get_queued(), &m_strip->get_shown()})
        for (auto control = list->rbegin(); control != list->rend(); ++control)
            if ((*control)->get_message_id() == message_id && !(*control)->is_closing() &&
                !(*control)->is_close_pending())
                return wrap(*control);
    return nullptr;
}

void NotifyManagerNotices::remove_message(const std::wstring& message_id)
{
    m_strip->remove_message(message_id);
    prune();
}

bool NotifyManagerNotices::has_message(const std::wstring& message_id)
{
    return m_strip->has_message(message_id);
}

void NotifyManagerNotices::close_all_messages()
{
    m_strip->clear_messages();
    prune();
}

void NotifyManagerNotices::release()
{
    if (m_released)
        return;
    m_released = true;
    m_notices.clear();
    m_strip->release();
}

} // namespace PVN
