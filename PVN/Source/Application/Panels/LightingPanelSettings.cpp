// The lighting settings panel's locks, its settings read and shown (checked whole before any control changes)
// and its list of environments.
#include "Application/Panels/LightingSettingsPanel.h"

#include "Application/Dialogs/OcclusionPresets.h"
#include "Application/Panels/LightingPanelRules.h"

#include "Controls/Widgets/ColorControl.h"
#include "Controls/Widgets/ComboBox.h"
#include "Controls/Widgets/LockedControl.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/SuppressedEvent.h"
#include "Controls/Widgets/ValueControl.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/MainEnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

// The lighting colour brings no alpha, so the control gets an opaque one.
Controls::RealColor real(const PVNLib::LightingColor& color)
{
    return {color.red, color.green, color.blue, 1.0};
}

} // namespace

PVNLib::LightingLocks LightingSettingsPanel::get_locks() const
{
    PVNLib::LightingLocks locks;
    // The order must be that of m_locks and LOCK_CAPTIONS, and the same as in set_locks; otherwise
    // a lock is reported for the wrong setting.
    bool* fields[LOCK_COUNT] = {&locks.m_elements,   &locks.m_environment, &locks.m_brightness,
                                &locks.m_saturation, &locks.m_height,      &locks.m_ambient_color};
    for (int i = 0; i < LOCK_COUNT; ++i)
        *fields[i] = m_locks[std::size_t(i)]->is_locked();
    // The panel has no lock control for the custom height, so it is reported as unlocked.
    locks.m_pbr_custom_height = false;
    return locks;
}

void LightingSettingsPanel::set_locks(const PVNLib::LightingLocks& locks)
{
    const bool fields[LOCK_COUNT] = {locks.m_elements,   locks.m_environment, locks.m_brightness,
                                     locks.m_saturation, locks.m_height,      locks.m_ambient_color};
    for (int i = 0; i < LOCK_COUNT; ++i)
    {
        // Muted for one lock at a time, so that setting the locks from code does not reach
        // section_lock_change as if the user had clicked.
        Controls::SuppressedEvent quiet(m_locks[std::size_t(i)]->change_event);
        m_locks[std::size_t(i)]->set_locked(fields[i]);
    }
}

// Settings ----------------------------------------------------------------------------------------------------

void LightingSettingsPanel::get_lighting_settings(PVNLib::LightingSettings& settings) const
{
    // The record is filled field by field and validated last, so a record that fails has already
    // been overwritten when the exception leaves.
    settings.m_environment.m_brightness = m_brightness->get_real_value();
    settings.m_environment.m_saturation = m_saturation->get_real_value();
    settings.m_height_scale = m_height->get_real_value();
    settings.m_environment.m_rotation = m_preview->get_rotation();
    settings.m_lights = m_preview->get_lights();
    const Controls::RealColor& ambient = m_ambient->get_color();
    settings.m_ambient_light = {ambient.red, ambient.green, ambient.blue};
    settings.m_current_occlusion = m_current_occlusion;
    settings.m_custom_occlusion = m_custom_occlusion;
    settings.m_adjustments.m_black_point = m_black_point;
    settings.m_adjustments.m_midtones = m_midtones;
    settings.m_adjustments.m_white_point = m_white_point;
    settings.m_pbr_elevation = std::uint32_t(m_elevation_mode);
    settings.m_custom_height_scale = m_custom_height;
    settings.m_ambient_occlusion = m_ambient_occlusion->is_checked();
    // The box counts only for filter type 0 with ambient occlusion on, so the record read here
    // cannot hold the combination that check_settings rejects.
    settings.m_reflective_occlusion =
        m_filter_type == 0 && settings.m_ambient_occlusion && m_reflective_occlusion->is_checked();
    // With nothing selected the index is -1 and the name in the caller's record stays as it was.
    const std::int32_t index = m_environment_list->get_selected_index();
    if (index >= 0 && std::size_t(index) < m_environment_ids.size())
        settings.m_environment.m_name = m_environment_ids[std::size_t(index)];
    settings.validate();
}

void LightingSettingsPanel::list_environments(bool factory_only, std::vector<std::wstring>& ids,
                                              std::vector<std::wstring>& names) const
{
    ids.clear();
    names.clear();
    for (const PVNLib::EnvironmentStorage::EnvironmentInfo& info : m_storage.get_environments())
    {
        // Skips entries flagged m_light, and the non-factory ones when only factory environments
        // are wanted. Both vectors grow together, so ids[i] belongs to names[i].
        if (info.m_light || (factory_only && !info.m_factory))
            continue;
        ids.push_back(info.m_id);
        names.push_back(info.m_name.get_value());
    }
}

