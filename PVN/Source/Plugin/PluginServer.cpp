/*
 * Connects the exchange server to the local application by forwarding its requests unchanged.
 * Output arguments and the message string are passed by reference, so the application fills the
 * caller's own objects and its answer is returned as it is. No checks are made here; rectangles,
 * bitmap kinds and the order of processing calls are judged by LocalApplication, which also keeps
 * the state between calls.
 */
#include "Plugin/PluginServer.h"

#include "Plugin/LocalApplication.h"

#include "PVNLib/Imaging/Histogram.h"

namespace PVN_Plugin
{

using PVNLib::HostXI::ResponseState;

// The application is held by reference and must outlive the server.
PluginServer::PluginServer(Zelk::IO::MasterPipe& pipe, LocalApplication& application)
    : PVNLib::HostXI::Server(pipe), m_application(application)
{
}

PluginServer::~PluginServer() = default;

bool PluginServer::is_run_abandoned()
{
    return m_application.is_run_abandoned();
}

void PluginServer::note_activity()
{
    m_application.note_exchange_activity();
}

void PluginServer::get_host_info(PVNLib::HostXI::HostInfo& info)
{
    m_application.get_host_info(info);
}

ResponseState PluginServer::read_histogram(std::unique_ptr<PVNLib::Histogram>& histogram, std::wstring& message)
{
    return m_application.read_histogram(histogram, message);
}

ResponseState PluginServer::read_additional_data(std::vector<std::uint8_t>& data, std::wstring& message)
{
    return m_application.read_additional_data(data, message);
}

ResponseState PluginServer::read_image(const PVNLib::HostXI::Rect& rect,
                                       std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap, std::wstring& message)
{
    return m_application.read_image(rect, bitmap, message);
}

ResponseState PluginServer::read_mask(const PVNLib::HostXI::Rect& rect,
                                      std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap, std::wstring& message)
{
    return m_application.read_mask(rect, bitmap, message);
}

// An exception for an unsuitable bitmap passes through to the caller; it is not turned into a
// Failed answer here.
ResponseState PluginServer::write_image(const PVNLib::HostXI::Rect& rect, Zelk::Graphics::BitmapBase& bitmap,
                                        std::wstring& message)
{
    return m_application.write_image(rect, bitmap, message);
}

ResponseState PluginServer::start_processing(std::int32_t total, std::wstring& message)
{
    return m_application.start_processing(total, message);
}

ResponseState PluginServer::update_processing(std::int32_t done, std::wstring& message)
{
    return m_application.update_processing(done, message);
}

// The pointer is handed on even when null, since null and an empty block mean different things to
// the application.
ResponseState PluginServer::finish_processing(const std::vector<std::uint8_t>* settings, std::wstring& message)
{
    return m_application.finish_processing(settings, message);
}

ResponseState PluginServer::cancel_exchange(std::wstring& message)
{
    return m_application.cancel_exchange(message);
}

} // namespace PVN_Plugin
