#include "Application/Documents/Fetching/FetchingTask.h"

#include "Application/Documents/Fetching/FetchingManager.h"
#include "Application/Documents/Fetching/IPreviewImageSink.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ImageBitmapCache.h"
#include "PVNLib/Imaging/RenderingSkipped.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"

#include <memory>
#include <thread>

namespace PVN
{

bool FetchingTask::equals(const Zelk::OS::Task& other) const
{
    return dynamic_cast<const FetchingTask*>(&other) != nullptr;
}

void FetchingTask::copy_cell(const FetchingStartEvent& event)
{
    if (event.m_sink == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"Filter preview not set for fetching manager %ls.",
                                                     Zelk::describe_object(event.m_manager).c_str()));
    const Zelk::SharedObjectRef<PVNLib::ImageBitmapCache> cache = event.m_data_exchange->get_working_image_cache();
    if (cache->is_solid_color())
    {
        double color[4];
        cache->get_solid_color(color);
        event.m_sink->fill_image_rect(color, cache->get_cell_rect(event.m_item.x, event.m_item.y));
        return;
    }
    event.m_sink->fetch_image_block(cache->get_image_block(event.m_item.x, event.m_item.y));
}

void FetchingTask::release_cells(IPreviewImageSink* sink, PVNLib::DataExchange* data_exchange)
{
    Zelk::DeferredException deferred;
    if (sink != nullptr)
        deferred.run([&] { sink->release_thread_cells(); });
    if (data_exchange != nullptr)
    {
        deferred.run([&] { data_exchange->get_working_image_cache()->release_current_cell(); });
        deferred.run([&] { data_exchange->get_image_cache()->release_current_cell(); });
    }
    deferred.raise_if_any();
}

bool FetchingTask::process(Zelk::OS::Environment& environment)
{
    const FetchingStartEvent& start = m_start;
    post_outcome(environment, start);
    // The task removes itself once its cell is told; removing it frees this object, so nothing of it is used
    // afterwards.
    environment.remove_task(*this);
    return true;
}

void FetchingTask::post_outcome(Zelk::OS::Environment& environment, const FetchingStartEvent& start)
{
    Zelk::Exception* failure = nullptr;
    struct Call
    {
        const FetchingStartEvent* start;
        bool skipped;
    } call{&start, false};
    const bool copied = Zelk::Kernel::guarded_call(
        [](void* argument) {
            auto& call = *static_cast<Call*>(argument);
            try
            {
                copy_cell(*call.start);
            }
            catch (const PVNLib::RenderingSkipped&)
            {
                call.skipped = true;
            }
        },
        &call, &failure, [](Zelk::Exception*&) { return false; });
    std::unique_ptr<Zelk::Exception> owned(failure);
    try
    {
        release_cells(start.m_sink, start.m_data_exchange);
    }
    catch (const Zelk::Exception&)
    {
    }
    if (copied && call.skipped)
    {
        // Another thread is filling the cell: no failure, the cell comes back after the others. The pause keeps
        // a lone cell from circling between the threads while a slow fill lasts.
        std::this_thread::sleep_for(SKIP_PAUSE);
        start.m_reply_environment->post_event(FetchingCompleteEvent(&environment, start, FetchingCompleteEvent::RETRY));
        return;
    }
    if (copied)
    {
        start.m_reply_environment->post_event(
            FetchingCompleteEvent(&environment, start, FetchingCompleteEvent::COPIED));
        return;
    }
    if (start.m_item.failures < MAX_RETRIES)
    {
        FetchingStartEvent retry = start;
        ++retry.m_item.failures;
        start.m_reply_environment->post_event(FetchingCompleteEvent(&environment, retry, FetchingCompleteEvent::RETRY));
        return;
    }
    const Zelk::RuntimeError unknown(L"The copy of a source image cell failed.");
    const Zelk::Exception& error = owned ? static_cast<const Zelk::Exception&>(*owned) : unknown;
    start.m_reply_environment->post_event(FetchingExceptionEvent(error, &environment, start));
}

} // namespace PVN
