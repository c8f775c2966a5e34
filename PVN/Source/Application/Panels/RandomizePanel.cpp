#include "Application/Panels/RandomizePanel.h"

#include "Application/Panels/ApplyRandomizePresetEventArgs.h"
#include "Application/Services/HelpManager.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/Label.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/PushButton.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Filters/LocksInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <utility>


namespace PVN
{

namespace
{

using Zelk::Events::make_invoke_adapter;
using Handler = Zelk::OS::MethodEventHandler<PreferencesChangedEvent, RandomizePanel>;

constexpr std::uint32_t LEFT_TOP_RIGHT = 1 | 2 | 4;
constexpr std::uint32_t TOP_RIGHT = 2 | 4;
constexpr double ROW_HEIGHT = 21;
constexpr std::int32_t RANDOMIZATION_HELP = 5;

Controls::PushButton* make_button(Controls::Control* parent, const wchar_t* text, std::uint32_t focus_order)
{
    auto* button = new Controls::PushButton(parent, false);
    button->set_text(text);
    button->set_focus_order(focus_order);
    button->set_visible(true);
    return button;
}

} // namespace

RandomizePanel::RandomizePanel(Controls::Control* parent, Controls::Control* /*owner_form*/,
                               PVNLib::RenderingManager* const& rendering_manager, PVNLib::FilterInfo* filter_info,
                               ServicesHost& services, PVNCommon::Preferences& preferences,
                               const void* /*owner_context*/)
    : Controls::Panel(parent, Controls::PANEL_PLAIN), m_rendering_manager(rendering_manager),
      m_filter_info(filter_info), m_services(services), m_preferences(preferences),
      m_random_state(Zelk::OS::get_cpu_ticks().low)
{
    try
    {
        set_transparent(true);
        m_title_label = new Controls::Label(this);
        m_title_label->set_text(L"Randomizer");
        m_title_label->set_alignment(Controls::LABEL_ALIGN_RIGHT);
        m_title_label->set_visible(true);

        m_back_button = make_button(this, L"Back", 3000005);
        m_back_button->click_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_back));
        m_back_button->focus_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_button_focus));

        m_next_button = make_button(this, L"Next Variant", 3000006);
        m_next_button->set_anchors(LEFT_TOP_RIGHT);
        m_next_button->click_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_next));
        m_next_button->focus_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_button_focus));

        m_menu_button = new Controls::PushButton(this, true);
        m_menu_button->load_image(m_services.get_resource_path(L"PresetMenu.bmp"));
        m_menu_button->load_disabled_image(m_services.get_resource_path(L"PresetMenuDisabled.png"));
        m_menu_button->set_focus_order(3000007);
        m_menu_button->set_anchors(TOP_RIGHT);
        m_menu_button->click_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_menu));
        m_menu_button->focus_event.set_handler(make_invoke_adapter(this, &RandomizePanel::on_button_focus));
        m_menu_button->set_visible(true);

        m_randomization_level = m_preferences.get_randomization_level();
        m_preferences_environment = &m_services.get_environment();
        m_preferences_environment->add_handler(Handler(&RandomizePanel::on_preferences_changed, this));
        update_buttons();
    }
    catch (...)
    {
        release();
        throw;
    }
}

void RandomizePanel::release()
{
    Zelk::DeferredException deferred;
    if (Zelk::OS::Environment* environment = std::exchange(m_preferences_environment, nullptr))
    {
        deferred.run([&] {
            const Handler handler(&RandomizePanel::on_preferences_changed, this);
            if (environment->has_handler(handler))
                environment->remove_handler(handler);
        });
    }
    m_history.clear();
    drop_handlers();
    deferred.run([&] { Controls::Panel::release(); });
    deferred.raise_if_any();
}

void RandomizePanel::dispose()
{
    drop_handlers();
    Controls::Panel::dispose();
}

void RandomizePanel::drop_handlers()
{
    on_apply_randomize_preset.delete_handler();
    on_unlock_all.delete_handler();
    on_reset_locks.delete_handler();
    on_focus.delete_handler();
}

bool RandomizePanel::on_preferences_changed(Zelk::OS::Environment&, const PreferencesChangedEvent&)
{
    m_randomization_level = m_preferences.get_randomization_level();
    // The other panels and windows that follow the preferences get the event too.
    return true;
}

