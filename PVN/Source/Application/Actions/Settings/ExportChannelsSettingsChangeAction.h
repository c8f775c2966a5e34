// The preview's export channel settings (type, set, variant) before and after a change. An undo chain
// stops in front of it.
#pragma once

#include "Application/Actions/ValueChangeAction.h"
#include "Application/Workspace/FilterEditorOperations.h"

#include "PVNLib/Graph/RenderingSettings.h"

namespace PVN
{

namespace ValueSetters
{

inline void export_channels_settings(FilterEditorOperations& form,
                                     const PVNLib::RenderingSettings::ChannelsSettings& settings)
{
    form.set_export_channels_settings(settings.type, settings.set, settings.variant);
}

} // namespace ValueSetters

using ExportChannelsSettingsChangeAction =
    ValueChangeAction<PVNLib::RenderingSettings::ChannelsSettings, &ValueSetters::export_channels_settings,
                      ValueActionRules{ValueChain::Barrier}>;

} // namespace PVN
