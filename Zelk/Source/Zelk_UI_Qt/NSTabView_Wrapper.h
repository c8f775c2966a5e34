// Wrapper of the tab view: a row of tabs over a framed pane. Choosing a tab, by a click or by
// select_tab, raises EC_EVENT_CONTROL_HIT through the wrapper's control target; adding and
// removing tabs raises nothing. The owner places the controls of the pages over the pane itself.
#pragma once

#include "Zelk_UI_Qt/NSView_Wrapper.h"

class QTabWidget;

namespace Zelk
{

class NSTabView_Wrapper : public NSView_Wrapper
{
public:
    static NSTabView_Wrapper* create(const NativeRect& frame);

    // NativeNotFound when there is no tab.
    std::int64_t get_selected_tab() const override;
    // Removes tabs from the end, or appends tabs with empty labels.
    void set_tabs_count(std::int32_t count) override;
    void add_tab(const std::u16string& label) override;
    void select_tab(std::int32_t index) override;
    void set_tab_label(std::int32_t index, const std::u16string& label) override;
    std::int32_t get_tab_count() const;
    std::u16string get_tab_label(std::int32_t index) const;
    QTabWidget* get_inner_tab_view() const;

protected:
    explicit NSTabView_Wrapper(const NativeRect& frame);
    ~NSTabView_Wrapper() override = default;
};

// Wrapper of the progress bar, determinate, over which the owner may draw: every paint of the bar
// is followed by EC_EVENT_CONTROL_DRAW.
class NSProgressIndicator_Wrapper : public NSView_Wrapper
{
public:
    static NSProgressIndicator_Wrapper* create(const NativeRect& frame);

    double get_min_value() const override { return m_min; }
    void set_min_value(double value) override;
    double get_max_value() const override { return m_max; }
    void set_max_value(double value) override;
    double get_value() const override { return m_value; }
    // Also redraws the bar at once (on the UI thread).
    void set_value(double value) override;

protected:
    explicit NSProgressIndicator_Wrapper(const NativeRect& frame);
    ~NSProgressIndicator_Wrapper() override;

private:
    void update_bar();

    double m_min = 0.0;
    double m_max = 100.0;
    double m_value = 0.0;
};

} // namespace Zelk
