// The plug-in's side of the host exchange: each request of the application is answered by the local
// application from the host's document and services.
#pragma once

#include "PVNLib/HostExchange/HostXIServer.h"

namespace PVN_Plugin
{

class LocalApplication;

class PluginServer : public PVNLib::HostXI::Server
{
public:
    PluginServer(Zelk::IO::MasterPipe& pipe, LocalApplication& application);
    ~PluginServer() override;

    // Whether the host asked to cancel the run and the application did not end its exchange in time.
    bool is_run_abandoned();
    // The application made a request: it still talks.
    void note_activity();
    // The error code of a pipe wait that ended the serving (ETIMEDOUT, ECANCELED), 0 when none did.
    int get_wait_failure() const { return m_wait_failure; }
    void set_wait_failure(int code) { m_wait_failure = code; }

protected:
    void get_host_info(PVNLib::HostXI::HostInfo& info) override;
    PVNLib::HostXI::ResponseState read_histogram(std::unique_ptr<PVNLib::Histogram>& histogram,
                                                 std::wstring& message) override;
    PVNLib::HostXI::ResponseState read_additional_data(std::vector<std::uint8_t>& data, std::wstring& message) override;
    PVNLib::HostXI::ResponseState read_image(const PVNLib::HostXI::Rect& rect,
                                             std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap,
                                             std::wstring& message) override;
    PVNLib::HostXI::ResponseState read_mask(const PVNLib::HostXI::Rect& rect,
                                            std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap,
                                            std::wstring& message) override;
    PVNLib::HostXI::ResponseState write_image(const PVNLib::HostXI::Rect& rect, Zelk::Graphics::BitmapBase& bitmap,
                                              std::wstring& message) override;
    PVNLib::HostXI::ResponseState start_processing(std::int32_t total, std::wstring& message) override;
    PVNLib::HostXI::ResponseState update_processing(std::int32_t done, std::wstring& message) override;
    PVNLib::HostXI::ResponseState finish_processing(const std::vector<std::uint8_t>* settings,
                                                    std::wstring& message) override;
    PVNLib::HostXI::ResponseState cancel_exchange(std::wstring& message) override;

private:
    LocalApplication& m_application;
    int m_wait_failure = 0;
};

} // namespace PVN_Plugin
