// The render channels a document offers: the entry of its current channels set, the channels its filter exports
// and their display names.
#pragma once

#include "Application/Documents/Model/Document.h"

#include <cstdint>
#include <string>

namespace PVNLib
{
class RenderingManager;
}

namespace PVN::DocumentChannels
{

// The display name of the channel among the manager's export channels (empty when it offers no such channel).
std::wstring channel_name(PVNLib::RenderingManager& manager, std::uint64_t channel);
// The channel entry of the document's current channels set.
Document::ChannelSet& current_channel_set(Document& document);
// Offers every channel the filter exports, once per channels set.
void fill_offered_channels(Document& document, Document::ChannelSet& entry);

} // namespace PVN::DocumentChannels
