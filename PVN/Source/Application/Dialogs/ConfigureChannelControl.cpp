#include "Application/Dialogs/ConfigureChannelControl.h"

#include "Controls/DrawingOperations.h"
#include "Controls/MessageEvents.h"
#include "Controls/SystemColors.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/PushButton.h"

#include "Zelk_Core/Strings.h"

namespace PVN
{

namespace
{

constexpr double CHECK_LEFT = 11;
constexpr double CHECK_TOP = 10;
constexpr double CHECK_SIZE = 15;
constexpr double LABEL_LEFT = 37;
constexpr double LABEL_TOP = 10;
constexpr double LABEL_HEIGHT = 18;
constexpr double COMBO_WIDTH = 240;
constexpr double COMBO_HEIGHT = 22;
constexpr double COMBO_TOP = 7;
constexpr double COMBO_FROM_RIGHT = 257;
constexpr std::uint32_t LEFT_TOP = Controls::ANCHOR_LEFT | Controls::ANCHOR_TOP;
constexpr std::uint32_t TOP_RIGHT = Controls::ANCHOR_TOP | Controls::ANCHOR_RIGHT;
constexpr std::uint32_t TEXT_COLOR = 1000;
constexpr std::uint32_t BACKGROUND_COLOR = 1;
constexpr std::uint32_t SEPARATOR_TOWARD = 5;

} // namespace

ConfigureChannelControl::ConfigureChannelControl(Controls::Control* parent, std::uint32_t tab_index, Channel* channel,
                                                 PVNLib::ExportChannelsMask selected_mask, ChannelsSettings* settings,
                                                 const std::vector<std::int32_t>& variants)
    : Controls::CustomDrawControl(parent, 0), m_variants(variants), m_channel(channel), m_settings(settings)
{
    construct_or_release([&] {
        create_view(false, false);
        set_capture_buttons(Controls::CAPTURE_LEFT | Controls::CAPTURE_RIGHT | Controls::CAPTURE_OTHER);
        const bool ticked = (m_channel->first & selected_mask) == m_channel->first;

        m_check = new Controls::CheckBox(this);
        m_check->set_focus_order(tab_index);
        m_check->set_checked(ticked);
        m_check->set_anchors(LEFT_TOP);
        m_check->click_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelControl::on_check_click));
        m_check->set_visible(true);

        m_label = new Controls::Label(this);
        m_label->set_auto_size(true);
        m_label->set_text(m_channel->second.DisplayName);
        m_label->set_anchors(LEFT_TOP);
        m_label->set_text_color(ticked ? Controls::Utils::get_system_color(TEXT_COLOR)
                                       : Controls::Utils::blend_system_colors(TEXT_COLOR, BACKGROUND_COLOR, 50));
        const auto& names = m_channel->second.SubChannelInfo;
        m_tooltip = Zelk::Strings::format(L"R: %ls\nG: %ls\nB: %ls\nA: %ls", names.RName.c_str(), names.GName.c_str(),
                                          names.BName.c_str(), names.AName.c_str());
        m_label->set_tooltip_provider([text = m_tooltip](const Zelk::NativePoint&) { return text; });
        m_label->mouse_down_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelControl::on_label_mouse_down));
        m_label->set_visible(true);

        m_combo = new Controls::ComboBox(this, 1, 0);
        m_combo->set_focus_order(tab_index + 1);
        m_combo->set_anchors(TOP_RIGHT);
        // Each variant whose bits are all set is selected as it is added: the last such one stays selected.
        for (std::size_t index = 0; index < m_variants.size(); ++index)
        {
            const std::int32_t variant = m_variants[index];
            m_combo->add_item(PVNLib::ExportRenderingInfo::get_channels_variants_names(variant));
            if ((m_settings->variant & variant) == variant)
                m_combo->set_selected_index(static_cast<std::int32_t>(index));
        }
        m_combo->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &ConfigureChannelControl::on_variant_changed));
        m_combo->set_enabled(ticked);
        m_combo->set_visible(m_variants.size() >= 2);
        layout_children();
    });
}