void LightingSettingsPanel::set_environment_list(bool factory_only)
{
    std::vector<std::wstring> ids, names;
    list_environments(factory_only, ids, names);
    // Clearing and refilling would otherwise run the selection handler on a half-built list.
    Controls::SuppressedEvent quiet(m_environment_list->change_event);
    m_environment_list->clear();
    for (const std::wstring& name : names)
        m_environment_list->add_item(name);
    // Leaves the list without a selection; a caller that wants to keep one has to select it again,
    // as apply_settings does.
    m_environment_list->set_selected_index(-1);
    // The identifiers must stay parallel to the items of the combo box, since the selected index
    // is used directly as an index into them.
    m_environment_ids = std::move(ids);
    m_factory_only = factory_only;
}

// Does the checks that can reject a record before the panel is changed. ids is the list that will
// be shown, which need not be the present one. On return, environment is the identifier to select,
// and replaced tells that it is the default standing in for an empty or unknown one.
void LightingSettingsPanel::check_settings(const PVNLib::LightingSettings& settings,
                                           const std::vector<std::wstring>& ids, std::wstring& environment,
                                           bool& replaced) const
{
    settings.validate();
    environment = settings.m_environment.m_name;
    replaced = environment.empty() || !m_storage.has_environment(environment);
    if (replaced)
        environment = m_storage.get_default_environment_id();
    // An environment can exist in the storage and still be absent here, for instance a non-factory
    // one when the list is limited to factory environments.
    if (std::find(ids.begin(), ids.end(), environment) == ids.end())
        throw Zelk::StateError(
            format(L"Environment '%ls' could not be found in the environment storage.", environment.c_str()));
    if (m_filter_type == 0 && !settings.m_ambient_occlusion && settings.m_reflective_occlusion)
        throw Zelk::StateError(L"LightingSettingsPanel: Incorrect combination of ambient (=false) and reflective "
                               L"(=true) occlusion parameters for Surface filter type");
    // The selection is fitted to the number of lights in the new record, because the light
    // selected now may not exist there.
    const SelectionInfo selection = Controls::fit_selection(m_preview->get_selection_info(), settings.m_lights.size());
    if (selection.HittestCode == Controls::LIGHTING_HIT_LIGHT)
    {
        const PVNLib::AreaLight& light = settings.m_lights[std::size_t(selection.SelectedLightIndex)];
        // Such a light has no entry in the influence list, and update_lighting_elements would
        // throw for it after the controls had changed.
        if (!light.m_affects_diffuse && !light.m_affects_specular)
            throw Zelk::StateError(L"Seleted light doesn't affect diffuse and specular channels");
    }
}

void LightingSettingsPanel::select_environment(const std::wstring& identifier)
{
    // The preview and the kept bitmap have to change together, or they would stand for different
    // environments.
    m_preview->set_environment(identifier);
    m_environment = m_storage.get_preview_bitmap(identifier);
}

