// One row of the channel configuration dialog: a check box that says whether the export channel is rendered,
// the channel's name (its tooltip lists the names of the red, green, blue and alpha components) and, when the
// channel has two or more variants, a drop-down list of them. The row edits the channel record and the settings
// of the dialog's set state that it points into.
#pragma once

#include "Controls/CustomControl.h"

#include "PVNLib/Graph/ExportChannels.h"

#include "Zelk_Core/Events.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Controls
{
class CheckBox;
class ComboBox;
class ControlNotificationEventArgs;
class Label;
class MouseEventArgs;
} // namespace Controls

namespace PVN
{

class ConfigureChannelControl : public Controls::CustomDrawControl
{
public:
    using Channel = std::pair<PVNLib::ExportChannelsMask, PVNLib::ExportRenderingInfo::ExportChannelInfo>;
    using ChannelsSettings = PVNLib::RenderingSettings::ChannelsSettings;

    static constexpr double ROW_HEIGHT = 36;

    // The channel and the settings are kept by pointer: they live in the dialog's set state as long as the row.
    ConfigureChannelControl(Controls::Control* parent, std::uint32_t tab_index, Channel* channel,
                            PVNLib::ExportChannelsMask selected_mask, ChannelsSettings* settings,
                            const std::vector<std::int32_t>& variants);
    ~ConfigureChannelControl() override;

    void release() override;
    void dispose() override;
    void on_mouse_down(Controls::MouseEvent& event) override;
    void on_double_click(Controls::MouseEvent& event) override;
    // The layout hook: the children are laid out again.
    void on_layout_notification(Controls::MessageEvent& event) override;
    bool on_render(Zelk::GraphicsContext& context, const Controls::Region& update_region) override;
    void on_after_render(Zelk::GraphicsContext&, const Controls::Region&) override {}

    bool is_checked() const;
    // Sets the row's bounds and lays its children out.
    void set_row_bounds(const Controls::ControlRect& rect);

    const Channel& get_channel() const { return *m_channel; }
    Controls::CheckBox& get_check_box() const { return *m_check; }
    Controls::ComboBox& get_variants_combo() const { return *m_combo; }
    Controls::Label& get_label() const { return *m_label; }
    // The tooltip of the name.
    const std::wstring& get_tooltip() const { return m_tooltip; }

    // Raised after the check box changed, and after a variant was chosen, unless suppressed; the sender is the
    // row.
    Controls::ControlEvent check_changed_event;
    Controls::ControlEvent variant_changed_event;

private:
    void layout_children();
    void toggle();
    void notify();
    void on_check_click(const Controls::ControlNotificationEventArgs& arguments);
    void on_label_mouse_down(const Controls::MouseEventArgs& arguments);
    void on_variant_changed(const Controls::ControlNotificationEventArgs& arguments);
    void delete_row_handlers();

    Controls::CheckBox* m_check = nullptr;
    Controls::ComboBox* m_combo = nullptr;
    Controls::Label* m_label = nullptr;
    std::vector<std::int32_t> m_variants;
    Channel* m_channel;
    ChannelsSettings* m_settings;
    std::wstring m_tooltip;
    std::int32_t m_background_color_id = 1;
};

} // namespace PVN