void RandomizePanel::arrange(const Controls::ControlRect& bounds, Zelk::Graphics::UserInt title_width)
{
    set_bounds(bounds);
    const double width = bounds.width();
    const double title = double(title_width);
    m_title_label->set_bounds({0, 0, title, ROW_HEIGHT});
    const double menu_left = width - ROW_HEIGHT;
    m_menu_button->set_bounds({menu_left, 1, width, 1 + ROW_HEIGHT});
    const double left = title + 7;
    const double free = menu_left - 2 - left;
    const double back_width = double(static_cast<std::int64_t>(free) / 3 - 2);
    m_back_button->set_bounds({left, 1, left + back_width, 1 + ROW_HEIGHT});
    m_next_button->set_bounds({left + back_width + 2, 1, menu_left - 2, 1 + ROW_HEIGHT});
}

void RandomizePanel::validate_randomize_preset(bool reset_history)
{
    PVNLib::RenderingManager* rendering = manager();
    if (rendering == nullptr)
        return;
    // Captured whole before it becomes the base, so that a failing capture leaves the base as it was.
    PVNLib::PresetState captured;
    captured.capture(*rendering);
    m_base_preset = std::move(captured);
    if (reset_history)
        m_history.reset(m_base_preset);
    else
        m_history.validate(m_base_preset);
    update_buttons();
}

bool RandomizePanel::is_randomizable(const PVNLib::RenderingManager& rendering) const
{
    const PVNLib::ComponentManager& components = rendering.get_component_manager();
    const auto* root = dynamic_cast<const PVNLib::RootComponent*>(&components.get_root_map());
    if (root == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected root component type %ls in rendering manager %p.",
                                                     Zelk::describe_object(&components.get_root_map()).c_str(),
                                                     static_cast<const void*>(&rendering)));
    if (m_filter_info == nullptr)
        return false;
    const bool size_free = rendering.has_size();
    const bool variation_free = rendering.has_variation();
    PVNLib::PresetState state;
    state.capture(rendering);
    const bool controls = !state.controls.empty();
    const std::int32_t type = root->get_filter_type();
    const bool lighting = type == 1 || type == 2;
    const PVNLib::LocksInfo& locks = m_filter_info->get_locks();
    if ((controls && locks.has_unlocked_control()) || (variation_free && !locks.is_variation_locked()))
        return true;
    if (lighting)
    {
        const PVNLib::LightingLocks& light = locks.get_lighting_locks();
        const bool all_locked = light.m_elements && light.m_environment && light.m_brightness && light.m_saturation &&
                                light.m_height && light.m_ambient_color && light.m_pbr_custom_height;
        if (!all_locked)
            return true;
    }
    return size_free && !locks.is_size_locked();
}

void RandomizePanel::update_buttons()
{
    PVNLib::RenderingManager* rendering = manager();
    if (rendering == nullptr || !rendering->has_filter() || m_history.empty())
    {
        m_back_button->set_enabled(false);
        m_next_button->set_enabled(false);
        return;
    }
    const bool randomizable = is_randomizable(*rendering);
    m_back_button->set_enabled(m_history.can_go_back());
    m_next_button->set_enabled(randomizable || m_history.has_forward());
}

void RandomizePanel::set_current_entry(const PVNLib::PresetState& state)
{
    m_history.make_current(state);
    update_buttons();
}

void RandomizePanel::raise_apply()
{
    ApplyRandomizePresetEventArgs args(&m_history.get_current());
    on_apply_randomize_preset.raise(args);
}

void RandomizePanel::on_next(const Controls::ControlNotificationEventArgs&)
{
    PVNLib::RenderingManager* rendering = manager();
    if (rendering == nullptr || m_history.empty())
        return;
    const PVNLib::RandomizationSettings& settings = m_preferences.get_randomization_settings();
    const PVNLib::LocksInfo no_locks;
    const PVNLib::LocksInfo& locks = m_filter_info != nullptr ? m_filter_info->get_locks() : no_locks;
    m_history.next(m_base_preset, [&](const PVNLib::PresetState& base, const PVNLib::PresetState& current) {
        return PVNLib::randomize_preset(*rendering, settings, base, current, m_random_state, locks);
    });
    raise_apply();
    update_buttons();
}

void RandomizePanel::on_back(const Controls::ControlNotificationEventArgs&)
{
    if (!m_history.can_go_back())
        return;
    m_history.back();
    raise_apply();
    update_buttons();
}

void RandomizePanel::randomize_item(std::uint32_t kind, const std::wstring& name)
{
    PVNLib::RenderingManager* rendering = manager();
    if (rendering == nullptr || m_history.empty())
        return;
    const PVNLib::RandomizationSettings& settings = m_preferences.get_randomization_settings();
    m_history.add_variant(m_base_preset, [&](const PVNLib::PresetState& base, const PVNLib::PresetState& current) {
        return PVNLib::randomize_preset_item(*rendering, settings, base, current, m_random_state, kind, name);
    });
    raise_apply();
    update_buttons();
}

