// The randomizer strip of the filter controls panel: a "Randomizer" title, "Back", "Next Variant" and a menu
// button. Each variant is a state of the filter (size, variation, lighting, control values) drawn around the
// state the user left at the level of the preferences, respecting the filter's locks; the history keeps up to
// 100 of them. Every step raises on_apply_randomize_preset; the owner applies the state. UI thread only.
#pragma once

#include "Application/Panels/RandomizeHistory.h"

#include "Controls/Widgets/Panel.h"
#include "Zelk_Core/Environment.h"
#include "Zelk_Graphics/UserInt.h"

#include <cstdint>
#include <string>

namespace Controls
{
class Label;
class LockedControl;
class PopupMenu;
class PushButton;
} // namespace Controls

namespace PVNCommon
{
class Preferences;
}

namespace PVNLib
{
class FilterInfo;
class RenderingManager;
} // namespace PVNLib

namespace PVN
{

class PreferencesChangedEvent;
class ServicesHost;

class RandomizePanel : public Controls::Panel, public virtual Zelk::Features::NonCopyable
{
public:
    // Menu item identifiers.
    enum : std::uint32_t
    {
        MENU_LOCK = 101,
        MENU_RANDOMIZE = 102,
        MENU_HIGH = 103,
        MENU_MEDIUM = 104,
        MENU_LOW = 105,
        MENU_UNLOCK_ALL = 106,
        MENU_RESET_LOCKS = 107,
        MENU_HELP = 108,
    };

    // `rendering_manager` is the owner's slot, read at each use: the owner may replace or drop its manager, and
    // an empty slot means there is nothing to randomize. The slot outlives the panel. The level and the amounts
    // of each variant come from the preferences, which outlive the panel. The owner form and its context are
    // accepted as the owners pass them and not used.
    RandomizePanel(Controls::Control* parent, Controls::Control* owner_form,
                   PVNLib::RenderingManager* const& rendering_manager, PVNLib::FilterInfo* filter_info,
                   ServicesHost& services, PVNCommon::Preferences& preferences, const void* owner_context = nullptr);

    void release() override;
    void dispose() override;

    // The history entry that became current (ApplyRandomizePresetEventArgs).
    Controls::ControlEvent on_apply_randomize_preset;
    // "Unlock All" and "Reset Locks to Default" (ControlNotificationEventArgs, the panel as sender).
    Controls::ControlEvent on_unlock_all;
    Controls::ControlEvent on_reset_locks;
    // The focus events of the three buttons (FocusEventArgs).
    Controls::ControlEvent on_focus;

    // Places the panel and lays out its row: the title of the given width, "Back" and "Next Variant" sharing
    // the free width, the menu button at the right.
    void arrange(const Controls::ControlRect& bounds, Zelk::Graphics::UserInt title_width);
    // The current settings are the user's own: with reset_history the history restarts with them, else they
    // replace the current entry and the entries after it go. Nothing without a rendering manager.
    void validate_randomize_preset(bool reset_history);
    void update_buttons();
    // The history's entry equal to the state becomes current (an undone preset brings back the entry it left);
    // without one the current entry takes the state.
    void set_current_entry(const PVNLib::PresetState& state);
    // Makes and applies a variant in which only one item changes: 0 the size, 1 the variation, 2 the control
    // component of the name, 3 to 8 the lighting items.
    void randomize_item(std::uint32_t kind, const std::wstring& name);
    const PVNLib::PresetState& get_base_preset() const { return m_base_preset; }
    // Restarts the history with the state when it differs from the base.
    void set_base_preset(const PVNLib::PresetState& preset);
    void clear_history(bool update);
    void clear_filter_info() { m_filter_info = nullptr; }
    void set_filter_info(PVNLib::FilterInfo* filter_info) { m_filter_info = filter_info; }

    // Opens the randomizer menu at a screen point; with a lock control also its lock and randomize items.
    void show_menu(const Zelk::NativePoint& point, Controls::LockedControl* locked_control, const std::wstring& name,
                   std::uint32_t kind);
    // The menu as show_menu builds it, and what choosing an item of it does.
    void build_menu(Controls::PopupMenu& menu, const Controls::LockedControl* locked_control) const;
    void run_menu_item(std::uint32_t identifier, Controls::LockedControl* locked_control, const std::wstring& name,
                       std::uint32_t kind);

    const RandomizeHistory& get_history() const { return m_history; }
    std::uint32_t get_randomization_level() const { return m_randomization_level; }
    Controls::PushButton& get_back_button() { return *m_back_button; }
    Controls::PushButton& get_next_button() { return *m_next_button; }
    Controls::PushButton& get_menu_button() { return *m_menu_button; }
    Controls::Label& get_title_label() { return *m_title_label; }

private:
    void on_back(const Controls::ControlNotificationEventArgs& args);
    void on_next(const Controls::ControlNotificationEventArgs& args);
    void on_menu(const Controls::ControlNotificationEventArgs& args);
    void on_button_focus(const Controls::FocusEventArgs& args);
    bool on_preferences_changed(Zelk::OS::Environment& environment, const PreferencesChangedEvent& event);
    PVNLib::RenderingManager* manager() const { return m_rendering_manager; }
    bool is_randomizable(const PVNLib::RenderingManager& manager) const;
    bool has_any_lock() const;
    bool can_reset_locks() const;
    void set_level(std::uint32_t level);
    void raise_apply();
    void drop_handlers();

    Controls::Label* m_title_label = nullptr;
    Controls::PushButton* m_back_button = nullptr;
    Controls::PushButton* m_next_button = nullptr;
    Controls::PushButton* m_menu_button = nullptr;
    PVNLib::RenderingManager* const& m_rendering_manager;
    PVNLib::FilterInfo* m_filter_info = nullptr;
    ServicesHost& m_services;
    PVNCommon::Preferences& m_preferences;
    std::uint32_t m_randomization_level = 1;
    RandomizeHistory m_history;
    std::uint32_t m_random_state = 0;
    PVNLib::PresetState m_base_preset;
    // The environment the preferences handler is registered with; null once it is removed.
    Zelk::OS::Environment* m_preferences_environment = nullptr;
};

} // namespace PVN
