#include "Application/Dialogs/ConfigureChannelsForm.h"

#include "Application/Dialogs/ConfigureChannelControl.h"
#include "Application/Dialogs/DialogLayout.h"
#include "Application/Dialogs/ModalForm.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Lists/ScrollBox.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include <algorithm>

namespace PVN
{

namespace
{

using Info = PVNLib::ExportRenderingInfo;

constexpr double MARGIN = 11;
constexpr double COMBO_HEIGHT = 21;
constexpr double BOTTOM_BAND = 46;
constexpr double BUTTON_WIDTH = 75;
constexpr double BUTTON_HEIGHT = 24;
constexpr double CANCEL_FROM_RIGHT = 10;
constexpr double BUTTON_GAP = 7;
constexpr std::uint32_t LEFT_TOP_RIGHT = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT;
constexpr std::uint32_t ALL_SIDES =
    Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t LEFT_BOTTOM = Controls::ANCHOR_LEFT | Controls::ANCHOR_BOTTOM;
constexpr std::uint32_t RIGHT_BOTTOM = Controls::ANCHOR_RIGHT | Controls::ANCHOR_BOTTOM;

} // namespace

ConfigureChannelsForm::ConfigureChannelsForm(Controls::Control* parent, PVNCommon::Preferences& preferences,
                                             HelpManager& help)
    : m_preferences(preferences), m_help_manager(help)
{
    m_form = DialogLayout::create_form(parent, WIDTH, HEIGHT, Controls::FORM_RESIZABLE | Controls::FORM_CLOSABLE);
    try
    {
        m_form->set_text(L"Configure Channels");
        Controls::Panel* client = DialogLayout::create_client_panel(*m_form, WIDTH, HEIGHT);

        m_sets_combo = new Controls::ComboBox(client, 1, 0);
        m_sets_combo->set_bounds({MARGIN, MARGIN, WIDTH - MARGIN, MARGIN + COMBO_HEIGHT});
        m_sets_combo->set_anchors(LEFT_TOP_RIGHT);
        m_sets_combo->set_focus_order(3);
        m_sets_combo->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_set_changed));
        m_sets_combo->set_visible(true);

        const double frame_top = MARGIN + COMBO_HEIGHT + MARGIN;
        m_frame = new Controls::Panel(client, Controls::PANEL_SOFT_FRAME);
        m_frame->set_bounds({MARGIN, frame_top, WIDTH - MARGIN, HEIGHT - BOTTOM_BAND});
        m_frame->set_anchors(ALL_SIDES);
        m_frame->set_visible(true);
        const Controls::ControlRect inside = m_frame->get_client_rect();
        m_scroll_box = new Controls::ScrollBox(m_frame, true, false);
        m_scroll_box->set_bounds({0, 0, inside.width(), inside.height()});
        m_scroll_box->set_anchors(ALL_SIDES);
        m_scroll_box->set_scroll_step({1, ConfigureChannelControl::ROW_HEIGHT});
        m_scroll_box->set_visible(true);
        m_rows_panel = new Controls::Panel(m_scroll_box, Controls::PANEL_PLAIN);
        m_rows_panel->set_bounds({0, 0, inside.width(), inside.height()});
        m_scroll_box->set_panel(m_rows_panel);
        m_rows_panel->set_visible(true);

        const double button_top = HEIGHT - MARGIN - BUTTON_HEIGHT;
        const double cancel_left = WIDTH - CANCEL_FROM_RIGHT - BUTTON_WIDTH;
        const double ok_left = cancel_left - BUTTON_GAP - BUTTON_WIDTH;
        m_ok = DialogLayout::create_button(
            client, L"OK", {ok_left, button_top, ok_left + BUTTON_WIDTH, button_top + BUTTON_HEIGHT}, 1);
        m_ok->set_anchors(RIGHT_BOTTOM);
        m_ok->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_ok));
        m_form->set_default_button(m_ok);
        m_cancel = DialogLayout::create_button(
            client, L"Cancel", {cancel_left, button_top, cancel_left + BUTTON_WIDTH, button_top + BUTTON_HEIGHT}, 2);
        m_cancel->set_anchors(RIGHT_BOTTOM);
        m_cancel->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_cancel));

        m_help = new Controls::LinkLabel(client, 0);
        m_help->set_auto_size(true);
        m_help->set_text(L"Help: Configure Channels");
        const double help_top = button_top + 5;
        m_help->set_bounds({MARGIN, help_top, MARGIN + m_help->get_bounds().width(), help_top + 14});
        m_help->set_anchors(LEFT_BOTTOM);
        m_help->click_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_help));
        m_help->set_visible(true);

        m_form->m_key_down_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_key));

        m_form->set_client_rect({0, 0, WIDTH, HEIGHT});
        apply_size_limits();
        const PVNCommon::Preferences& preferences = m_preferences;
        if (preferences.has_configure_channels_window_rectangle())
        {
            // The frame's corner with the client size, moved onto a display that is there now.
            const PVNCommon::Preferences::Rectangle& stored = preferences.get_configure_channels_window_rectangle();
            m_form->set_placement({stored.left, stored.top, stored.right, stored.bottom});
        }
        else
            m_form->center(false);
        // Bound last: the placement above is not a move by the user.
        m_form->m_bounds_changed_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_bounds_changed));
        m_form->m_show_event.set_handler(Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_show));
        m_form->m_after_show_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_after_show));
    }
    catch (...)
    {
        m_form->release();
        throw;
    }
}

