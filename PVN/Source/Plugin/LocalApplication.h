// One filter run of the host plug-in: the host's filter record, the image mode and planes decided at prepare, the
// colour services, the host information that the application asks for, the state of the results, and the
// environment in which the start selector serves the application. One object at a time per process.
#pragma once

#include "Plugin/HostInterface.h"
#include "Plugin/ServerTerminateEvent.h"

#include "PVNLib/HostExchange/HostXI.h"

#include "Zelk_Core/Environment.h"
#include "Zelk_Core/Object.h"
#include "Zelk_Graphics/Bitmap.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace PVNLib
{
class Histogram;
}

namespace PVN_Plugin
{

// Planes to read or write: the colour planes and the transparency plane. A transparency range whose last plane
// lies below its first means that there is none.
struct PlaneRange
{
    std::int16_t image_first = 0;
    std::int16_t image_last = 0;
    std::int16_t transparency_first = 0;
    std::int16_t transparency_last = 0;

    bool has_transparency() const { return transparency_last >= transparency_first; }
};

class LocalApplication : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The colour models of the host document.
    static constexpr std::int32_t MODEL_RGB = 0;
    static constexpr std::int32_t MODEL_CMYK = 1;
    static constexpr std::int32_t MODEL_LAB = 2;
    // The key of the settings block in the host's descriptor.
    static constexpr FilterHost::FourCharCode SETTINGS_KEY = FilterHost::four_char_code('D', 't', ' ', ' ');

    // StateError "Only one instance of LocalApplication at a time is supported." while one exists.
    LocalApplication();
    ~LocalApplication() override;
    void release() override;
    void dispose() override;

    // StateError "No LocalApplication instance is available." when none exists.
    static LocalApplication& get_instance();
    // StateError "Filter record not set." before the start selector set it.
    FilterHost::FilterRecord& get_filter_record();
    void set_filter_record(FilterHost::FilterRecord* record) { m_filter_record = record; }
    Zelk::OS::Environment& get_environment() { return m_environment; }
    void run() {}

    // The selectors; each answers the host's result.
    std::int16_t on_about(FilterHost::FilterRecord* record);
    std::int16_t on_parameters(FilterHost::FilterRecord* record);
    std::int16_t on_prepare(FilterHost::FilterRecord* record);
    std::int16_t on_start(FilterHost::FilterRecord* record);
    std::int16_t on_continue(FilterHost::FilterRecord* record);
    std::int16_t on_finish(FilterHost::FilterRecord* record);

    // Asks the host's abort callback (at most once per call); true once the host has cancelled and the
    // application has made no request for ABORT_GRACE_MS since (a working application gets declined and
    // cancels its exchange itself). A host that cancelled is told so by the start selector's answer.
    bool is_run_abandoned();
    void note_exchange_activity() { m_last_activity = std::chrono::steady_clock::now(); }
    // How long an application has, after the host cancelled, to end its exchange itself.
    static constexpr int ABORT_GRACE_MS = 300;

    // Removes the serving task and stops the environment, which ends the start selector's wait.
    bool on_server_terminate(Zelk::OS::Environment& environment, const ServerTerminateEvent& event);

    // (0, 0, width, height) of the document: the whole size when it has an area, else the image size.
    // ArgumentError "Invalid image dimensions (%i;%i)." when either is not above 0.
    static PVNLib::HostXI::Rect get_image_bounds(const FilterHost::FilterRecord& record);
    // The settings block the host recorded on an earlier run, into `destination` when given; false with the
    // reason in `message` when there is none or the host's services cannot give it. Never throws for missing
    // host services.
    bool read_recorded_settings(FilterHost::FilterRecord& record, std::vector<std::uint8_t>* destination,
                                std::wstring& message);
    // Releases the colour-space suite, empties the rectangles and lets the host release its buffers.
    void end_host_exchange(FilterHost::FilterRecord& record);

