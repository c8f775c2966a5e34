#include "PVNLib/Rendering/RenderingTask.h"

#include "PVNLib/Filters/Preset.h"
#include "PVNLib/Graph/ComponentManager.h"
#include "PVNLib/Graph/Curve.h"
#include "PVNLib/Graph/ExportChannels.h"
#include "PVNLib/Graph/Map.h"
#include "PVNLib/Graph/Renderer.h"
#include "PVNLib/Graph/RootComponent.h"
#include "PVNLib/Imaging/RenderingSkipped.h"
#include "PVNLib/Rendering/RenderingManager.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/Threading.h"

#include <memory>
#include <set>
#include <string>

namespace PVNLib
{

using QueueItem = RenderingStorage::QueueItem;
using Zelk::OS::Environment;

namespace
{

// Renders the item into its target: a map (the root into the storage's export channels, a preset into its one
// channel) or a curve.
RenderResult render_target(const RenderingStartEvent& event, RenderableComponent* component, RenderingStorage& storage,
                           Renderer& renderer)
{
    RenderingManager& manager = *event.m_manager;
    const QueueItem& item = event.m_item;
    RenderResult result = RenderResult::done;
    if (auto* map = dynamic_cast<Map*>(component))
    {
        uint64_t channels = dynamic_cast<RootComponent*>(map) != nullptr ? storage.get_export_channels() : 1;
        // A preset renders the one channel it was stored with.
        if (item.preset != nullptr)
            channels = ExportRenderingInfo::ExportChannelInfo::get_channel_mask(
                static_cast<int32_t>(item.preset->get_settings().m_map_type));
        RenderTarget target = storage.get_mutable_render_target(item);
        MapRenderRequest request;
        request.start_pass = storage.get_start_pass();
        request.end_pass = storage.get_end_pass();
        request.pass = item.pass;
        request.jump_ahead = item.jump_ahead;
        request.ignore_invalid_pass = item.ignore_invalid_pass;
        request.reset_progressive_info = item.reset_progressive_info;
        request.prepare_components = item.prepare_components;
        request.channels = channels;
        request.output = static_cast<RenderOutput>(manager.get_output_type());
        result = renderer.render(target, *map, request);
    }
    else if (auto* curve = dynamic_cast<Curve*>(component))
    {
        RenderTarget target = storage.get_mutable_render_target(item);
        result = renderer.render(target, *curve, 0, true, item.prepare_components);
    }
    else
        throw Zelk::StateError(
            Zelk::Strings::format(L"Unexpected sampling source component type %ls.",
                                  Zelk::describe_object(component != nullptr ? component : item.source).c_str()));
    return result;
}

} // namespace

bool RenderingTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const RenderingTask*>(&other) != nullptr;
}

RenderResult RenderingTask::render_item(const RenderingStartEvent& event, std::set<std::wstring>& missing_images)
{
    RenderingManager& manager = *event.m_manager;
    const QueueItem& item = event.m_item;
    RenderableComponent* component =
        item.source != nullptr ? item.source->get_samplable_source() : &manager.get_component_manager().get_root_map();
    RenderingStorage& storage = manager.get_rendering_storage();
    Renderer& renderer = *event.m_renderer;

    // A map's preset is applied here, on the worker's thread. Images it needs that are not loaded are given up
    // once the item has asked for them; before that they are reported and nothing renders.
    if (item.preset != nullptr && dynamic_cast<Map*>(component) != nullptr)
    {
        manager.apply_item_preset(item.preset);
        std::set<std::wstring> missing = manager.get_missing_root_images();
        if (!missing.empty())
        {
            if (!item.images_requested)
            {
                missing_images = std::move(missing);
                return RenderResult::done;
            }
            for (const std::wstring& id : missing)
                manager.drop_preset_image(id);
        }
    }

    RenderResult result = RenderResult::done;
    try
    {
        // Taking the item's target may meet a cell that another thread fills: the item is left incomplete and
        // comes back, as a render that meets one does.
        try
        {
            result = render_target(event, component, storage, renderer);
        }
        catch (const RenderingSkipped&)
        {
            result = RenderResult::incomplete;
        }
        catch (const Zelk::Threading::ExecutionContext::Aborted& aborted)
        {
            // The render was stopped while a cache it reads was being filled by a render of its own (a blur's
            // input): the stop of this render, as the render reports one, not a failure.
            if (aborted.get_context() != &renderer.get_execution_context())
                throw;
            result = RenderResult::aborted;
        }
    }
    catch (...)
    {
        // The render's own failure is the one that goes on.
        try
        {
            storage.cleanup();
        }
        catch (const Zelk::Exception& error)
        {
            Zelk::Kernel::report_exception(error);
        }
        throw;
    }
    storage.cleanup();
    return result;
}

bool RenderingTask::process(Environment& environment)
{
    struct Call
    {
        const RenderingStartEvent* event;
        RenderResult result;
        std::set<std::wstring> missing_images;
    } call{&m_start_event, RenderResult::done, {}};
    Zelk::Exception* failure = nullptr;
    const bool done = Zelk::Kernel::guarded_call(
        [](void* argument) {
            auto* run = static_cast<Call*>(argument);
            run->result = render_item(*run->event, run->missing_images);
        },
        &call, &failure,
        // Workflow errors of the filter itself are reported to the user, not to the log.
        [](Zelk::Exception*& exception) { return dynamic_cast<RenderWorkflowException*>(exception) == nullptr; });
    std::unique_ptr<Zelk::Exception> owned(failure);

    Zelk::DeferredException deferred;
    deferred.run([&] {
        if (done && !call.missing_images.empty())
            m_start_event.m_reply_environment->post_event(
                MissingInputImagesEvent(&environment, m_start_event, call.missing_images));
        else if (done)
            m_start_event.m_reply_environment->post_event(
                RenderingCompleteEvent(&environment, m_start_event, call.result));
        else if (owned)
            m_start_event.m_reply_environment->post_event(RenderingExceptionEvent(*owned, &environment, m_start_event));
        else
            m_start_event.m_reply_environment->post_event(RenderingExceptionEvent(
                Zelk::RuntimeError(L"Rendering task failed without an exception."), &environment, m_start_event));
    });
    // The environment frees the task after this pass; nothing of it is used below.
    environment.remove_task(*this);
    deferred.raise_if_any();
    return true;
}

} // namespace PVNLib