ConfigureChannelsForm::~ConfigureChannelsForm()
{
    prepare_destruction();
}

void ConfigureChannelsForm::release()
{
    DialogLayout::release_form(m_form.get(), [this] { Zelk::Object::release(); });
}

bool ConfigureChannelsForm::execute(ExportChannelsMask& mask, ExportChannelsMask& active, ChannelsSettings& settings)
{
    m_initial_settings = settings;
    m_initial_mask = mask;
    m_initial_active = active;
    m_settings = settings;
    m_sets_combo->clear();
    m_allowed_sets = Info::get_allowed_channels_sets(settings.type);
    for (std::size_t index = 0; index < m_allowed_sets.size(); ++index)
    {
        const std::int32_t set = m_allowed_sets[index];
        m_sets_combo->add_item(Info::get_channels_set_name(set));
        const bool known = m_set_states.count(set) != 0;
        if (set == settings.set)
        {
            if (!known)
            {
                auto state = std::make_unique<ChannelSetState>();
                state->settings = settings;
                Info::list_export_channels(settings, state->channels);
                state->mask = mask;
                m_set_states[set] = std::move(state);
            }
            // Selecting raises the change event, which builds the rows of the set.
            m_sets_combo->set_selected_index(static_cast<std::int32_t>(index));
        }
        else if (!known)
        {
            ChannelsSettings other = settings;
            other.set = set;
            other.variant = Info::get_default_channels_variant(settings, set);
            other.validate();
            auto state = std::make_unique<ChannelSetState>();
            state->settings = other;
            state->mask = Info::list_export_channels(other, state->channels);
            m_set_states[set] = std::move(state);
        }
    }
    m_sets_combo->set_enabled(m_allowed_sets.size() >= 2);
    m_ok->set_enabled(false);

    std::int32_t result = 0;
    try
    {
        result = m_form->show_modal(Controls::SHOW_NORMAL);
    }
    catch (...)
    {
        release_rows();
        throw;
    }
    if (result == ModalForm::RESULT_OK)
    {
        const ChannelSetState& state = current_state();
        settings = state.settings;
        mask = state.mask;
        if ((active & mask) != active)
        {
            auto ticked = std::find_if(m_rows.begin(), m_rows.end(),
                                       [](const ConfigureChannelControl* row) { return row->is_checked(); });
            if (ticked != m_rows.end())
                active = (*ticked)->get_channel().first;
            else if (!state.channels.empty())
                active = state.channels.front().first;
        }
    }
    release_rows();
    return result == ModalForm::RESULT_OK;
}

ConfigureChannelsForm::ChannelSetState& ConfigureChannelsForm::current_state()
{
    return *m_set_states.at(m_settings.set);
}

void ConfigureChannelsForm::release_rows()
{
    std::vector<ConfigureChannelControl*> rows;
    rows.swap(m_rows);
    Zelk::DeferredException deferred;
    for (ConfigureChannelControl* row : rows)
    {
        deferred.run([&] { row->release(); });
        delete row;
    }
    deferred.raise_if_any();
}

void ConfigureChannelsForm::rebuild_rows()
{
    release_rows();
    ChannelSetState& state = current_state();
    const Controls::ControlRect visible = m_scroll_box->get_client_rect();
    const double width = visible.width();
    const double height =
        std::max(visible.height(), ConfigureChannelControl::ROW_HEIGHT * static_cast<double>(state.channels.size()));
    m_rows_panel->set_bounds({0, 0, width, height});
    m_scroll_box->begin_update();
    try
    {
        std::uint32_t index = 0;
        for (ConfigureChannelControl::Channel& channel : state.channels)
        {
            const std::int32_t number = Info::ExportChannelInfo::get_channel_index(channel.first);
            const std::vector<std::int32_t> variants = Info::get_channel_variants(m_settings, m_settings.set, number);
            auto* row = new ConfigureChannelControl(m_rows_panel, 4 + 2 * index, &channel, state.mask, &state.settings,
                                                    variants);
            m_rows.push_back(row);
            const double top = ConfigureChannelControl::ROW_HEIGHT * index;
            row->set_row_bounds({0, top, width, top + ConfigureChannelControl::ROW_HEIGHT});
            // The rows follow the panel's width, and their variant lists its right edge.
            row->set_anchors(LEFT_TOP_RIGHT);
            row->check_changed_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_channel_checked));
            row->variant_changed_event.set_handler(
                Zelk::Events::make_invoke_adapter(this, &ConfigureChannelsForm::on_variant_changed));
            ++index;
        }
    }
    catch (...)
    {
        m_scroll_box->end_update();
        throw;
    }
    m_scroll_box->end_update();
}

