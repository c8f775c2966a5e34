// The filter editor's window and the application around it: requests to open a filter or a project that arrive
// while the modal window runs (the main window keeps them and opens them after the window closes; a notice says
// so), the preferences' workspace toggles changed elsewhere, the links of the window's notices, and the component
// settings rebuilds the window posts itself.
#include "Application/Editor/EditorWindowEvents.h"

#include "Application/Editor/ComponentSettingsRebuildEvent.h"
#include "Application/Editor/EditorImageRules.h"
#include "Application/Editor/EditorControls.h"
#include "Application/Editor/EditorHelpTopics.h"
#include "Application/Editor/EditorImageState.h"
#include "Application/Editor/EditorPreviewCommands.h"
#include "Application/Editor/EditorWindowParts.h"
#include "Application/Editor/EditorWindowSession.h"
#include "Application/Editor/MessageLog.h"
#include "Application/Workspace/FilterEditorOperations.h"
#include "Application/Editor/FilterEditorMenuIds.h"
#include "Application/Services/ApplicationEvents.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Menu.h"
#include "Controls/Widgets/PushButton.h"
#include "Controls/Widgets/Panel.h"

#include "PVNCommon/ExternalRequests.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_Core/Environment.h"

namespace PVN
{

namespace
{

template <class Event>
using Handler = Zelk::OS::MethodEventHandler<Event, EditorWindowEvents>;

// How long a request notice stays, in milliseconds.
constexpr std::int32_t REQUEST_NOTICE_LIFETIME = 30000;

constexpr std::int32_t NON_SEAMLESS_TOPIC = 36;
constexpr std::int32_t SCRIPT_SETTINGS_TOPIC = 34;
constexpr std::int32_t GAMMA_SETTINGS_TOPIC = 19;

} // namespace

EditorWindowEvents::~EditorWindowEvents()
{
    try
    {
        release_modifiers_timer();
        unbind_environment();
    }
    catch (...)
    {
    }
}

void EditorWindowEvents::unbind_handler(OutsideEvent event)
{
    if (!m_environment_bound)
        return;
    Zelk::OS::Environment& environment = m_services.get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (environment.has_handler(handler))
            environment.remove_handler(handler);
    };
    switch (event)
    {
    case OutsideEvent::preferences_changed:
        remove(Handler<PreferencesChangedEvent>(&EditorWindowEvents::on_preferences_changed, this));
        break;
    case OutsideEvent::external_command:
        remove(Handler<PVNCommon::ExternalCommandEvent>(&EditorWindowEvents::on_external_command, this));
        break;
    case OutsideEvent::external_filter_load:
        remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&EditorWindowEvents::on_external_filter_load, this));
        break;
    case OutsideEvent::external_project_load:
        remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&EditorWindowEvents::on_external_project_load, this));
        break;
    }
}

void EditorWindowEvents::unbind_environment()
{
    if (!m_environment_bound)
        return;
    m_environment_bound = false;
    Zelk::OS::Environment& environment = m_services.get_environment();
    const auto remove = [&](const Zelk::OS::EventHandler& handler) {
        if (environment.has_handler(handler))
            environment.remove_handler(handler);
    };
    remove(Handler<PreferencesChangedEvent>(&EditorWindowEvents::on_preferences_changed, this));
    remove(Handler<PVNCommon::ExternalCommandEvent>(&EditorWindowEvents::on_external_command, this));
    remove(Handler<PVNCommon::ExternalFilterLoadEvent>(&EditorWindowEvents::on_external_filter_load, this));
    remove(Handler<PVNCommon::ExternalProjectLoadEvent>(&EditorWindowEvents::on_external_project_load, this));
    remove(Handler<ComponentSettingsRebuildEvent>(&EditorWindowEvents::on_settings_rebuild, this));
}

