#include "Application/Documents/Rendering/EditorPreviewRenderingStorage.h"

#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Rendering/ProgressiveQueue.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Graph/ComponentInterface.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/ConnectionPoint.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Strings.h"


namespace PVN
{

bool EditorPreviewRenderingStorage::depends_on_map(const PVNLib::RenderableComponent& component)
{
    // The model's answer for the component's samplable source: a map depends on a map, a curve when one of its
    // visible connected inputs does.
    if (!component.has_samplable_source())
        return false;
    const PVNLib::RenderableComponent* source = component.get_samplable_source();
    return source != nullptr && source->depends_on_position();
}

EditorPreviewRenderingStorage::EditorPreviewRenderingStorage(DocumentServices& services, IGetVisibleRectGetter* getter,
                                                             std::int32_t passes)
    : GridRenderingStorage(getter, nullptr, passes, false), m_services(services)
{
    m_curve_block = std::make_unique<PVNLib::RenderingBlock>(
        PVNLib::RenderingBlock::Rectangle{0, 0, CURVE_SIZE, CURVE_SIZE}, false, false);
    for (std::int32_t i = 0; i < STRIP_COUNT; ++i)
    {
        const std::int32_t left = STRIP_WIDTH * i;
        const std::int32_t width = std::min(STRIP_WIDTH, CURVE_SIZE - left);
        m_strips.push_back(std::make_unique<PVNLib::RenderingBlock>(
            PVNLib::RenderingBlock::Rectangle{left, 0, left + width, CURVE_SIZE}, false, false));
    }
}

EditorPreviewRenderingStorage::~EditorPreviewRenderingStorage()
{
    prepare_destruction();
}

Document& EditorPreviewRenderingStorage::get_document() const
{
    Document* document = m_services.get_active_document();
    if (document == nullptr)
        throw Zelk::StateError(L"No active document for the editor preview.");
    return *document;
}

PVNLib::ResultBitmapCache* EditorPreviewRenderingStorage::get_channel_cache(std::uint64_t channel) const
{
    return get_document().get_result_cache(channel);
}

Zelk::Graphics::IntRect EditorPreviewRenderingStorage::get_image_rect() const
{
    return get_document().get_data_exchange()->get_image_rect();
}

PVNLib::RenderableComponent* EditorPreviewRenderingStorage::get_active_root() const
{
    return m_locked ? m_lock_target : get_root();
}

std::int32_t EditorPreviewRenderingStorage::get_mode() const
{
    PVNLib::RenderableComponent* root = get_active_root();
    if (root == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Root component not initialized in rendering storage %ls.",
                                                     Zelk::describe_object(this).c_str()));
    PVNLib::RenderableComponent* source = root->get_samplable_source();
    if (dynamic_cast<PVNLib::Map*>(source) != nullptr)
        return MODE_MAP;
    if (dynamic_cast<PVNLib::Curve*>(source) != nullptr)
        return MODE_CURVE;
    throw Zelk::StateError(
        Zelk::Strings::format(L"Unexpected root source type %ls.", Zelk::describe_object(source).c_str()));
}

std::uint32_t EditorPreviewRenderingStorage::get_rendering_flags(std::uint64_t&) const
{
    bool single_item_start = true;
    if (get_mode() == MODE_CURVE)
        single_item_start = depends_on_map(*get_active_root());
    return FLAG_PARALLEL_ITEMS | (single_item_start ? FLAG_PROGRESSIVE : 0u);
}

void EditorPreviewRenderingStorage::set_export_channels(std::uint64_t channels)
{
    GridRenderingStorage::set_export_channels(channels);
    get_document().set_export_channels(channels);
}

PVNLib::RenderingBlock* EditorPreviewRenderingStorage::find_curve_block(const QueueItem& item) const
{
    if (!depends_on_map(*get_active_root()))
        return m_curve_block.get();
    for (const auto& strip : m_strips)
        if (strip->get_rectangle().x0 == item.origin_x && strip->get_rectangle().y0 == item.origin_y)
            return strip.get();
    throw Zelk::StateError(
        Zelk::Strings::format(L"Unable to find rendering block for queue item (%i;%i) in editor rendering storage %p.",
                              item.origin_x, item.origin_y, static_cast<const void*>(this)));
}

PVNLib::RenderTarget EditorPreviewRenderingStorage::get_curve_target(const QueueItem& item) const
{
    PVNLib::RenderTarget target;
    target.add(1, find_curve_block(item));
    return target;
}

PVNLib::RenderTarget EditorPreviewRenderingStorage::get_render_target(const QueueItem& item) const
{
    if (get_mode() == MODE_CURVE)
        return get_curve_target(item);
    return GridRenderingStorage::get_render_target(item);
}

