#include "Application/Documents/Rendering/SubmitRenderingStorage.h"

#include "Application/Documents/Model/ResultCacheList.h"

#include "PVNLib/DataExchange/DataExchange.h"

namespace PVN
{

SubmitRenderingStorage::SubmitRenderingStorage(PVNLib::DataExchange* data_exchange, ResultCacheList* result_caches,
                                               PVNLib::RenderableComponent* root,
                                               Controls::FilterPreview* preview_control)
    : GridRenderingStorage(preview_control != nullptr ? &m_visible_rect : nullptr, root, 0, false),
      m_data_exchange(data_exchange), m_result_caches(result_caches), m_visible_rect(preview_control)
{
}

SubmitRenderingStorage::~SubmitRenderingStorage()
{
    prepare_destruction();
}

void SubmitRenderingStorage::set_export_channels(std::uint64_t channels)
{
    if (channels == m_result_caches->get_mask() && channels == get_export_channels())
        return;
    Zelk::DeferredException deferred;
    std::vector<ResultCacheList::Entry> old;
    deferred.run([&] { old = m_result_caches->set_mask(channels); });
    GridRenderingStorage::set_export_channels(channels);
    // The old list goes with the caches of the dropped channels before the others are refreshed.
    old.clear();
    update_result_caches();
    deferred.raise_if_any();
}

void SubmitRenderingStorage::update_result_caches()
{
    // Caches of the working size and kind stay; the others are made anew, not progressive.
    m_result_caches->update(*m_data_exchange, false);
}

PVNLib::ResultBitmapCache* SubmitRenderingStorage::get_result_cache(std::uint64_t channel) const
{
    return m_result_caches->get(channel);
}

Zelk::Graphics::IntRect SubmitRenderingStorage::get_image_rect() const
{
    return m_data_exchange->get_image_rect();
}

} // namespace PVN
