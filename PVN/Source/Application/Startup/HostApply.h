// The apply for the host editor: the chosen filter rendered over the host's full picture, every block of the
// active document's result cache of the filter's export channel once, each written to the host as it is done,
// and the settings block (the filter's id and the filter with its settings) handed over when every block
// arrived. Runs on the user-interface thread, whose environment is the render's event loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Zelk::Events
{
class BaseEventArgs;
}

namespace PVNLib
{
class DataExchange;
class FilterInfo;
class RenderingManager;
struct PresetImagesLoadingCompleteEventArgs;
struct RenderCompleteEventArgs;
struct RenderExceptionEventArgs;
} // namespace PVNLib

namespace PVN
{

class ApplyRenderingStorage;
class Document;
class LocalApplication;

class HostApply
{
public:
    // `error_shown` is the process's flag: the rendering error message is shown once per process.
    HostApply(LocalApplication& application, bool& error_shown);
    ~HostApply();
    HostApply(const HostApply&) = delete;
    HostApply& operator=(const HostApply&) = delete;

    // Renders the filter over the active document's exchange and writes the result to the host. True when the
    // host received every block and the settings block; false when it refused to start or the render stopped
    // early (the host then keeps its picture and gets no settings).
    bool run(PVNLib::FilterInfo& filter, const std::wstring& offline_id);

    // The settings block handed to the host: the head of the id, then the filter's host copy with the settings
    // of the manager's component manager. False (nothing written, the reason logged) for an id too long.
    static bool build_settings_block(PVNLib::FilterInfo& filter, const std::wstring& offline_id,
                                     PVNLib::RenderingManager& manager, std::vector<std::uint8_t>& block);

private:
    bool render(PVNLib::FilterInfo& filter, const std::wstring& offline_id);
    void set_seamless_offset();
    void release_rendering();

    void on_apply_images_loaded(const PVNLib::PresetImagesLoadingCompleteEventArgs& arguments);
    void on_apply_block_rendered(const PVNLib::RenderCompleteEventArgs& arguments);
    void on_apply_render_exception(const PVNLib::RenderExceptionEventArgs& arguments);
    void stop();

    LocalApplication& m_application;
    bool& m_error_shown;
    Document* m_document = nullptr;
    PVNLib::DataExchange* m_exchange = nullptr;
    std::unique_ptr<PVNLib::RenderingManager> m_manager;
    std::unique_ptr<ApplyRenderingStorage> m_storage;
    std::uint64_t m_channel = 1;
    bool m_stopped = false;
};

} // namespace PVN
