#include "Application/Documents/Rendering/EditorThumbnailsRenderingStorage.h"

#include "Application/Documents/Rendering/ThumbnailViews.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Map.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace PVN
{

EditorThumbnailsRenderingStorage::EditorThumbnailsRenderingStorage(IThumbnailWorkspace* workspace)
    : ThumbnailRenderingStorage(L"editor thumbnails", 0, 0, 0, true), m_workspace(workspace)
{
}

EditorThumbnailsRenderingStorage::~EditorThumbnailsRenderingStorage()
{
    prepare_destruction();
}

bool EditorThumbnailsRenderingStorage::add_component(PVNLib::RenderableComponent* component)
{
    return add_queue_item(0, 0, nullptr, component, 0, nullptr, 0);
}

void EditorThumbnailsRenderingStorage::remove_component_items(const std::wstring& name)
{
    check_not_rendering();
    std::vector<QueueItem> found;
    const auto collect = [&](const auto& list) {
        for (const QueueItem& item : list)
            if (item.source != nullptr && item.source->get_name() == name)
                found.push_back(item);
    };
    collect(get_queue());
    collect(get_requests());
    collect(get_completed());
    for (const QueueItem& item : found)
        remove_queue_item(item);
}

PVNLib::RenderingBlock& EditorThumbnailsRenderingStorage::find_block(const QueueItem& item) const
{
    PVNLib::RenderingBlock* block = m_workspace->get_preview_block(item.source);
    if (block == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing thumbnail block of component %ls.",
                                                     Zelk::describe_object(item.source).c_str()));
    return *block;
}

void EditorThumbnailsRenderingStorage::item_starting(const QueueItem& item)
{
    std::shared_ptr<PVNLib::RenderingBlock> block = m_workspace->share_preview_block(item.source);
    if (!block)
        throw Zelk::StateError(Zelk::Strings::format(L"Missing thumbnail block of component %ls.",
                                                     Zelk::describe_object(item.source).c_str()));
    m_started_item = item;
    m_started_block = std::move(block);
    ThumbnailRenderingStorage::item_starting(item);
}

bool EditorThumbnailsRenderingStorage::rendered_into(const QueueItem& item, const PVNLib::RenderingBlock& block) const
{
    return m_started_block.get() == &block && m_started_item.is_identical(item);
}

PVNLib::RenderTarget EditorThumbnailsRenderingStorage::make_target(const QueueItem& item, bool writing) const
{
    PVNLib::RenderTarget target;
    // The worker's target is the block taken when the item started; the read-only one is asked on the
    // interface thread, which owns the workspace.
    if (writing)
    {
        if (m_started_block == nullptr || !m_started_item.is_identical(item))
            throw Zelk::StateError(Zelk::Strings::format(L"Missing thumbnail block of component %ls.",
                                                         Zelk::describe_object(item.source).c_str()));
        target.add(1, m_started_block.get());
    }
    else
        target.add(1, &find_block(item));
    return target;
}

std::vector<PVNLib::RenderingStorage::QueueItem> EditorThumbnailsRenderingStorage::reorder(
    const std::vector<QueueItem>& items)
{
    // A component whose item the workspace no longer shows (moved into a group, the view gone to another level)
    // has no block to render into: its request leaves the queue, and showing the item again asks anew.
    std::vector<QueueItem> shown;
    for (const QueueItem& item : items)
        if (m_workspace->get_preview_block(item.source) != nullptr)
            shown.push_back(item);
    auto [visible, other] =
        split(shown, [this](const QueueItem& item) { return m_workspace->is_thumbnail_visible(item.source); });
    const PVNLib::RenderableComponent& root = m_workspace->get_component_manager().get_root_map();
    const std::less<const void*> identity;
    // Keys are taken once, so that the order is strict and stable from one reorder to the next.
    struct VisibleKey
    {
        bool selected;
        std::uint64_t depth;
        bool feeds_root;
    };
    std::vector<std::pair<VisibleKey, QueueItem>> keyed;
    for (const QueueItem& item : visible)
        keyed.push_back({{m_workspace->is_component_selected(item.source), item.source->get_downstream_depth(),
                          item.source->is_connected_to(&root, false)},
                         item});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        if (a.first.selected != b.first.selected)
            return a.first.selected;
        if (a.first.depth != b.first.depth)
            return a.first.depth > b.first.depth;
        if (a.first.feeds_root != b.first.feeds_root)
            return a.first.feeds_root;
        return identity(a.second.source, b.second.source);
    });
    const Zelk::Graphics::Rect view = m_workspace->get_visible_rect();
    const double view_x = (view.left.get_value() + view.right.get_value()) / 2;
    const double view_y = (view.top.get_value() + view.bottom.get_value()) / 2;
    std::vector<std::pair<double, QueueItem>> distant;
    for (const QueueItem& item : other)
    {
        const Zelk::Graphics::Rect rect = m_workspace->get_item_rectangle(item.source);
        const double x = (rect.left.get_value() + rect.right.get_value()) / 2 - view_x;
        const double y = (rect.top.get_value() + rect.bottom.get_value()) / 2 - view_y;
        const double distance = std::hypot(x, y);
        distant.push_back({std::isnan(distance) ? HUGE_VAL : distance, item});
    }
    std::stable_sort(distant.begin(), distant.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return identity(a.second.source, b.second.source);
    });
    std::vector<QueueItem> result;
    for (const auto& entry : keyed)
        result.push_back(entry.second);
    for (const auto& entry : distant)
        result.push_back(entry.second);
    return result;
}

} // namespace PVN
