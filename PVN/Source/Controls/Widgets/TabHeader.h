// A row of tabs over the platform's tab view that switches between panels: each tab has a caption
// and one panel, selecting a tab shows its panel and hides the panel of the tab selected before.
// The owner creates and places the panels; the tab header shows and hides them.
#pragma once

#include "Controls/CustomControl.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Controls
{

class Panel;

// States of a tab.
enum TabState : std::int32_t
{
    TAB_HIDDEN = 0,
    TAB_VISIBLE = 1,
    TAB_SELECTED = 3,
};

class TabHeader : public CustomDrawControl
{
public:
    struct Tab
    {
        Panel* panel;
        std::wstring caption;
        std::int32_t state;
    };

    explicit TabHeader(Control* parent);
    ~TabHeader() override;

    void release() override;
    void dispose() override;
    void dispatch_event(MessageEvent& event) override;
    void on_focus_changed(FocusEvent& event) override;
    // The native tab view draws the tabs.
    bool on_render(Zelk::GraphicsContext&, const Region&) override { return true; }
    void on_after_render(Zelk::GraphicsContext&, const Region&) override {}

    void add_tab(const std::wstring& caption, Panel* panel, bool visible);
    // Zelk::ArgumentError "Invalid index %i for control %ls." past the end; Zelk::StateError
    // "Panel %ls already added in TabHeader %ls." for a panel that has a tab. The first visible
    // tab of a header without a selection is selected.
    void insert_tab(std::int32_t index, const std::wstring& caption, Panel* panel, bool visible);
    std::int32_t get_tab_count() const { return static_cast<std::int32_t>(m_tabs.size()); }
    // Shows the tab and its panel, hides the panel selected before and raises change_event (also
    // for the selected tab).
    void select_tab(Panel* panel);
    Panel* get_selected_panel() const;
    // Hiding the selected tab selects the nearest visible tab before it, else after it; nothing
    // is raised.
    void set_tab_visible(Panel* panel, bool visible, bool repaint);
    void remove_tab(std::int32_t index);
    // Zelk::ArgumentError "Panel %ls not found in TabHeader %ls." for a panel without a tab.
    Tab& find_tab(Panel* panel);
    const std::vector<Tab>& get_tabs() const { return m_tabs; }

    void set_tab_offset(double offset) { m_tab_offset = offset; }
    void set_tab_spacing(double spacing);
    void set_style_flag(bool flag);

    ControlEvent change_event;

private:
    // Shows the visible tabs in the native view; Zelk::StateError "Unexpected empty tab list
    // (%p)." when none is visible.
    void update_native_tabs();
    Tab* selected_tab();
    void show_panel(Panel* panel, bool shown);

    std::vector<Tab> m_tabs;
    double m_tab_offset = 0;
    double m_tab_spacing = 10;
    bool m_style_flag = false;
};

} // namespace Controls
