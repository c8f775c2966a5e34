#include "Application/Browser/DocumentChannels.h"

#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Rendering/RenderingManager.h"

namespace PVN::DocumentChannels
{

std::wstring channel_name(PVNLib::RenderingManager& manager, std::uint64_t channel)
{
    PVNLib::ExportRenderingInfo::ChannelList channels;
    manager.get_export_channels(channels);
    for (const auto& [mask, info] : channels)
        if (mask == channel)
            return info.DisplayName;
    return std::wstring();
}

Document::ChannelSet& current_channel_set(Document& document)
{
    return document.get_channel_sets().at(static_cast<std::size_t>(document.get_channels_settings().set));
}

void fill_offered_channels(Document& document, Document::ChannelSet& entry)
{
    if (entry.initialised)
        return;
    PVNLib::ExportRenderingInfo::ChannelList channels;
    document.get_rendering_manager()->get_export_channels(channels);
    std::uint64_t mask = 0;
    for (const auto& [channel, info] : channels)
        mask |= channel;
    if (mask == 0)
        return;
    entry.mask = mask;
    if ((mask & entry.current) != entry.current)
        entry.current = channels.front().first;
    entry.initialised = true;
}

} // namespace PVN::DocumentChannels