void EditorWindowEvents::bind_environment()
{
    if (m_environment_bound)
        return;
    Zelk::OS::Environment& environment = m_services.get_environment();
    m_environment_bound = true;
    environment.add_handler(Handler<PreferencesChangedEvent>(&EditorWindowEvents::on_preferences_changed, this));
    environment.add_handler(Handler<PVNCommon::ExternalCommandEvent>(&EditorWindowEvents::on_external_command, this));
    environment.add_handler(
        Handler<PVNCommon::ExternalFilterLoadEvent>(&EditorWindowEvents::on_external_filter_load, this));
    environment.add_handler(
        Handler<PVNCommon::ExternalProjectLoadEvent>(&EditorWindowEvents::on_external_project_load, this));
    environment.add_handler(Handler<ComponentSettingsRebuildEvent>(&EditorWindowEvents::on_settings_rebuild, this));
    m_notices.on_link = [this](const std::wstring& link) { on_notice_link(link); };
}

bool EditorWindowEvents::on_preferences_changed(Zelk::OS::Environment&, const PreferencesChangedEvent&)
{
    m_session.reporting([&] {
        const PVNCommon::Preferences& preferences = m_services.get_preferences();
        const bool move_subtree = preferences.get_move_subtree();
        const bool snap_to_grid = preferences.get_snap_to_grid();
        m_controls.workspace->set_move_subtree(move_subtree);
        m_controls.workspace->set_snap_to_grid(snap_to_grid);
        if (m_parts.move_subtree != nullptr)
            m_parts.move_subtree->set_checked(move_subtree);
        if (m_parts.snap_to_grid != nullptr)
            m_parts.snap_to_grid->set_checked(snap_to_grid);
        if (Controls::MenuItem* item = m_session.menu_item(FilterEditorMenuIds::MOVE_SUBTREE))
            item->set_checked(move_subtree);
        if (Controls::MenuItem* item = m_session.menu_item(FilterEditorMenuIds::SNAP_TO_GRID))
            item->set_checked(snap_to_grid);
    });
    return true;
}

void EditorWindowEvents::show_request_notice(const wchar_t* request, const wchar_t* id)
{
    m_session.reporting([&] {
        if (m_notices.has_notice(id))
            return;
        m_notices.show_notice(
            *m_controls.workspace_holder,
            EditorImageRules::notice_text(request, L"It will be opened after you close the Filter Editor."), id,
            REQUEST_NOTICE_LIFETIME);
    });
}

bool EditorWindowEvents::on_external_command(Zelk::OS::Environment&, const PVNCommon::ExternalCommandEvent&)
{
    show_request_notice(L"You have requested to open a filter.", L"OpenFilter");
    return true;
}

bool EditorWindowEvents::on_external_filter_load(Zelk::OS::Environment&, const PVNCommon::ExternalFilterLoadEvent&)
{
    show_request_notice(L"You have requested to open a filter.", L"OpenFilter");
    return true;
}

bool EditorWindowEvents::on_external_project_load(Zelk::OS::Environment&, const PVNCommon::ExternalProjectLoadEvent&)
{
    show_request_notice(L"You have requested to open a project.", L"OpenProject");
    return true;
}

bool EditorWindowEvents::on_settings_rebuild(Zelk::OS::Environment&, const ComponentSettingsRebuildEvent& event)
{
    if (m_session.posted_rebuild(event))
        m_session.reporting([&] { m_session.rebuild_component_settings(event.item, event.full); });
    return true;
}

std::int32_t EditorWindowEvents::notice_link_topic(const std::wstring& link)
{
    if (link == L"NonSeamlessComponentsLink")
        return NON_SEAMLESS_TOPIC;
    if (link == L"ScriptSettingsLink")
        return SCRIPT_SETTINGS_TOPIC;
    if (link == L"GammaSettingsLink")
        return GAMMA_SETTINGS_TOPIC;
    return 0;
}

void EditorWindowEvents::on_notice_link(const std::wstring& link)
{
    if (const std::int32_t topic = notice_link_topic(link); topic != 0)
        m_session.reporting([&] { m_help.show_help_topic(topic, {}, {}); });
}

} // namespace PVN