ConfigureChannelsForm::ExportChannelsMask ConfigureChannelsForm::ticked_mask() const
{
    ExportChannelsMask mask = 0;
    for (const ConfigureChannelControl* row : m_rows)
        if (row->is_checked())
            mask |= row->get_channel().first;
    return mask;
}

void ConfigureChannelsForm::update_ok_button()
{
    const ExportChannelsMask mask = ticked_mask();
    const bool settings_changed = m_initial_settings.type != m_settings.type ||
                                  m_initial_settings.set != m_settings.set ||
                                  m_initial_settings.variant != m_settings.variant;
    m_ok->set_enabled(mask != 0 && (mask != m_initial_mask || settings_changed));
}

void ConfigureChannelsForm::on_set_changed(const Controls::ControlNotificationEventArgs&)
{
    m_settings.set = m_allowed_sets.at(static_cast<std::size_t>(m_sets_combo->get_selected_index()));
    m_settings.variant = current_state().settings.variant;
    rebuild_rows();
    update_ok_button();
}

void ConfigureChannelsForm::on_channel_checked(const Controls::ControlNotificationEventArgs&)
{
    current_state().mask = ticked_mask();
    update_ok_button();
}

void ConfigureChannelsForm::on_variant_changed(const Controls::ControlNotificationEventArgs&)
{
    m_settings = current_state().settings;
    update_ok_button();
}

void ConfigureChannelsForm::on_ok(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_OK);
}

void ConfigureChannelsForm::on_cancel(const Controls::ControlNotificationEventArgs&)
{
    m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ConfigureChannelsForm::on_help(const Controls::ControlNotificationEventArgs&)
{
    m_help_manager.show_help(m_form.get(), HELP_TOPIC, L"", L"");
}

void ConfigureChannelsForm::on_key(const Controls::KeyboardEventArgs& arguments)
{
    if (DialogLayout::is_plain_escape(arguments))
        m_form->set_modal_result(ModalForm::RESULT_CANCEL);
}

void ConfigureChannelsForm::remember_rectangle()
{
    if (m_form->is_minimized())
        return;
    const Controls::ControlRect frame = m_form->get_bounds();
    const Controls::ControlRect client = m_form->get_client_rect();
    m_rectangle[0] = frame.left;
    m_rectangle[1] = frame.top;
    m_rectangle[2] = frame.left + client.width();
    m_rectangle[3] = frame.top + client.height();
}

void ConfigureChannelsForm::on_bounds_changed(const Controls::ControlNotificationEventArgs&)
{
    remember_rectangle();
    apply_size_limits();
}

void ConfigureChannelsForm::store_rectangle()
{
    PVNCommon::Preferences& preferences = m_preferences;
    preferences.begin_update();
    try
    {
        preferences.set_configure_channels_window_rectangle(
            {m_rectangle[0], m_rectangle[1], m_rectangle[2], m_rectangle[3]});
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

void ConfigureChannelsForm::apply_size_limits()
{
    // The limits hold for the frame; the window's borders are known once it is on screen.
    const Controls::ControlRect frame = m_form->get_bounds();
    const Controls::ControlRect client = m_form->get_client_rect();
    const double min_width = WIDTH + frame.width() - client.width();
    const double min_height = MIN_HEIGHT + frame.height() - client.height();
    double old_width = 0;
    double old_height = 0;
    double max_width = 0;
    double max_height = 0;
    m_form->get_size_limits(old_width, old_height, max_width, max_height);
    if (old_width != min_width || old_height != min_height)
        m_form->set_size_limits(min_width, min_height, 0, 0);
}

void ConfigureChannelsForm::on_after_show(const Controls::ShowEventArgs&)
{
    apply_size_limits();
}

void ConfigureChannelsForm::on_show(const Controls::ShowEventArgs& arguments)
{
    if (!arguments.shown)
        store_rectangle();
}

} // namespace PVN