ConfigureChannelControl::~ConfigureChannelControl()
{
    prepare_destruction();
}

void ConfigureChannelControl::delete_row_handlers()
{
    check_changed_event.delete_handler();
    variant_changed_event.delete_handler();
}

void ConfigureChannelControl::release()
{
    delete_row_handlers();
    Controls::CustomDrawControl::release();
}

void ConfigureChannelControl::dispose()
{
    delete_row_handlers();
    Controls::CustomDrawControl::dispose();
}

bool ConfigureChannelControl::is_checked() const
{
    return m_check->is_checked();
}

void ConfigureChannelControl::set_row_bounds(const Controls::ControlRect& rect)
{
    set_bounds(rect);
    layout_children();
}

void ConfigureChannelControl::on_layout_notification(Controls::MessageEvent& event)
{
    layout_children();
    Controls::CustomDrawControl::on_layout_notification(event);
}

void ConfigureChannelControl::layout_children()
{
    const double width = get_bounds().width();
    m_check->set_bounds({CHECK_LEFT, CHECK_TOP, CHECK_LEFT + CHECK_SIZE, CHECK_TOP + CHECK_SIZE});
    const double label_width = m_label->get_bounds().width();
    m_label->set_bounds({LABEL_LEFT, LABEL_TOP, LABEL_LEFT + label_width, LABEL_TOP + LABEL_HEIGHT});
    const double combo_left = width - COMBO_FROM_RIGHT;
    m_combo->set_bounds({combo_left, COMBO_TOP, combo_left + COMBO_WIDTH, COMBO_TOP + COMBO_HEIGHT});
}

void ConfigureChannelControl::toggle()
{
    m_check->set_checked(!m_check->is_checked());
    notify();
}

void ConfigureChannelControl::notify()
{
    m_combo->set_enabled(m_check->is_checked());
    Controls::ControlNotificationEventArgs arguments(this);
    check_changed_event.raise(arguments);
}

void ConfigureChannelControl::on_check_click(const Controls::ControlNotificationEventArgs&)
{
    notify();
}

void ConfigureChannelControl::on_label_mouse_down(const Controls::MouseEventArgs&)
{
    toggle();
}

void ConfigureChannelControl::on_mouse_down(Controls::MouseEvent& event)
{
    toggle();
    Controls::CustomDrawControl::on_mouse_down(event);
}

void ConfigureChannelControl::on_double_click(Controls::MouseEvent& event)
{
    toggle();
    Controls::CustomDrawControl::on_double_click(event);
}

void ConfigureChannelControl::on_variant_changed(const Controls::ControlNotificationEventArgs&)
{
    const std::int32_t chosen_index = m_combo->get_selected_index();
    if (chosen_index < 0 || static_cast<std::size_t>(chosen_index) >= m_variants.size())
        return;
    const std::int32_t chosen = m_variants[static_cast<std::size_t>(chosen_index)];
    for (const std::int32_t variant : m_variants)
        if (variant != chosen)
            m_settings->variant &= ~variant;
    m_settings->variant |= chosen;
    PVNLib::ExportRenderingInfo::update_channel_info(*m_settings, *m_channel);
    m_label->set_text(m_channel->second.DisplayName);
    Controls::ControlNotificationEventArgs arguments(this);
    variant_changed_event.raise(arguments);
}

bool ConfigureChannelControl::on_render(Zelk::GraphicsContext& context, const Controls::Region&)
{
    const Controls::ControlRect bounds = get_bounds();
    const double width = bounds.width();
    const double height = bounds.height();
    Controls::Utils::fill_rect(context, {0, 0, width, height},
                               Controls::Utils::get_system_color(static_cast<std::uint32_t>(m_background_color_id)));
    Controls::Utils::fill_rect(
        context, {0, height - 1, width, height},
        Controls::Utils::blend_system_colors(static_cast<std::uint32_t>(m_background_color_id), SEPARATOR_TOWARD, 50));
    return true;
}

} // namespace PVN