void RandomizePanel::set_base_preset(const PVNLib::PresetState& preset)
{
    if (preset == m_base_preset)
        return;
    m_base_preset = preset;
    m_history.reset(m_base_preset);
    update_buttons();
}

void RandomizePanel::clear_history(bool update)
{
    m_history.clear();
    if (update)
        update_buttons();
}

bool RandomizePanel::has_any_lock() const
{
    return m_filter_info != nullptr && m_filter_info->get_locks().has_any_lock();
}

bool RandomizePanel::can_reset_locks() const
{
    if (m_filter_info == nullptr || m_filter_info->get_editable_presets_count() == m_filter_info->get_presets_count())
        return false;
    const auto* library =
        Zelk::checked_cast<PVNLib::LibraryFilterInfo>(static_cast<const PVNLib::FilterInfo*>(m_filter_info));
    return library->are_my_settings_modified();
}

void RandomizePanel::build_menu(Controls::PopupMenu& menu, const Controls::LockedControl* locked_control) const
{
    if (locked_control != nullptr)
    {
        // Ctrl stands for the Command key on this system.
        menu.add_item(L"Lock Randomization", L"Click", MENU_LOCK)->set_checked(locked_control->is_locked());
        menu.add_item(L"Randomize", L"Ctrl+Click", MENU_RANDOMIZE)->set_enabled(!locked_control->is_locked());
        menu.add_separator();
    }
    menu.add_item(L"High Randomization", MENU_HIGH, true, 1)->set_checked(m_randomization_level == 2);
    menu.add_item(L"Medium Randomization", MENU_MEDIUM, true, 1)->set_checked(m_randomization_level == 1);
    menu.add_item(L"Low Randomization", MENU_LOW, true, 1)->set_checked(m_randomization_level == 0);
    menu.add_separator();
    menu.add_item(L"Unlock All", MENU_UNLOCK_ALL)->set_enabled(has_any_lock());
    menu.add_item(L"Reset Locks to Default", MENU_RESET_LOCKS)->set_enabled(can_reset_locks());
    menu.add_separator();
    menu.add_item(L"Help: Randomization", MENU_HELP);
}

void RandomizePanel::set_level(std::uint32_t level)
{
    if (level == m_randomization_level)
        return;
    m_randomization_level = level;
    m_preferences.set_randomization_level(level);
    if (!m_history.empty())
        validate_randomize_preset(false);
    update_buttons();
}

void RandomizePanel::run_menu_item(std::uint32_t identifier, Controls::LockedControl* locked_control,
                                   const std::wstring& name, std::uint32_t kind)
{
    switch (identifier)
    {
    case MENU_LOCK:
        if (locked_control != nullptr)
            locked_control->set_locked(!locked_control->is_locked());
        break;
    case MENU_RANDOMIZE:
        randomize_item(kind, name);
        break;
    case MENU_HIGH:
        set_level(2);
        break;
    case MENU_MEDIUM:
        set_level(1);
        break;
    case MENU_LOW:
        set_level(0);
        break;
    case MENU_UNLOCK_ALL:
    {
        Controls::ControlNotificationEventArgs args(this);
        on_unlock_all.raise(args);
        break;
    }
    case MENU_RESET_LOCKS:
    {
        Controls::ControlNotificationEventArgs args(this);
        on_reset_locks.raise(args);
        break;
    }
    case MENU_HELP:
        m_services.get_help_manager().show_help(get_parent(), RANDOMIZATION_HELP, L"", L"");
        break;
    default:
        break;
    }
}

void RandomizePanel::show_menu(const Zelk::NativePoint& point, Controls::LockedControl* locked_control,
                               const std::wstring& name, std::uint32_t kind)
{
    Controls::PopupMenu menu;
    Zelk::ReleaseGuard guard(menu);
    build_menu(menu, locked_control);
    const Controls::MenuItem* chosen = menu.popup(point.x, point.y);
    if (chosen != nullptr)
        run_menu_item(chosen->get_identifier(), locked_control, name, kind);
}

void RandomizePanel::on_menu(const Controls::ControlNotificationEventArgs& arguments)
{
    const Controls::ControlRect bounds = Zelk::checked_cast<Controls::PushButton>(arguments.sender)->get_bounds();
    const Zelk::NativePoint corner = client_to_screen({bounds.left, bounds.bottom});
    show_menu(corner, nullptr, L"", 2);
}

void RandomizePanel::on_button_focus(const Controls::FocusEventArgs& args)
{
    Controls::FocusEventArgs forwarded(args.sender, args.event);
    on_focus.raise(forwarded);
}

} // namespace PVN
