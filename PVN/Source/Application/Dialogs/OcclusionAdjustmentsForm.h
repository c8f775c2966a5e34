// The lighting panel's dialog "Occlusion Adjustments": the black point, midtones, white point, the
// elevation source and the custom height of the ambient occlusion. While it runs, every change reaches the
// owner at once through the change event (synchronously, on the UI thread); the owner puts the earlier
// values back when run answers false. The form never writes a filter.
#pragma once

#include "Application/Dialogs/ModalForm.h"

#include "Controls/Control.h"

#include <cstdint>

namespace Controls
{
class ComboBox;
class LinkLabel;
class PushButton;
class ValueControl;
} // namespace Controls

namespace PVN
{

class ServicesHost;

struct OcclusionAdjustments
{
    double black_point = 0.0;
    double midtones = 0.5;
    double white_point = 1.0;
    // 0 the surface height, 1 the custom height.
    std::int32_t elevation_source = 0;
    double custom_height = 0.2;

    bool operator==(const OcclusionAdjustments&) const = default;
};

// The midtones point (0..1) as its control shows it (-1..1), and back.
double midtones_to_control(double midtones);
double midtones_from_control(double value);

class OcclusionAdjustmentsForm : public ModalForm
{
public:
    class OcclusionAdjustmentsChangeArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
    {
    public:
        explicit OcclusionAdjustmentsChangeArgs(const OcclusionAdjustments& values) : adjustments(values) {}
        // The five controls' values at the moment of the event.
        const OcclusionAdjustments& adjustments;
    };

    // Sets the controls from the values; raises nothing. The services (help) stay the caller's and outlive the
    // window.
    OcclusionAdjustmentsForm(Controls::Control* parent, ServicesHost& services,
                             const OcclusionAdjustments& adjustments);

    // Runs the dialog live; true when it ended with OK.
    bool run();
    // The controls' values now.
    OcclusionAdjustments get_adjustments() const;
    // Sets every control to its default and raises one change event with the defaults.
    void reset_to_defaults();

    Controls::ControlEvent m_on_change;

    Controls::ValueControl& get_black_point() { return *m_black; }
    Controls::ValueControl& get_midtones() { return *m_midtones; }
    Controls::ValueControl& get_white_point() { return *m_white; }
    Controls::ComboBox& get_elevation() { return *m_elevation; }
    Controls::ValueControl& get_custom_height() { return *m_height; }
    Controls::PushButton& get_reset_button() { return *m_reset; }

private:
    void set_controls(const OcclusionAdjustments& adjustments);
    void update_states();
    void raise_change();
    void on_value_change(const Controls::ControlNotificationEventArgs& arguments);
    void on_help(const Controls::ControlNotificationEventArgs& arguments);

    ServicesHost& m_services;
    Controls::PushButton* m_reset = nullptr;
    Controls::ValueControl* m_black = nullptr;
    Controls::ValueControl* m_midtones = nullptr;
    Controls::ValueControl* m_white = nullptr;
    Controls::ComboBox* m_elevation = nullptr;
    Controls::ValueControl* m_height = nullptr;
    Controls::LinkLabel* m_help = nullptr;
    bool m_is_live = false;
};

} // namespace PVN