PVNLib::RenderTarget EditorPreviewRenderingStorage::get_mutable_render_target(const QueueItem& item)
{
    if (get_mode() == MODE_CURVE)
        return get_curve_target(item);
    return GridRenderingStorage::get_mutable_render_target(item);
}

void EditorPreviewRenderingStorage::item_starting(const QueueItem& item)
{
    if (get_mode() != MODE_CURVE)
        return;
    get_mutable_render_target(item).for_each([](PVNLib::RenderingBlock& block, std::uint64_t) { block.reset(); });
}

void EditorPreviewRenderingStorage::filter_created(PVNLib::ComponentManager* manager)
{
    // The components shown belonged to the filter that went: the new filter's components of the same names
    // take their place, its root map the root's when it has none, and the lock ends when its component is gone.
    const auto counterpart = [&](const std::wstring& name) -> PVNLib::RenderableComponent* {
        auto* found =
            dynamic_cast<PVNLib::RenderableComponent*>(name.empty() ? nullptr : manager->find_component(name));
        return found != nullptr && found->has_samplable_source() ? found : nullptr;
    };
    PVNLib::RenderableComponent* root = counterpart(m_root_name);
    set_root_component(root != nullptr ? root : &manager->get_root_map());
    m_lock_target = m_locked ? counterpart(m_lock_name) : nullptr;
    m_locked = m_lock_target != nullptr;
    if (!m_locked)
        m_lock_name.clear();
}

void EditorPreviewRenderingStorage::set_root_component(PVNLib::RenderableComponent* component)
{
    if (component != nullptr && !component->has_samplable_source())
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Component %ls cannot be the root component of the preview because it does not have samplable source",
            Zelk::describe_object(component).c_str()));
    set_root(component);
    m_root_name = component != nullptr ? component->get_name() : std::wstring();
}

void EditorPreviewRenderingStorage::lock_preview(PVNLib::FilterComponent* component)
{
    if (dynamic_cast<PVNLib::NonRenderableComponent*>(component) != nullptr)
        throw Zelk::LogicError(L"Non-renderable component cannot be locked.");
    auto* renderable = dynamic_cast<PVNLib::RenderableComponent*>(component);
    if (renderable == nullptr || !renderable->has_samplable_source())
        throw Zelk::ArgumentError(Zelk::Strings::format(
            L"Component %ls cannot be the lock target of the preview because it does not have samplable source.",
            Zelk::describe_object(component).c_str()));
    check_not_rendering();
    m_locked = true;
    m_lock_target = renderable;
    m_lock_name = renderable->get_name();
}

void EditorPreviewRenderingStorage::unlock_preview()
{
    check_not_rendering();
    if (!m_locked)
        throw Zelk::StateError(L"Unable to unlock preview because it was not locked.");
    m_locked = false;
    m_lock_target = nullptr;
    m_lock_name.clear();
}

void EditorPreviewRenderingStorage::build_queue()
{
    // Also while the preview is locked: the queue is built for a filter whose root is set.
    if (get_root() == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Root component not initialized in rendering storage %ls.",
                                                     Zelk::describe_object(this).c_str()));
    if (get_mode() == MODE_MAP)
        build_map_queue();
    else
        build_curve_queue();
}

void EditorPreviewRenderingStorage::build_map_queue()
{
    const std::int32_t mode = get_mode();
    if (mode != MODE_MAP)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Incompatible rendering storage mode %i (expected %i)", mode, MODE_MAP));
    build_queue_internal();
}

void EditorPreviewRenderingStorage::build_curve_queue()
{
    const std::int32_t mode = get_mode();
    if (mode != MODE_CURVE)
        throw Zelk::StateError(
            Zelk::Strings::format(L"Incompatible rendering storage mode %i (expected %i)", mode, MODE_CURVE));
    PVNLib::RenderableComponent* root = get_active_root();
    Zelk::checked_cast<PVNLib::Curve>(root->get_samplable_source());
    const auto item_at = [&](std::int32_t x, std::int32_t y) {
        QueueItem item;
        item.origin_x = x;
        item.origin_y = y;
        item.source = root;
        item.ignore_invalid_pass = !are_results_reset();
        item.prepare_components = true;
        return item;
    };
    std::vector<QueueItem> items;
    if (depends_on_map(*root))
    {
        for (const auto& strip : m_strips)
            items.push_back(item_at(strip->get_rectangle().x0, strip->get_rectangle().y0));
    }
    else
        items.push_back(item_at(0, 0));
    std::erase_if(items, [this](const QueueItem& item) { return ProgressiveQueue::is_completed(*this, item); });
    set_queue(items);
}

bool EditorPreviewRenderingStorage::is_pass_complete(std::int32_t pass) const
{
    return get_mode() == MODE_MAP && GridRenderingStorage::is_pass_complete(pass);
}

} // namespace PVN
