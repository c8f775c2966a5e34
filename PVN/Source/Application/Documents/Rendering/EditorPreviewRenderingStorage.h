// The work queue of the filter editor's preview. It renders the filter's root map, or the component the user
// locked the preview on. A component whose samplable source is a map renders as an image over the active
// document's result caches with the progressive, visible-first queue of the document preview; one whose source is
// a curve renders as a 520 × 520 curve plot, in 17 vertical strips when the curve depends on a map.
#pragma once

#include "Application/Documents/Rendering/GridRenderingStorage.h"

#include "PVNLib/Imaging/RenderingBlock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{
class ComponentManager;
class FilterComponent;
}

namespace PVN
{

class DocumentServices;

class Document;

class EditorPreviewRenderingStorage : public GridRenderingStorage
{
public:
    enum Mode : std::int32_t
    {
        MODE_MAP = 1,
        MODE_CURVE = 2,
    };

    static constexpr std::int32_t CURVE_SIZE = 520;
    static constexpr std::int32_t STRIP_WIDTH = 32;
    static constexpr std::int32_t STRIP_COUNT = 17;

    // The getter gives the editor preview's visible image rectangle; the services' active document holds the
    // result caches.
    EditorPreviewRenderingStorage(DocumentServices& services, IGetVisibleRectGetter* getter, std::int32_t passes);
    ~EditorPreviewRenderingStorage() override;

    std::uint32_t get_rendering_flags(std::uint64_t& value) const override;
    // Stores the mask and gives it to the active document, whose result caches the map preview fills.
    void set_export_channels(std::uint64_t channels) override;
    PVNLib::RenderTarget get_render_target(const QueueItem& item) const override;
    PVNLib::RenderTarget get_mutable_render_target(const QueueItem& item) override;
    // Curve mode: every block of the item's target starts empty.
    void item_starting(const QueueItem& item) override;
    // A blank filter was created or another filter loaded: the root and the lock move to the new filter's
    // components of the same names (the root map, and no lock, when it has none).
    void filter_created(PVNLib::ComponentManager* manager) override;
    void build_queue() override;
    bool is_pass_complete(std::int32_t pass) const override;

    // The root rendered while the preview is not locked; null or a component with a samplable source.
    void set_root_component(PVNLib::RenderableComponent* component);
    PVNLib::RenderableComponent* get_root_component() const { return get_root(); }
    PVNLib::RenderableComponent* get_active_root() const;
    bool is_locked() const { return m_locked; }
    void lock_preview(PVNLib::FilterComponent* component);
    void unlock_preview();
    // Map or curve, by the samplable source of the active root.
    std::int32_t get_mode() const;

    void build_map_queue();
    void build_curve_queue();

    const PVNLib::RenderingBlock& get_curve_block() const { return *m_curve_block; }
    const std::vector<std::unique_ptr<PVNLib::RenderingBlock>>& get_strip_blocks() const { return m_strips; }

    // Whether a curve's output depends on a map: one of its visible connected inputs is fed by a map or by
    // a curve that depends on a map.
    static bool depends_on_map(const PVNLib::RenderableComponent& component);

protected:
    PVNLib::ResultBitmapCache* get_channel_cache(std::uint64_t channel) const override;
    Zelk::Graphics::IntRect get_image_rect() const override;
    PVNLib::RenderableComponent* get_queue_root() const override { return get_active_root(); }

private:
    Document& get_document() const;

    DocumentServices& m_services;
    PVNLib::RenderingBlock* find_curve_block(const QueueItem& item) const;
    PVNLib::RenderTarget get_curve_target(const QueueItem& item) const;

    std::vector<std::unique_ptr<PVNLib::RenderingBlock>> m_strips;
    std::unique_ptr<PVNLib::RenderingBlock> m_curve_block;
    bool m_locked = false;
    PVNLib::RenderableComponent* m_lock_target = nullptr;
    // The names of the root and of the lock target, which outlive the filter their components belong to.
    std::wstring m_root_name;
    std::wstring m_lock_name;
};

} // namespace PVN
