/*
 * Keeps a preview's filter, source image, export channels and rendering objects consistent while
 * any of them is replaced. The rendering manager works with plain pointers to the data exchange
 * and the preview storage, both owned here, so replacements and teardown follow a fixed order. The
 * rendering manager has to be created before a filter is set or a preview storage is made. Channel
 * settings flow from the manager's effective settings into the document, and changed ones go back
 * as requested settings.
 */
#include "Application/Documents/Model/Document.h"

#include "Application/Documents/Model/Artboard.h"
#include "Application/Documents/Model/DocumentNotifyEventArgs.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/OwnedObjects.h"
#include "Application/Documents/Model/XProject.h"
#include "Application/Documents/Rendering/PreviewRenderingStorage.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Imaging/RenderPasses.h"
#include "PVNLib/Filters/StandardImages.h"

#include "PVNCommon/Preferences/Options.h"

#include <algorithm>

namespace PVN
{

Document::Document(DocumentServices& services)
    : m_services(services), m_standard_image_id(get_default_standard_image_id())
{
}

Document::Document(DocumentServices& services, const std::wstring& name) : Document(services)
{
    m_name = name;
}

// The artboard must belong to a project, whose services are used here. The name is a copy taken
// now; the displayed name is read from the artboard each time.
Document::Document(Artboard& artboard) : Document(artboard.get_project()->services())
{
    m_artboard = &artboard;
    m_name = artboard.get_name();
    m_data_exchange = make_artboard_data_exchange(artboard);
}

std::unique_ptr<PVNLib::DataExchange> Document::make_artboard_data_exchange(const Artboard& artboard)
{
    const ArtboardSettings& settings = artboard.get_settings();
    auto exchange = std::make_unique<PVNLib::DataExchange>(artboard.get_project()->services().get_cache_storage(),
                                                           settings.EnforceConsistentGamma, settings.Gamma);
    try
    {
        exchange->create_image(artboard.get_width(), artboard.get_height(), artboard.get_color());
        // The shade is fetched, changed and set back as a whole, so its values other than the
        // dithering stay as create_image left them.
        PVNLib::DataExchange::Shade shade = exchange->get_shade();
        shade.m_dither = settings.UseOutputDithering;
        exchange->set_shade(shade);
    }
    catch (...)
    {
        exchange->release();
        throw;
    }
    return exchange;
}

Document::~Document()
{
    // Called from this destructor while the members still exist and virtual calls still reach this
    // class's own release and dispose; in the base destructor neither would hold.
    prepare_destruction();
}

void Document::dispose()
{
    on_filter_changed.subscribe(nullptr);
    on_name_changed.subscribe(nullptr);
    on_data_exchange_changed.subscribe(nullptr);
}

void Document::release()
{
    dispose();
    // The rendering objects go first because the manager was given a plain pointer to the data
    // exchange. Each step runs in its own guard, so a failure in one does not keep the later ones
    // from freeing their objects.
    Zelk::DeferredException deferred;
    deferred.run([&] { release_rendering(); });
    deferred.run([&] { release_object(m_data_exchange); });
    deferred.run([&] { m_result_caches.release_all(); });
    if (deferred.has_exception())
        deferred.raise_if_any();
    m_filter = nullptr;
    Zelk::Object::release();
}

// The copy gets no rendering objects and no handlers, so it is not ready to render until its own
// manager and preview storage are created and the filter is loaded. With an artboard bound, the
// new name is stored but get_display_name still returns the artboard's.
std::unique_ptr<Document> Document::clone(const std::wstring& name) const
{
    auto copy = std::make_unique<Document>(m_services);
    try
    {
        copy->m_filter = m_filter;
        if (m_data_exchange)
            copy->m_data_exchange = std::make_unique<PVNLib::DataExchange>(*m_data_exchange);
        copy->m_channel_sets = m_channel_sets;
        copy->m_channels_settings = m_channels_settings;
        copy->m_relative_size = m_relative_size;
        copy->m_standard_image_id = m_standard_image_id;
        copy->m_draft_mode = m_draft_mode;
        copy->m_reduced_preview = m_reduced_preview;
        copy->m_saved_proxy_state = m_saved_proxy_state;
        // This must follow the copying of the data exchange: a changed mask refreshes the result
        // caches from it, and without an exchange that refresh is skipped.
        copy->set_export_channels(get_export_channels());
        copy->m_name = name;
        copy->m_artboard = m_artboard;
    }
    catch (...)
    {
        copy->release();
        throw;
    }
    return copy;
}

void Document::raise(PVNLib::UIEvent& event)
{
    DocumentNotifyEventArgs arguments;
    event.raise(arguments);
}

// ---- Filter ----

void Document::set_filter(PVNLib::FilterInfo* filter)
{
    if (!m_rendering_manager)
        throw Zelk::StateError(L"The document has no rendering manager.");
    // The filter is loaded before m_filter changes, so a load that throws leaves the previous
    // reference and sends no notification.
    m_rendering_manager->reload_filter(filter);
    set_channels_settings(m_rendering_manager->get_settings(true).channels);
    m_filter = filter;
    // The artboard's pointer is renewed only when the offline ids match. Showing another filter in
    // the tab therefore does not rebind the artboard.
    if (m_artboard != nullptr && filter != nullptr && filter->get_offline_id() == m_artboard->get_filter_id())
        m_artboard->set_filter(filter);
    raise(on_filter_changed);
}

// Drops the reference only; the rendering manager is not touched, but is_render_ready is false
// from here on.
void Document::reset_filter()
{
    m_filter = nullptr;
    raise(on_filter_changed);
}

// The rendering manager must exist. The channel settings are read back afterwards because the
// preset may have changed them.
void Document::apply_preset(PVNLib::Preset* preset)
{
    m_rendering_manager->apply_preset(preset);
    set_channels_settings(m_rendering_manager->get_settings(true).channels);
}

void Document::set_channels_settings(const PVNLib::RenderingSettings::ChannelsSettings& settings)
{
    if (settings == m_channels_settings)
        return;
    m_channels_settings = settings;
    if (!m_rendering_manager)
        return;
    // The requested settings are the ones edited, not the effective ones, so values the renderer
    // has adjusted are not written back as if they had been requested.
    PVNLib::RenderingSettings requested = m_rendering_manager->get_settings(false);
    requested.channels = settings;
    m_rendering_manager->set_settings(requested);
}

// ---- Source image and binding ----

void Document::set_data_exchange(std::unique_ptr<PVNLib::DataExchange> data_exchange)
{
    // The manager takes the new exchange before the old one goes: a refusal leaves the old one in use.
    if (m_rendering_manager)
    {
        try
        {
            m_rendering_manager->set_data_exchange(data_exchange.get());
        }
        catch (...)
        {
            release_object(data_exchange);
            throw;
        }
    }
    std::unique_ptr<PVNLib::DataExchange> old = std::move(m_data_exchange);
    m_data_exchange = std::move(data_exchange);
    // The views stop fetching from the old exchange when they hear of the change: it goes only after that.
    Zelk::DeferredException deferred;
    // A handler that throws is held until the old exchange has been released; its exception then
    // passes to the caller with the new exchange already in place.
    deferred.run([&] { raise(on_data_exchange_changed); });
    deferred.run([&] { release_object(old); });
    deferred.raise_if_any();
}

void Document::clear_artboard_thumbnail_hold()
{
    if (m_artboard != nullptr)
        m_artboard->set_thumbnail_hold(false);
}

// ---- Name ----

const std::wstring& Document::get_display_name() const
{
    return m_artboard != nullptr ? m_artboard->get_name() : m_name;
}

// With an artboard bound the rename goes to the artboard and m_name keeps its value. An unchanged
// name returns early, so handlers are not called for it.
void Document::set_name(const std::wstring& name)
{
    if (m_artboard != nullptr)
    {
        if (name == m_artboard->get_name())
            return;
        m_artboard->set_name(name);
    }
    else
    {
        if (name == m_name)
            return;
        m_name = name;
    }
    raise(on_name_changed);
}

// ---- Export channels and result caches ----

void Document::set_export_channels(std::uint64_t mask)
{
    if (mask == m_result_caches.get_mask())
        return;
    Zelk::DeferredException deferred;
    std::vector<ResultCacheList::Entry> old;
    // The list hands back the entries that the new mask drops: going from mask 3 to mask 1 returns
    // the one for channel bit 2. A failure here is held so that the remaining caches are still
    // refreshed.
    deferred.run([&] { old = m_result_caches.set_mask(mask); });
    update_result_caches();
    // The caches dropped from the list are freed once the others are refreshed.
    old.clear();
    deferred.raise_if_any();
}

void Document::update_result_caches()
{
    if (!m_data_exchange)
        return;
    const bool progressive = PVNLib::is_progressive_rendering(m_services.get_options().get_progressive_passes());
    m_result_caches.update(*m_data_exchange, progressive);
}

std::uint64_t Document::get_current_channel() const
{
    // A set index outside the array falls back to channel 1. A negative value would become a huge
    // index in the cast and take the same path.
    const std::size_t set = static_cast<std::size_t>(m_channels_settings.set);
    return set < m_channel_sets.size() ? m_channel_sets[set].current : 1;
}

// ---- Rendering objects ----

void Document::create_rendering_manager(DocumentServices& services)
{
    PVNLib::DataExchangeStorageBase* storage =
        m_artboard != nullptr ? static_cast<PVNLib::DataExchangeStorageBase*>(m_artboard->get_data_exchange_storage())
                              : services.get_data_exchange_storage();
    // The new manager is complete before the old one is replaced, so a failure here leaves the old
    // one in use. After a replacement create_preview_rendering_storage has to run again, because
    // an existing storage was built on the old manager's root map.
    std::unique_ptr<PVNLib::RenderingManager> manager =
        services.create_rendering_manager(m_data_exchange.get(), storage, false, true);
    std::unique_ptr<PVNLib::RenderingManager> old = std::move(m_rendering_manager);
    m_rendering_manager = std::move(manager);
    release_object(old);
}

void Document::create_preview_rendering_storage(IGetVisibleRectGetter* getter, std::int32_t passes)
{
    if (!m_rendering_manager)
        throw Zelk::StateError(L"The document has no rendering manager.");
    // Rendering is stopped and the storage detached before it is freed, as the manager would
    // otherwise keep a pointer to a freed object.
    if (m_rendering_manager->has_rendering_storage())
    {
        m_rendering_manager->stop_rendering();
        m_rendering_manager->reset_rendering_storage();
    }
    release_object(m_preview_storage);
    update_result_caches();
    PVNLib::RenderableComponent* root = &m_rendering_manager->get_component_manager().get_root_map();
    m_preview_storage = std::make_unique<PreviewRenderingStorage>(this, getter, root, passes);
    // The storage learns its export channels before the manager receives it, so it is never
    // attached without them.
    m_preview_storage->set_export_channels(get_export_channels());
    m_rendering_manager->set_rendering_storage(m_preview_storage.get());
}

// Rendering stops first, then the manager goes, and the storage it points to goes last. A failed
// stop is held, and both objects are still released.
void Document::release_rendering()
{
    Zelk::DeferredException deferred;
    if (m_rendering_manager)
    {
        if (m_rendering_manager->has_rendering_storage())
            deferred.run([&] { m_rendering_manager->stop_rendering(); });
        deferred.run([&] { release_object(m_rendering_manager); });
    }
    deferred.run([&] { release_object(m_preview_storage); });
    deferred.raise_if_any();
}

bool Document::is_render_ready() const
{
    return m_rendering_manager && m_preview_storage && m_filter != nullptr;
}

void Document::update_relative_size(bool keep)
{
    if (keep || !is_render_ready())
        return;
    // The effective settings are the renderer's validated ones: size and sampling rate are finite and positive.
    const PVNLib::RenderingSettings settings = m_rendering_manager->get_settings(true);
    // For an output of 800 x 600, a size of 1000 and a sampling rate of 2 this gives 600 / (1000 /
    // 2) = 1.2.
    m_relative_size = static_cast<double>(std::min(settings.output_width, settings.output_height)) /
                      (settings.size / settings.sampling_rate);
}

} // namespace PVN
