// The randomizer's request to apply the history entry that just became current.
#pragma once

#include "PVNLib/Rendering/PresetRandomization.h"
#include "Zelk_Core/Events.h"

namespace PVN
{

class ApplyRandomizePresetEventArgs : public Zelk::Events::BaseEventArgs, public Zelk::Features::NonAssignable
{
public:
    explicit ApplyRandomizePresetEventArgs(const PVNLib::PresetState* preset) : m_preset(preset) {}
    // Valid while the entry is in the history.
    const PVNLib::PresetState* const m_preset;
};

} // namespace PVN
