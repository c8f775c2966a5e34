#include "Application/Panels/MapImageLoad.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"

namespace PVN
{

MapImageLoad::MapImageLoad(Zelk::OS::Environment& environment) : m_environment(environment)
{
}

MapImageLoad::~MapImageLoad()
{
    cancel();
}

void MapImageLoad::start(PVNLib::DataExchangeStorage& storage, const std::wstring& image_id, bool reload, Finish finish,
                         Progress progress, Canceled canceled)
{
    cancel();
    if (!m_registered)
    {
        add_handlers(m_environment);
        m_registered = true;
    }
    ++m_serial;
    m_image_id = image_id;
    m_reload = reload;
    m_finish = std::move(finish);
    m_progress = std::move(progress);
    m_canceled = std::move(canceled);
    storage.add_request({{image_id}, reload, &m_environment, this, m_serial, 0});
    m_storage = &storage;
}

void MapImageLoad::cancel()
{
    if (m_storage == nullptr)
        return;
    PVNLib::DataExchangeStorage* storage = m_storage;
    m_storage = nullptr;
    m_finish = nullptr;
    m_progress = nullptr;
    m_canceled = nullptr;
    const PVNLib::DataExchangeStorage::ImageRequest request{{m_image_id}, m_reload, &m_environment, this, m_serial, 0};
    // A request that has just ended is no longer the storage's; its answer is dropped by the serial, which moves
    // on so that only the answer to a running load matches it.
    ++m_serial;
    if (storage->has_request(request))
        storage->cancel_request(request);
}

bool MapImageLoad::take_complete(const PVNLib::FileProcessingCompleteEvent& event)
{
    // Another requester's answer, or the answer to a request given up since.
    if (event.m_source != this || event.m_tag != m_serial)
        return true;
    // The answer to the current request when no load waits for it (it was answered already).
    if (m_storage == nullptr || !m_finish)
        throw Zelk::StateError(L"No control for image loading is defined");
    m_storage = nullptr;
    m_progress = nullptr;
    m_canceled = nullptr;
    Finish finish = std::move(m_finish);
    m_finish = nullptr;
    if (finish)
        finish(event.m_succeeded && event.m_names.empty());
    return true;
}

bool MapImageLoad::take_progress(const PVNLib::FileProcessingProcessEvent& event)
{
    if (event.m_source != this || event.m_tag != m_serial || m_storage == nullptr || !m_progress)
        return true;
    // The handler may run a modal window whose loop ends this load: it works on its own copy.
    const Progress progress = m_progress;
    progress(static_cast<std::int32_t>(event.m_step), static_cast<std::int32_t>(event.m_step_count), event.m_id);
    return true;
}

bool MapImageLoad::take_canceled()
{
    if (m_storage == nullptr)
        return true;
    const Canceled canceled = std::move(m_canceled);
    cancel();
    if (canceled)
        canceled();
    return true;
}

void MapImageLoad::remove_handlers()
{
    if (!m_registered)
        return;
    remove_registered_handlers(m_environment);
    m_registered = false;
}

} // namespace PVN
