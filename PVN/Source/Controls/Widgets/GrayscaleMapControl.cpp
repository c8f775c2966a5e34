#include "Controls/Widgets/GrayscaleMapControl.h"

#include "Controls/Widgets/ControlInputPreview.h"
#include "Controls/Widgets/NumericEdit.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SpinNumericEdit.h"
#include "Controls/Widgets/ValueControl.h"
#include "Zelk_Core/Exception.h"

#include <algorithm>
#include <cmath>

namespace Controls
{

namespace
{

// The widths of the parts inside the inputs, as in the value rows beside the field: the track bar's number
// edit, and the numeric edit's spin wheel with the gap before it.
constexpr double TRACK_EDIT_WIDTH = 50;
constexpr double SPIN_WHEEL_WIDTH = 48;
constexpr double SPIN_GAP = 6;

double clamp_unit(double value)
{
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

} // namespace

GrayscaleMapControl::GrayscaleMapControl(Control* parent) : MappableControl(parent)
{
    construct_or_release([&] {
        m_numeric_edit = new SpinNumericEdit(this, NUMERIC_REAL);
        m_numeric_edit->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &GrayscaleMapControl::on_edit_change));
        m_numeric_edit->focus_event.set_handler(make_focus_relay());
        m_numeric_edit->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);

        m_track_bar = new ValueControl(this, VALUE_REAL);
        m_track_bar->set_real_range(0, 1);
        m_track_bar->change_event.set_handler(
            Zelk::Events::make_invoke_adapter(this, &GrayscaleMapControl::on_track_change));
        m_track_bar->focus_event.set_handler(make_focus_relay());
        m_track_bar->set_anchors(ANCHOR_LEFT | ANCHOR_TOP | ANCHOR_RIGHT);
        place_parts();

        m_preview->set_visible(false);
        set_image_settings(MapControlImageSettings{});
        set_gray_value(0);
        update_controls();
    });
}

GrayscaleMapControl::~GrayscaleMapControl()
{
    prepare_destruction();
}

void GrayscaleMapControl::release()
{
    m_active_input = nullptr;
    value_change.delete_handler();
    m_numeric_edit = nullptr;
    m_track_bar = nullptr;
    MappableControl::release();
}

void GrayscaleMapControl::dispose()
{
    m_active_input = nullptr;
    value_change.delete_handler();
    m_numeric_edit = nullptr;
    m_track_bar = nullptr;
    MappableControl::dispose();
}

void GrayscaleMapControl::set_bounds(const ControlRect& rect)
{
    ControlRect wider = rect;
    wider.right += 2;
    MappableControl::set_bounds(wider);
    // The parts are placed at once rather than left to their anchors: a control not shown yet has its parts
    // anchored only when it shows, and its owner sets the numeric edit's layout right after the bounds (the spin's
    // wheel would be laid out in the old, narrower width and refused).
    place_parts();
}

void GrayscaleMapControl::place_parts()
{
    if (m_button == nullptr || m_numeric_edit == nullptr || m_track_bar == nullptr)
        return;
    const ControlRect bounds = get_bounds();
    const double w = bounds.width();
    const double h = bounds.height();
    m_button->set_bounds({w - h - 1, -1, w - 2, h - 2});
    const double x = m_button->get_bounds().left - 5;
    m_numeric_edit->set_bounds({6, 0, x, h});
    const double spin_width = m_numeric_edit->get_bounds().width();
    m_numeric_edit->set_layout_metrics(std::max(1.0, spin_width - SPIN_WHEEL_WIDTH - SPIN_GAP), SPIN_GAP);
    m_numeric_edit->update_layout();
    m_track_bar->set_bounds({0, 0, x, h});
    const double track_width = m_track_bar->get_bounds().width();
    m_track_bar->set_layout_metrics(std::max(1.0, track_width - TRACK_EDIT_WIDTH), 0);
    m_track_bar->update_layout();
    arrange_controls();
}

void GrayscaleMapControl::on_enabled_changed(bool enabled)
{
    MappableControl::on_enabled_changed(enabled);
    if (m_numeric_edit != nullptr)
        m_numeric_edit->set_enabled(enabled);
    if (m_track_bar != nullptr)
        m_track_bar->set_enabled(enabled);
}

