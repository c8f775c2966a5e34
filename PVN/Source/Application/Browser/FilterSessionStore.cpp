#include "Application/Browser/FilterSessionStore.h"

#include "Application/Browser/DocumentChannels.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/LightingSelection.h"

#include "Controls/Lighting/EnvironmentPreviewGeometry.h"

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Library/FilterStorage.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVN
{

using Zelk::Strings::format;

ArtboardFilterState FilterSessionStore::result_filter_record(const PVNLib::Preset& preset)
{
    ArtboardFilterState record(preset, 0);
    LightingSelection::check(record.get_selected_lighting_item(), record.get_selected_light_index());
    // The channels the preset's channels type and set export by default; a preset that stores no channels renders
    // with the default ones.
    const PVNLib::RenderingSettings::ChannelsSettings channels = preset.get_settings().has_all_channels()
                                                                     ? preset.get_settings().m_channels
                                                                     : PVNLib::RenderingSettings::ChannelsSettings();
    record.set_channels_mask(
        static_cast<std::uint32_t>(PVNLib::ExportRenderingInfo::get_default_export_channels(channels, channels.set)));
    return record;
}

void FilterSessionStore::store(const std::wstring& filter_id, const ArtboardFilterState& record)
{
    LightingSelection::check(record.get_selected_lighting_item(), record.get_selected_light_index());
    m_records.insert_or_assign(filter_id, record);
}

void FilterSessionStore::store_result_filter(const std::wstring& filter_id, const ArtboardFilterState& record)
{
    LightingSelection::check(record.get_selected_lighting_item(), record.get_selected_light_index());
    if (!m_records.emplace(filter_id, record).second)
        throw Zelk::RuntimeError(L"Cannot store session info for result filter.");
}

const ArtboardFilterState* FilterSessionStore::find(const std::wstring& filter_id) const
{
    const auto found = m_records.find(filter_id);
    return found == m_records.end() ? nullptr : &found->second;
}

std::map<std::wstring, ArtboardFilterState>* artboard_filter_sessions(const Document& document,
                                                                      const PVNLib::FilterStorage& storage)
{
    Artboard* artboard = document.get_artboard();
    if (artboard == nullptr || document.get_filter() == nullptr || !storage.is_project_filter(document.get_filter()))
        return nullptr;
    return &artboard->get_filters_data();
}

const ArtboardFilterState* find_filter_session(const Document& document, const PVNLib::FilterStorage& storage,
                                               const FilterSessionStore& window_store)
{
    if (document.get_filter() == nullptr)
        return nullptr;
    const std::wstring& id = document.get_filter()->get_offline_id();
    const std::map<std::wstring, ArtboardFilterState>* own = artboard_filter_sessions(document, storage);
    if (own == nullptr)
        return window_store.find(id);
    const auto found = own->find(id);
    return found == own->end() ? nullptr : &found->second;
}

ArtboardFilterState current_filter_state(Document& document)
{
    // The preset names the channel shown; the mask keeps the channels offered.
    PVNLib::Preset preset;
    document.get_rendering_manager()->store_to_preset(preset, document.get_current_channel());
    return ArtboardFilterState(preset,
                               static_cast<std::uint32_t>(DocumentChannels::current_channel_set(document).mask));
}

namespace
{

// The state the render-ready document's filter is in now: its preset and its channel, with the lighting selection
// given or, without one, that of the record kept before.
ArtboardFilterState current_record(Document& document, const Controls::LightingSelectionInfo* lighting,
                                   const ArtboardFilterState* kept)
{
    ArtboardFilterState record = current_filter_state(document);
    if (lighting != nullptr)
    {
        const Controls::LightingSelectionInfo selection = Controls::normalize_selection(*lighting);
        record.set_lighting_selection(selection.HittestCode, selection.SelectedLightIndex);
    }
    else if (kept != nullptr)
        record.set_lighting_selection(kept->get_selected_lighting_item(), kept->get_selected_light_index());
    return record;
}

const ArtboardFilterState* find_record(const std::map<std::wstring, ArtboardFilterState>& records,
                                       const std::wstring& id)
{
    const auto found = records.find(id);
    return found == records.end() ? nullptr : &found->second;
}

} // namespace

bool store_changed_artboard_session(Document& document, const PVNLib::FilterStorage& storage)
{
    std::map<std::wstring, ArtboardFilterState>* own = artboard_filter_sessions(document, storage);
    if (own == nullptr || !document.is_render_ready())
        return false;
    const std::wstring& id = document.get_filter()->get_offline_id();
    const ArtboardFilterState* kept = find_record(*own, id);
    const ArtboardFilterState record = current_record(document, nullptr, kept);
    if (kept != nullptr && *kept == record)
        return false;
    own->insert_or_assign(id, record);
    return true;
}

bool store_filter_session(Document& document, const PVNLib::FilterStorage& storage, FilterSessionStore& window_store,
                          const Controls::LightingSelectionInfo* lighting)
{
    if (document.get_filter() == nullptr || !document.is_render_ready())
        return false;
    const std::wstring& id = document.get_filter()->get_offline_id();
    std::map<std::wstring, ArtboardFilterState>* own = artboard_filter_sessions(document, storage);
    if (own == nullptr)
    {
        window_store.store(id, current_record(document, lighting, window_store.find(id)));
        return false;
    }
    own->insert_or_assign(id, current_record(document, lighting, find_record(*own, id)));
    return true;
}

} // namespace PVN
