#include "Application/Panels/EditorMapImageLoad.h"

#include "PVNLib/DataExchange/DataExchangeStorage.h"
#include "PVNLib/Imaging/FileProcessingEvents.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

using CompleteHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingCompleteEvent, EditorMapImageLoad>;
using ProgressHandler = Zelk::OS::MethodEventHandler<PVNLib::FileProcessingProcessEvent, EditorMapImageLoad>;

} // namespace

EditorMapImageLoad::EditorMapImageLoad(Zelk::OS::Environment& environment) : m_environment(environment)
{
}

EditorMapImageLoad::~EditorMapImageLoad()
{
    cancel();
    remove_handlers();
}

void EditorMapImageLoad::start(PVNLib::DataExchangeStorage& storage, const std::wstring& image_id, bool reload,
                               Finish finish, Progress progress)
{
    cancel();
    if (!m_registered)
    {
        m_environment.add_handler(CompleteHandler(&EditorMapImageLoad::on_complete, this));
        m_environment.add_handler(ProgressHandler(&EditorMapImageLoad::on_progress, this));
        m_registered = true;
    }
    ++m_serial;
    m_image_id = image_id;
    m_reload = reload;
    m_finish = std::move(finish);
    m_progress = std::move(progress);
    storage.add_request({{image_id}, reload, &m_environment, this, m_serial, 0});
    m_storage = &storage;
}

void EditorMapImageLoad::cancel()
{
    if (m_storage == nullptr)
        return;
    PVNLib::DataExchangeStorage* storage = m_storage;
    m_storage = nullptr;
    m_finish = nullptr;
    m_progress = nullptr;
    const PVNLib::DataExchangeStorage::ImageRequest request{{m_image_id}, m_reload, &m_environment, this, m_serial, 0};
    // A request that has just ended is no longer the storage's; its answer is dropped by the serial, which moves
    // on so that only the answer to a running load matches it.
    ++m_serial;
    if (storage->has_request(request))
        storage->cancel_request(request);
}

bool EditorMapImageLoad::on_complete(Zelk::OS::Environment&, PVNLib::FileProcessingCompleteEvent& event)
{
    // Another requester's answer, or the answer to a request given up since.
    if (event.m_requester != this || event.m_serial != m_serial)
        return true;
    // The answer to the current request when no load waits for it (it was answered already).
    if (m_storage == nullptr || !m_finish)
        throw Zelk::StateError(L"No control for image loading is defined");
    m_storage = nullptr;
    m_progress = nullptr;
    Finish finish = std::move(m_finish);
    m_finish = nullptr;
    if (finish)
        finish(event.m_completed && event.m_failed_paths.empty());
    return true;
}

bool EditorMapImageLoad::on_progress(Zelk::OS::Environment&, PVNLib::FileProcessingProcessEvent& event)
{
    if (event.m_requester != this || event.m_serial != m_serial || m_storage == nullptr || !m_progress)
        return true;
    // The handler may run a modal window whose loop ends this load: it works on its own copy.
    const Progress progress = m_progress;
    progress(event.m_done, event.m_total, event.m_id);
    return true;
}

void EditorMapImageLoad::remove_handlers()
{
    if (!m_registered)
        return;
    const CompleteHandler complete(&EditorMapImageLoad::on_complete, this);
    if (m_environment.has_handler(complete))
        m_environment.remove_handler(complete);
    const ProgressHandler progress(&EditorMapImageLoad::on_progress, this);
    if (m_environment.has_handler(progress))
        m_environment.remove_handler(progress);
    m_registered = false;
}

} // namespace PVN
