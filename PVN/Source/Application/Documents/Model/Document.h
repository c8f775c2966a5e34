// The model behind one preview tab of the browser: the filter shown, the document's own source image (its
// data exchange), the export channels with one result cache each, and the rendering manager and preview
// rendering storage that render the preview. A document either stands alone or shows an artboard of the open
// project, which then gives it its name, its blank image with the image settings and its image storage.
#pragma once

#include "Application/Documents/Model/ResultCacheList.h"

#include "PVNLib/Graph/RenderingSettings.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace PVNLib
{
class DataExchange;
class FilterInfo;
class Preset;
}

namespace PVN
{

class Artboard;
class DocumentServices;
class IGetVisibleRectGetter;
class PreviewRenderingStorage;

class Document : public Zelk::Object
{
public:
    // Which channels of one export channels set the browser offers, and which one is current.
    struct ChannelSet
    {
        std::uint64_t mask = 1;
        std::uint64_t current = 1;
        bool initialised = false;
    };

    explicit Document(DocumentServices& services);
    Document(DocumentServices& services, const std::wstring& name);
    // Bound to the artboard, over its project's services: its name and a blank image of its size, colour and
    // image settings.
    explicit Document(Artboard& artboard);
    ~Document() override;

    // The artboard's blank picture: an image source of its size and colour, with its gamma and dithering.
    static std::unique_ptr<PVNLib::DataExchange> make_artboard_data_exchange(const Artboard& artboard);

    // The handlers, the rendering objects, the data exchange and the result caches; a failing step is held and
    // the later ones still run (a failing cache release ends the walk over the caches), then the first failure
    // passes out and the document stays unreleased, so that a second release can finish the work.
    void release() override;
    void dispose() override;

    // A new document with the filter reference, a copy of the data exchange, the channel sets and settings,
    // the flags and the artboard reference of this one, under the new name.
    std::unique_ptr<Document> clone(const std::wstring& name) const;

    // ---- Notifications ----
    PVNLib::UIEvent on_filter_changed;
    PVNLib::UIEvent on_name_changed;
    PVNLib::UIEvent on_data_exchange_changed;

    // ---- Filter ----
    PVNLib::FilterInfo* get_filter() const { return m_filter; }
    // Loads the filter into the rendering manager (which must exist).
    void set_filter(PVNLib::FilterInfo* filter);
    void reset_filter();
    // Replaces the filter reference without loading it or notifying (the library reloaded the same filter).
    void replace_filter(PVNLib::FilterInfo* filter) { m_filter = filter; }
    void apply_preset(PVNLib::Preset* preset);
    const PVNLib::RenderingSettings::ChannelsSettings& get_channels_settings() const { return m_channels_settings; }
    void set_channels_settings(const PVNLib::RenderingSettings::ChannelsSettings& settings);

    // ---- Source image and binding ----
    PVNLib::DataExchange* get_data_exchange() const { return m_data_exchange.get(); }
    // Takes the exchange; the rendering manager gets it before the old one is freed, so a manager that refuses
    // it (rendering in progress) leaves the document as it was (the new exchange is then freed).
    void set_data_exchange(std::unique_ptr<PVNLib::DataExchange> data_exchange);
    Artboard* get_artboard() const { return m_artboard; }
    void set_artboard(Artboard* artboard) { m_artboard = artboard; }
    void clear_artboard_thumbnail_hold();

    // ---- Name ----
    // The artboard's name when one is bound, else the document's own.
    const std::wstring& get_display_name() const;
    const std::wstring& get_name() const { return m_name; }
    void set_name(const std::wstring& name);

    // ---- Export channels and result caches ----
    std::uint64_t get_export_channels() const { return m_result_caches.get_mask(); }
    void set_export_channels(std::uint64_t mask);
    void update_result_caches();
    PVNLib::ResultBitmapCache* get_result_cache(std::uint64_t channel) const { return m_result_caches.get(channel); }
    const ResultCacheList& get_result_caches() const { return m_result_caches; }
    std::array<ChannelSet, 8>& get_channel_sets() { return m_channel_sets; }
    // The current channel bit of the current channels set.
    std::uint64_t get_current_channel() const;

    // ---- Rendering objects ----
    void create_rendering_manager(DocumentServices& services);
    void create_preview_rendering_storage(IGetVisibleRectGetter* getter, std::int32_t passes);
    void release_rendering();
    bool is_render_ready() const;
    PVNLib::RenderingManager* get_rendering_manager() const { return m_rendering_manager.get(); }
    PreviewRenderingStorage* get_preview_storage() const { return m_preview_storage.get(); }

    // ---- Flags and values ----
    bool is_draft_mode() const { return m_draft_mode; }
    void set_draft_mode(bool draft) { m_draft_mode = draft; }
    bool is_reduced_preview() const { return m_reduced_preview; }
    void set_reduced_preview(bool reduced) { m_reduced_preview = reduced; }
    bool is_in_export_run() const { return m_in_export_run; }
    void set_in_export_run(bool in_run) { m_in_export_run = in_run; }
    const std::wstring& get_standard_image_id() const { return m_standard_image_id; }
    void set_standard_image_id(const std::wstring& id) { m_standard_image_id = id; }
    bool get_saved_proxy_state() const { return m_saved_proxy_state; }
    void set_saved_proxy_state(bool state) { m_saved_proxy_state = state; }
    bool get_saved_draft_mode() const { return m_saved_draft_mode; }
    void set_saved_draft_mode(bool draft) { m_saved_draft_mode = draft; }
    // min(output width, output height) / (size / sampling rate) of the effective settings, unless keep is set;
    // a size or rate of 0 keeps the stored value.
    void update_relative_size(bool keep);
    double get_relative_size() const { return m_relative_size; }

private:
    void raise(PVNLib::UIEvent& event);

    DocumentServices& m_services;
    PVNLib::FilterInfo* m_filter = nullptr;
    std::unique_ptr<PreviewRenderingStorage> m_preview_storage;
    std::unique_ptr<PVNLib::RenderingManager> m_rendering_manager;
    std::unique_ptr<PVNLib::DataExchange> m_data_exchange;
    std::array<ChannelSet, 8> m_channel_sets;
    ResultCacheList m_result_caches;
    PVNLib::RenderingSettings::ChannelsSettings m_channels_settings;
    double m_relative_size = 0.0;
    std::wstring m_standard_image_id;
    std::wstring m_name = L"Image";
    bool m_saved_proxy_state = false;
    bool m_in_export_run = false;
    Artboard* m_artboard = nullptr;
    bool m_reduced_preview = false;
    bool m_draft_mode = false;
    bool m_saved_draft_mode = false;
};

} // namespace PVN
