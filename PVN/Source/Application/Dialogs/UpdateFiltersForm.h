// The "Filter Updates" window of the filter browser: connects to the online library, lists the updates of
// the user's downloaded filters with thumbnails, names and authors, shows the details of a single selected
// update and hands the selected updates to the download storage.
#pragma once

#include "Application/Dialogs/UpdatesSource.h"

#include "Controls/Form.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Controls
{
class ControlNotificationEventArgs;
class DrawItemEventArgs;
class KeyboardEventArgs;
class Label;
class LinkLabel;
class ListView;
class Panel;
class PushButton;
class ShowEventArgs;
} // namespace Controls

namespace PVN
{

class AboutPanel;
class NotifyManager;
class ServicesHost;

class UpdateFiltersForm : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    static constexpr std::int32_t HELP_TOPIC = 30;
    static constexpr std::int32_t NOTIFICATION_TIMEOUT = 30000;

    // The services (preferences, help) and the source stay the caller's and outlive the window.
    UpdateFiltersForm(Controls::Control* parent, ServicesHost& services, UpdatesSource& source);
    ~UpdateFiltersForm() override;
    void release() override;
    void dispose() override {}

    // True when "Download Selected" closed the window; count receives the number of updates it queued.
    bool run(std::uint32_t& count);
    // The browser's notification after count updates were queued (none for 0).
    static std::wstring make_notification(std::uint32_t count);

    Controls::Form& get_form() { return *m_form; }
    Controls::ListView& get_list() { return *m_list; }
    Controls::PushButton& get_download_button() { return *m_download; }
    Controls::Label& get_hint_label() { return *m_hint; }
    Controls::Label& get_warning_label() { return *m_warning; }
    AboutPanel& get_details() { return *m_details; }

private:
    void clear_list();
    void fill_list();
    void select_all();
    void mark_selected_seen();
    void update_details();
    void apply_label_colors();
    const UpdatesSource::Update& update_at(int index) const;

    void draw_update_item(const Controls::DrawItemEventArgs& arguments);
    void on_selection_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_list_key(const Controls::KeyboardEventArgs& arguments);
    void on_download(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_label_refresh(const Controls::ControlNotificationEventArgs& arguments);
    void on_download_event(const UpdatesSource::Event& event);
    void load_list();

    ServicesHost& m_services;
    UpdatesSource& m_source;
    Controls::Control* m_parent;
    std::unique_ptr<Controls::Form> m_form;
    Controls::Panel* m_client = nullptr;
    Controls::Panel* m_list_frame = nullptr;
    AboutPanel* m_details = nullptr;
    Controls::ListView* m_list = nullptr;
    Controls::PushButton* m_download = nullptr;
    Controls::PushButton* m_cancel = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    Controls::Label* m_hint = nullptr;
    Controls::Label* m_warning = nullptr;
    Zelk::Threading::Mutex m_lock;
    bool m_list_loaded = false;
    std::vector<const UpdatesSource::Update*> m_updates;
    std::uint32_t m_queued_count = 0;
};

// Runs the filter updates window over the browser and, when updates were queued, posts the notification
// on the browser's strip (none when notify is null). Returns the number of updates queued.
std::uint32_t run_filter_updates(Controls::Control* parent, ServicesHost& services, UpdatesSource& source,
                                 NotifyManager* notify);

} // namespace PVN
