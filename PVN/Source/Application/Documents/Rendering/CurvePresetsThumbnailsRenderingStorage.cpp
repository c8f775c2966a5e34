#include "Application/Documents/Rendering/CurvePresetsThumbnailsRenderingStorage.h"

#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/FilterComponent.h"
#include "PVNLib/Graph/SamplableComponent.h"

#include "Zelk_Core/Strings.h"

#include <algorithm>

namespace PVN
{

CurvePresetsThumbnailsRenderingStorage::CurvePresetsThumbnailsRenderingStorage(std::int32_t width, std::int32_t height)
    : ThumbnailRenderingStorage(L"curve preset", width, height, 0, false)
{
}

CurvePresetsThumbnailsRenderingStorage::~CurvePresetsThumbnailsRenderingStorage()
{
    prepare_destruction();
}

void CurvePresetsThumbnailsRenderingStorage::release()
{
    const bool listed = !m_names.empty();
    ThumbnailRenderingStorage::release();
    if (listed)
        throw Zelk::RuntimeError(
            Zelk::Strings::format(L"Component manager was not resetted of curve preset rendering storage %p.",
                                  static_cast<const void*>(this)));
}

void CurvePresetsThumbnailsRenderingStorage::check_manager() const
{
    if (m_manager == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(
            L"Missing component manager in curve presets rendering storage %p.", static_cast<const void*>(this)));
}

void CurvePresetsThumbnailsRenderingStorage::set_component_manager(PVNLib::ComponentManager* manager)
{
    if (m_manager != nullptr)
        clear();
    m_manager = manager;
}

bool CurvePresetsThumbnailsRenderingStorage::add_preset(const std::wstring& name)
{
    check_manager();
    if (std::any_of(m_names.begin(), m_names.end(), [&](const Listed& listed) { return listed.name == name; }))
        return false;
    // The component is looked up before the name is listed: a missing one leaves the list as it was. The
    // curve presets of a blank filter are no named components; they come through the manager's references.
    const bool curve_preset = m_manager->is_curve_preset(name);
    PVNLib::RenderableComponent* component = nullptr;
    if (curve_preset)
        component = m_manager->get_curve_preset(name);
    else
        component = dynamic_cast<PVNLib::RenderableComponent*>(m_manager->find_component(name));
    if (component == nullptr)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Curve preset component '%ls' could not be found in curve "
                                                        L"presets rendering storage %p.",
                                                        name.c_str(), static_cast<const void*>(this)));
    bool added = false;
    try
    {
        added = add_queue_item(0, 0, nullptr, component, 0, nullptr, m_names.size());
        m_names.push_back({name, curve_preset});
    }
    catch (...)
    {
        if (curve_preset)
            m_manager->unreference_curve_preset(name);
        throw;
    }
    return added;
}

void CurvePresetsThumbnailsRenderingStorage::clear()
{
    check_manager();
    for (const Listed& listed : m_names)
    {
        if (listed.curve_preset)
            m_manager->unreference_curve_preset(listed.name);
        else
            m_manager->remove_component(listed.name);
    }
    m_names.clear();
}

const std::wstring& CurvePresetsThumbnailsRenderingStorage::get_preset_name(std::uint64_t index) const
{
    if (index >= m_names.size())
        throw Zelk::StateError(
            Zelk::Strings::format(L"Curve preset index %llu is out of range for rendering storage %p.",
                                  static_cast<unsigned long long>(index), static_cast<const void*>(this)));
    return m_names[index].name;
}

void CurvePresetsThumbnailsRenderingStorage::do_rebuild_queue(std::int32_t, std::uint64_t)
{
    reorder_queue();
}

void CurvePresetsThumbnailsRenderingStorage::rebuild_queue()
{
    // The restart step of the base: the check, the own rebuild, every item marked for preparation.
    check_not_rendering();
    do_rebuild_queue(0, 0);
    std::vector<QueueItem> items(get_queue().begin(), get_queue().end());
    for (QueueItem& item : items)
        item.prepare_components = true;
    set_queue(items);
    reorder_queue();
}

} // namespace PVN