    // The host exchange operations, answered for the application.
    void get_host_info(PVNLib::HostXI::HostInfo& info) const { info = m_host_info; }
    PVNLib::HostXI::ResponseState read_histogram(std::unique_ptr<PVNLib::Histogram>& histogram, std::wstring& message);
    PVNLib::HostXI::ResponseState read_additional_data(std::vector<std::uint8_t>& data, std::wstring& message);
    PVNLib::HostXI::ResponseState read_image(const PVNLib::HostXI::Rect& rect,
                                             std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap,
                                             std::wstring& message);
    PVNLib::HostXI::ResponseState read_mask(const PVNLib::HostXI::Rect& rect,
                                            std::unique_ptr<Zelk::Graphics::BitmapBase>& bitmap, std::wstring& message);
    PVNLib::HostXI::ResponseState write_image(const PVNLib::HostXI::Rect& rect, Zelk::Graphics::BitmapBase& bitmap,
                                              std::wstring& message);
    PVNLib::HostXI::ResponseState start_processing(std::int32_t total, std::wstring& message);
    PVNLib::HostXI::ResponseState update_processing(std::int32_t done, std::wstring& message);
    PVNLib::HostXI::ResponseState finish_processing(const std::vector<std::uint8_t>* settings, std::wstring& message);
    PVNLib::HostXI::ResponseState cancel_exchange(std::wstring& message);

    bool get_show_dialog() const { return m_show_dialog; }
    std::int32_t get_color_model() const { return m_color_model; }
    std::int32_t get_bit_depth() const { return m_bit_depth; }
    const PlaneRange& get_input_planes() const { return m_input_planes; }
    const PlaneRange& get_output_planes() const { return m_output_planes; }
    const PVNLib::HostXI::HostInfo& get_host_info_record() const { return m_host_info; }
    bool are_results_complete() const { return m_results_complete; }
    bool are_results_cancelled() const { return m_results_cancelled; }
    bool has_color_space_suite() const { return m_color_space_suite != nullptr; }

private:
    // The start selector's work once the record is set: launch, connect, serve, wait for the application.
    void serve_application(const std::string& application);
    // The checked host rectangle of an application's rectangle; false with a message when it does not lie inside
    // the document and the host's 16-bit range.
    bool to_host_rect(const PVNLib::HostXI::Rect& rect, FilterHost::Rect& host_rect, const wchar_t* what,
                      std::wstring& message) const;
    // The steps of on_prepare. The selection clipped to the image (ArgumentError when nothing is left).
    static PVNLib::HostXI::Rect get_selection_bounds(const FilterHost::FilterRecord& record,
                                                     const PVNLib::HostXI::Rect& image);
    // The colour model and depth of the host's image mode; false for a mode or depth that is not served.
    bool take_image_mode(const FilterHost::FilterRecord& record, std::int16_t& color_planes, bool& needs_conversion);
    // The planes read and written with their transparency; false for a layout that is not served,
    // ArgumentError for counts that contradict each other.
    bool take_planes(FilterHost::FilterRecord& record, std::int16_t color_planes);
    // The host's colour-space suite, or its colour services for 8-bit samples; false with neither.
    bool acquire_color_conversion(FilterHost::FilterRecord& record);
    void fill_host_info(FilterHost::FilterRecord& record, const PVNLib::HostXI::Rect& image,
                        const PVNLib::HostXI::Rect& selection, bool has_mask);
    // Gives the colour-space suite back to the host when one is held.
    void release_color_space_suite(FilterHost::FilterRecord& record);
    // Bytes of one sample of the document.
    std::int32_t get_sample_size() const { return m_bit_depth / 8; }

    // Fails while another object exists ("Only one instance of LocalApplication at a time is supported."); true
    // otherwise.
    static bool check_single_instance();

    // Checked before the environment is built.
    bool m_single_instance_checked = check_single_instance();
    Zelk::OS::Environment m_environment;
    bool m_show_dialog = false;
    std::int32_t m_color_model = MODEL_RGB;
    std::int32_t m_bit_depth = 8;
    PlaneRange m_input_planes;
    PlaneRange m_output_planes;
    FilterHost::FilterRecord* m_filter_record = nullptr;
    bool m_results_complete = false;
    bool m_results_cancelled = false;
    bool m_host_aborted = false;
    std::chrono::steady_clock::time_point m_abort_time;
    std::chrono::steady_clock::time_point m_last_activity;
    const FilterHost::ColorSpaceSuite* m_color_space_suite = nullptr;
    PVNLib::HostXI::HostInfo m_host_info;
    std::int32_t m_progress_total = 0;
    std::int32_t m_image_width = 0;
    bool m_handler_registered = false;
};

} // namespace PVN_Plugin
