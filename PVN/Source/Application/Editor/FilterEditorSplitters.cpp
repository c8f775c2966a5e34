// The filter editor's two splitters, between the left column and the right area and between the preview and the
// side area, with their places kept in the preferences: the first show restores the places, the session's end
// stores them.
#include "Application/Editor/FilterEditorForm.h"

#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/Bevel.h"
#include "Controls/Widgets/Panel.h"
#include "Controls/Widgets/Splitter.h"

#include "PVNCommon/Preferences/Preferences.h"

namespace PVN
{

void FilterEditorForm::restore_splitters()
{
    const PVNCommon::Preferences& preferences = m_services.get_preferences();
    // 0 is no place either splitter can have (each pane has a least size): nothing was stored.
    const std::pair<Controls::Splitter*, double> positions[] = {
        {m_parts.column_splitter, preferences.get_editor_vertical_separator_position()},
        {m_parts.preview_splitter, preferences.get_editor_horizontal_separator_position()},
    };
    for (const auto& [splitter, position] : positions)
        if (splitter != nullptr && position > 0)
            splitter->set_position(position);
}

void FilterEditorForm::remember_splitters()
{
    PVNCommon::Preferences& preferences = m_services.get_preferences();
    preferences.begin_update();
    try
    {
        if (m_parts.preview_splitter != nullptr)
            preferences.set_editor_horizontal_separator_position(m_parts.preview_splitter->get_position());
        if (m_parts.column_splitter != nullptr)
            preferences.set_editor_vertical_separator_position(m_parts.column_splitter->get_position());
    }
    catch (...)
    {
        preferences.end_update();
        throw;
    }
    preferences.end_update();
}

} // namespace PVN
