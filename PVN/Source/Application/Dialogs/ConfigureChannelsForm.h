// The modal "Configure Channels" dialog: which export channels set of the channels type to render, which channels
// of that set are rendered and which variant each channel uses. Every set visited while the dialog is open keeps
// its own ticks and variants, so switching between sets loses nothing. OK is offered only when the choice differs
// from the one the dialog opened with and at least one channel is ticked.
#pragma once

#include "Controls/Form.h"

#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Controls
{
class ComboBox;
class ControlNotificationEventArgs;
class KeyboardEventArgs;
class LinkLabel;
class Panel;
class PushButton;
class ScrollBox;
class ShowEventArgs;
} // namespace Controls

namespace PVNCommon
{
class Preferences;
} // namespace PVNCommon

namespace PVN
{

class HelpManager;

class ConfigureChannelControl;

class ConfigureChannelsForm : public Zelk::Object, public virtual Zelk::Features::NonCopyable
{
public:
    using ChannelsSettings = PVNLib::RenderingSettings::ChannelsSettings;
    using ExportChannelsMask = PVNLib::ExportChannelsMask;

    static constexpr std::int32_t HELP_TOPIC = 26;
    static constexpr double WIDTH = 503;
    static constexpr double HEIGHT = 274;
    static constexpr double MIN_HEIGHT = 240;

    // The window's rectangle is kept in the preferences; its Help button opens the help page.
    ConfigureChannelsForm(Controls::Control* parent, PVNCommon::Preferences& preferences, HelpManager& help);
    ~ConfigureChannelsForm() override;
    // Releases the form, then the object; the form's failure is rethrown after both.
    void release() override;
    void dispose() override {}

    // Runs the dialog. True when it was closed with OK: the mask of ticked channels, the active channel (kept
    // when still ticked, else the first ticked one) and the settings of the chosen set. False leaves all three.
    bool execute(ExportChannelsMask& mask, ExportChannelsMask& active, ChannelsSettings& settings);

    Controls::Form& get_form() { return *m_form; }
    Controls::ComboBox& get_sets_combo() { return *m_sets_combo; }
    Controls::PushButton& get_ok_button() { return *m_ok; }
    Controls::PushButton& get_cancel_button() { return *m_cancel; }
    Controls::ScrollBox& get_scroll_box() { return *m_scroll_box; }
    Controls::Panel& get_rows_panel() { return *m_rows_panel; }
    // The rows of the current set while the dialog runs.
    const std::vector<ConfigureChannelControl*>& get_rows() const { return m_rows; }
    const ChannelsSettings& get_current_settings() const { return m_settings; }

private:
    PVNCommon::Preferences& m_preferences;
    HelpManager& m_help_manager;
    struct ChannelSetState
    {
        PVNLib::ExportRenderingInfo::ChannelList channels;
        ExportChannelsMask mask = 0;
        ChannelsSettings settings;
    };

    ChannelSetState& current_state();
    void rebuild_rows();
    void release_rows();
    ExportChannelsMask ticked_mask() const;
    void update_ok_button();
    // No narrower than the first client width and no lower than the minimum client height.
    void apply_size_limits();
    void remember_rectangle();
    void store_rectangle();

    void on_set_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_channel_checked(const Controls::ControlNotificationEventArgs& arguments);
    void on_variant_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_ok(const Controls::ControlNotificationEventArgs& arguments);
    void on_cancel(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);
    void on_key(const Controls::KeyboardEventArgs& arguments);
    void on_bounds_changed(const Controls::ControlNotificationEventArgs& arguments);
    void on_show(const Controls::ShowEventArgs& arguments);
    void on_after_show(const Controls::ShowEventArgs& arguments);

    std::unique_ptr<Controls::Form> m_form;
    Controls::ComboBox* m_sets_combo = nullptr;
    Controls::Panel* m_frame = nullptr;
    Controls::ScrollBox* m_scroll_box = nullptr;
    Controls::Panel* m_rows_panel = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    Controls::PushButton* m_ok = nullptr;
    Controls::PushButton* m_cancel = nullptr;

    ChannelsSettings m_initial_settings;
    ExportChannelsMask m_initial_mask = 0;
    ExportChannelsMask m_initial_active = 0;
    ChannelsSettings m_settings;
    std::vector<std::int32_t> m_allowed_sets;
    // Kept until the form goes: the rows point into them.
    std::map<std::int32_t, std::unique_ptr<ChannelSetState>> m_set_states;
    std::vector<ConfigureChannelControl*> m_rows;
    // Left and top of the window, right and bottom those plus the client area's size.
    double m_rectangle[4] = {0, 0, WIDTH, HEIGHT};
};

} // namespace PVN