// Expects a record that has passed check_settings, and a list already filled with the identifiers
// it was checked against.
void LightingSettingsPanel::apply_settings(const PVNLib::LightingSettings& settings, const std::wstring& environment,
                                           bool replaced)
{
    {
        Controls::SuppressedEvent quiet_brightness(m_brightness->change_event);
        Controls::SuppressedEvent quiet_saturation(m_saturation->change_event);
        Controls::SuppressedEvent quiet_height(m_height->change_event);
        m_brightness->set_real_value(settings.m_environment.m_brightness);
        m_saturation->set_real_value(settings.m_environment.m_saturation);
        m_height->set_real_value(settings.m_height_scale);
    }
    const auto position = std::find(m_environment_ids.begin(), m_environment_ids.end(), environment);
    // The check has made sure that the identifier is in the list, so the position is a valid index
    // and not the end.
    const std::int32_t index = std::int32_t(position - m_environment_ids.begin());

    // The value controls were set with their events muted, so the preview has to be given the same
    // values here.
    m_preview->set_rotation(settings.m_environment.m_rotation);
    m_preview->set_environment_adjustments(settings.m_environment.m_brightness, settings.m_environment.m_saturation);
    m_preview->set_ambient_color(settings.m_ambient_light.red, settings.m_ambient_light.green,
                                 settings.m_ambient_light.blue);
    m_preview->set_lights(settings.m_lights);
    // Takes the white point before the midtones, unlike the order of the fields.
    m_preview->set_occlusion_levels(settings.m_adjustments.m_black_point, settings.m_adjustments.m_white_point,
                                    settings.m_adjustments.m_midtones);

    if (m_filter_type == 0)
    {
        // For type 0, both flags on give 2, ambient alone gives 1 and neither gives 0; the boxes
        // are then set from that mode.
        m_shadowing_mode = shadowing_mode(settings.m_ambient_occlusion, settings.m_reflective_occlusion, 0);
        m_ambient_occlusion->set_checked(m_shadowing_mode > 0);
        m_reflective_occlusion->set_checked(m_shadowing_mode == 2);
    }
    else
    {
        // Other filter types ignore the reflective flag and leave its box untouched.
        m_shadowing_mode = settings.m_ambient_occlusion ? 1 : 0;
        m_ambient_occlusion->set_checked(settings.m_ambient_occlusion);
    }
    m_occlusion_enabled = m_shadowing_mode > 0;
    update_occlusion_enabling();
    {
        Controls::SuppressedEvent quiet(m_ambient->change_event);
        m_ambient->set_color(real(settings.m_ambient_light));
    }
    m_current_occlusion = settings.m_current_occlusion;
    m_custom_occlusion = settings.m_custom_occlusion;
    {
        Controls::SuppressedEvent quiet(m_quality->change_event);
        const std::int32_t entry = OcclusionPresets::match(m_current_occlusion);
        m_quality->set_selected_index(entry);
        // Parameters classed as custom also become the remembered custom record, in place of the
        // one just taken from the settings.
        if (entry == OcclusionPresets::CUSTOM)
            m_custom_occlusion = m_current_occlusion;
    }
    // The adjustments are taken before the environment: the change event below lets the owner read the settings,
    // and it must read the ones being shown, not the previous adjustments.
    m_black_point = settings.m_adjustments.m_black_point;
    m_midtones = settings.m_adjustments.m_midtones;
    m_white_point = settings.m_adjustments.m_white_point;
    m_elevation_mode = std::int32_t(settings.m_pbr_elevation);
    m_custom_height = settings.m_custom_height_scale;
    // Dropping the selection quietly makes the comparison below find a difference even when the
    // default was already selected, so the handler runs and the owner learns of the replaced
    // identifier.
    if (replaced)
    {
        Controls::SuppressedEvent quiet(m_environment_list->change_event);
        m_environment_list->set_selected_index(-1);
    }
    // A new position is selected with the list's handler running: it shows the environment and raises the change
    // event, which tells the owner of a corrected identifier. The owners mute the panel while they show their own
    // settings.
    if (m_environment_list->get_selected_index() != index)
        m_environment_list->set_selected_index(index);
    else if (m_preview->get_environment() != environment)
        select_environment(environment);
}

void LightingSettingsPanel::set_lighting_settings(const PVNLib::LightingSettings& settings, bool factory_only)
{
    // Starts as a copy, so that fields the panel does not fill in compare equal.
    PVNLib::LightingSettings shown = settings;
    bool same = false;
    try
    {
        get_lighting_settings(shown);
        // A selection is required because without one the name is still the copied one and would
        // match by itself.
        same = shown == settings && factory_only == m_factory_only && m_environment_list->get_selected_index() >= 0;
    }
    catch (const Zelk::ArgumentError&)
    {
        // What the panel shows is not a valid record yet (nothing was shown): it differs.
    }
    if (same)
        return;
    std::vector<std::wstring> ids = m_environment_ids, names;
    // The present identifiers serve for the check unless the factory filter changes; the combo box
    // itself is not touched yet.
    if (factory_only != m_factory_only)
        list_environments(factory_only, ids, names);
    std::wstring environment;
    bool replaced = false;
    check_settings(settings, ids, environment, replaced);

    // Begun after the check, so a rejected record leaves both the panel and the update count as
    // they were.
    begin_update();
    try
    {
        if (factory_only != m_factory_only)
            set_environment_list(factory_only);
        apply_settings(settings, environment, replaced);
    }
    catch (...)
    {
        // Balances begin_update on failure; otherwise the count would stay raised and the preview
        // would no longer be drawn by redraw_preview.
        end_update();
        throw;
    }
    end_update();
}

void LightingSettingsPanel::rebuild_environment_list(bool factory_only)
{
    const bool had_items = !m_environment_ids.empty();
    PVNLib::LightingSettings current;
    if (had_items)
    {
        // Read before the refill, which drops the selection that supplies the environment's name.
        get_lighting_settings(current);
        std::vector<std::wstring> ids, names;
        list_environments(factory_only, ids, names);
        std::wstring environment;
        bool replaced = false;
        // Throws while the old list is still in place, for instance when the current environment
        // is missing from the new one.
        check_settings(current, ids, environment, replaced);
        set_environment_list(factory_only);
        apply_settings(current, environment, replaced);
        flag_preview();
        // Inside an update the drawing is left to the outermost end_update.
        if (m_update_count <= 0)
        {
            m_preview->render();
            update_lighting_elements();
        }
        return;
    }
    // On the first fill there are no settings to keep, so the list is left without a selection.
    set_environment_list(factory_only);
}

} // namespace PVN