void GrayscaleMapControl::set_focus_order(std::uint32_t number)
{
    if (m_preview == nullptr || m_numeric_edit == nullptr || m_track_bar == nullptr)
        return;
    m_preview->set_focus_order(0);
    m_numeric_edit->set_focus_order(0);
    m_track_bar->set_focus_order(0);
    if (m_active_input != nullptr)
        m_active_input->set_focus_order(number);
}

std::uint32_t GrayscaleMapControl::get_focus_order() const
{
    return m_active_input != nullptr ? m_active_input->get_focus_order() : 0;
}

void GrayscaleMapControl::update_controls()
{
    if (m_button == nullptr || m_source_label == nullptr || m_preview == nullptr || m_numeric_edit == nullptr ||
        m_track_bar == nullptr)
        return;
    m_button->set_visible(is_external_images_mode());
    arrange_controls();
    m_source_label->set_visible(has_image());
    const std::uint32_t number = m_active_input != nullptr ? m_active_input->get_focus_order() : 0;
    if (has_image())
        m_active_input = m_preview;
    else if (is_hdr())
        m_active_input = m_numeric_edit;
    else
        m_active_input = m_track_bar;
    m_numeric_edit->set_visible(false);
    m_track_bar->set_visible(false);
    m_preview->set_visible(false);
    m_active_input->set_visible(true);
    m_numeric_edit->set_focus_order(0);
    m_track_bar->set_focus_order(0);
    m_preview->set_focus_order(0);
    m_active_input->set_focus_order(number);
}

void GrayscaleMapControl::arrange_controls()
{
    if (m_source_label == nullptr || m_preview == nullptr || m_button == nullptr)
        return;
    const ControlRect preview = m_preview->get_bounds();
    const ControlRect button = m_button->get_bounds();
    m_source_label->set_bounds({preview.right, preview.top - 1, button.left - 5, preview.bottom + 1});
}

void GrayscaleMapControl::set_value(const GrayscaleMapControlValue& value)
{
    set_image_settings(value.settings);
    set_gray_value(value.gray);
}

void GrayscaleMapControl::set_value(const GrayscaleMapControlValue& value, bool quiet)
{
    const SuppressedEvent gray(value_change, quiet);
    const SuppressedEvent image(image_change, quiet);
    const SuppressedEvent placement(placement_change, quiet);
    set_value(value);
}

double GrayscaleMapControl::get_gray_value() const
{
    return is_hdr() ? get_numeric_edit().get_real_value() : get_value_control().get_real_value();
}

void GrayscaleMapControl::set_gray_value(double value)
{
    SpinNumericEdit& edit = get_numeric_edit();
    ValueControl& track = get_value_control();
    if (is_hdr())
    {
        const SuppressedEvent muted(track.change_event);
        edit.set_real_value(value);
        track.set_real_value(clamp_unit(value));
        return;
    }
    const double level = clamp_unit(value);
    {
        const SuppressedEvent muted(edit.change_event);
        edit.set_real_value(level);
    }
    track.set_real_value(level);
}

void GrayscaleMapControl::finish_editing()
{
    if (m_numeric_edit != nullptr)
        m_numeric_edit->commit_input();
    if (m_track_bar != nullptr)
        m_track_bar->commit_input();
}

bool GrayscaleMapControl::is_changing() const
{
    return is_hdr() ? get_numeric_edit().is_changing() : get_value_control().is_changing();
}

SpinNumericEdit& GrayscaleMapControl::get_numeric_edit() const
{
    if (m_numeric_edit == nullptr)
        throw Zelk::StateError(L"Numeric edit is not initialized yet");
    return *m_numeric_edit;
}

ValueControl& GrayscaleMapControl::get_value_control() const
{
    if (m_track_bar == nullptr)
        throw Zelk::StateError(L"Value control is not initialized yet");
    return *m_track_bar;
}

void GrayscaleMapControl::on_edit_change(const ControlNotificationEventArgs&)
{
    const double value = m_numeric_edit->get_real_value();
    {
        const SuppressedEvent muted(m_track_bar->change_event);
        m_track_bar->set_real_value(clamp_unit(value));
    }
    ControlNotificationEventArgs arguments(this);
    value_change.raise(arguments);
}

void GrayscaleMapControl::on_track_change(const ControlNotificationEventArgs&)
{
    const double value = m_track_bar->get_real_value();
    {
        const SuppressedEvent muted(m_numeric_edit->change_event);
        m_numeric_edit->set_real_value(value);
    }
    ControlNotificationEventArgs arguments(this);
    value_change.raise(arguments);
}

} // namespace Controls
