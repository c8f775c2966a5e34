#include "Application/Panels/LightingClipboard.h"

#include "Application/Panels/LightingPanelRules.h"

#include "Zelk_Core/Exception.h"

#include <optional>

namespace PVN
{

namespace
{

std::optional<PVNLib::AreaLight> light_slot;
std::optional<PVNLib::LightingSettings> environment_slot;
std::optional<PVNLib::LightingSettings> lighting_slot;

} // namespace

bool is_light_clipboard_empty()
{
    return !light_slot.has_value();
}

void copy_light_to_clipboard(const PVNLib::AreaLight& light)
{
    light_slot = light;
}

const PVNLib::AreaLight& get_light_clipboard()
{
    if (!light_slot)
        throw Zelk::StateError(L"Unable to get area light clipboard content because the clipboard is empty.");
    return *light_slot;
}

bool is_environment_clipboard_empty()
{
    return !environment_slot.has_value();
}

void copy_environment_to_clipboard(const PVNLib::LightingSettings& settings)
{
    PVNLib::LightingSettings part;
    part.m_lights.clear();
    copy_environment_part(settings, part);
    environment_slot = part;
}

const PVNLib::LightingSettings& get_environment_clipboard()
{
    if (!environment_slot)
        throw Zelk::StateError(L"Unable to get environment clipboard content because the clipboard is empty.");
    return *environment_slot;
}

bool is_lighting_clipboard_empty()
{
    return !lighting_slot.has_value();
}

void copy_lighting_to_clipboard(const PVNLib::LightingSettings& settings)
{
    lighting_slot = settings;
}

const PVNLib::LightingSettings& get_lighting_clipboard()
{
    if (!lighting_slot)
        throw Zelk::StateError(L"Unable to get lighting settings clipboard content because the clipboard is empty.");
    return *lighting_slot;
}

} // namespace PVN
