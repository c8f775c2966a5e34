#include "Application/Editor/EditorMirrorSet.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Graph/ComponentDispatcher.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"

namespace PVN
{

EditorMirrorSet::EditorMirrorSet() = default;
EditorMirrorSet::~EditorMirrorSet() = default;

void EditorMirrorSet::clear()
{
    m_copies.fill(nullptr);
}

void EditorMirrorSet::apply(const Change& change)
{
    static const std::vector<Copy> every_copy{EDITOR,         PREVIEW, PRESETS, FILTER_CONTROLS, COMPONENT_SETTINGS,
                                              CONTROL_PREVIEW};
    apply(every_copy, change);
}

void EditorMirrorSet::apply(const std::vector<Copy>& order, const Change& change)
{
    for (const Copy copy : order)
    {
        PVNLib::RenderingManager* manager = m_copies[copy];
        if (manager == nullptr || !manager->has_filter())
            continue;
        try
        {
            change(manager->get_component_manager(), copy);
        }
        catch (const Zelk::Exception& error)
        {
            if (copy == EDITOR)
                throw;
            const std::wstring message = L"A change reached only some copies of the filter (" + error.get_message() +
                                         L"); they were made equal to the editor's again.";
            resynchronise();
            if (m_log)
                m_log(message);
            else
                Zelk::Kernel::log_message(message + L"\n");
            return;
        }
    }
}

std::unique_ptr<PVNLib::FilterInfo> EditorMirrorSet::snapshot(PVNLib::ComponentManager& master)
{
    auto root = std::make_unique<PVNLib::Serialization::DataItem>(L"Filter");
    PVNLib::TheComponentDispatcher& dispatcher = master.get_component_dispatcher();
    if (dispatcher.has_custom_classes())
        dispatcher.save_custom_classes(*root, master);
    master.save(*root);
    std::unique_ptr<PVNLib::FilterInfo> filter = PVNLib::FilterInfo::create();
    filter->set_new_data(std::move(root));
    return filter;
}

void EditorMirrorSet::resynchronise()
{
    PVNLib::RenderingManager* master = m_copies[EDITOR];
    if (master == nullptr || !master->has_filter())
        return;
    m_snapshots.push_back(snapshot(master->get_component_manager()));
    for (std::size_t index = EDITOR + 1; index < COPY_COUNT; ++index)
        if (PVNLib::RenderingManager* copy = m_copies[index])
        {
            const bool rendering = copy->has_rendering_storage();
            if (rendering)
                copy->stop_rendering();
            copy->reload_filter(m_snapshots.back().get());
        }
}

} // namespace PVN
