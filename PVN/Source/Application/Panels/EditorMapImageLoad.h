// The load of one map control's image: the image storage reads the image in the background and reports the end
// of the request to the application's environment; the finish then runs on the UI thread with whether every
// image loaded. One load at a time; a new one or the destructor cancels a load that still runs.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Zelk::OS
{
class Environment;
}

namespace PVNLib
{
class DataExchangeStorage;
class FileProcessingCompleteEvent;
}

namespace PVN
{

class EditorMapImageLoad
{
public:
    using Finish = std::function<void(bool loaded)>;

    explicit EditorMapImageLoad(Zelk::OS::Environment& environment);
    ~EditorMapImageLoad();
    EditorMapImageLoad(const EditorMapImageLoad&) = delete;
    EditorMapImageLoad& operator=(const EditorMapImageLoad&) = delete;

    // Asks the storage for the image; reload reads its file again even when the storage holds it.
    void start(PVNLib::DataExchangeStorage& storage, const std::wstring& image_id, bool reload, Finish finish);
    bool is_running() const { return m_storage != nullptr; }
    void cancel();

private:
    bool on_complete(Zelk::OS::Environment& environment, PVNLib::FileProcessingCompleteEvent& event);
    void remove_handler();

    Zelk::OS::Environment& m_environment;
    PVNLib::DataExchangeStorage* m_storage = nullptr;
    std::wstring m_image_id;
    bool m_reload = false;
    std::int32_t m_serial = 0;
    bool m_registered = false;
    Finish m_finish;
};

} // namespace PVN
