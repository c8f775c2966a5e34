// The host side of the filter plug-in interface, for tests: a document of interleaved 8, 16 or 32-bit planes in
// one of the host's image modes, with an optional transparency plane, mask and selection, and every service the
// interface declares: advanceState with checks of the requested rectangles and planes, handles with lock counts
// and a leak and double-free check, descriptors kept between runs, a reversible toy colour conversion (suite and
// callback), ruler units, progress, and scripted aborts and errors. The interface's procedures carry no context,
// so one document at a time is the current one.
#pragma once

#include "Plugin/HostInterface.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace PluginTest
{

struct DocumentSpec
{
    std::int16_t mode = FilterHost::mode_rgb;
    std::int16_t depth_field = 0; // the record's depth; 0 leaves it to the mode
    int width = 40;
    int height = 30;
    // The selection's bounds; the whole image when right is 0.
    FilterHost::Rect selection;
    bool layer = false;    // a layer with a transparency plane
    bool mask = false;     // a selection mask
    bool absolute = false; // the host offers the absolute plane layout
    bool basic_suite = true;
    bool color_suite = true;
    bool color_services = true;
    bool handles = true;
    bool properties = true;
    bool descriptors = true;
    int ruler_units = 1;
    int tile_width = 128;
    int tile_height = 128;
    bool zero_row_bytes = false; // buffers as wide as the image, announced with row length 0
    int abort_at = 0;            // abortProc answers true from its N-th call on (0: never)
    int abort_after_ms = 0;      // abortProc answers true from this long after its first call on (0: never)
    int advance_error_at = 0;    // advanceState answers `advance_error` at its N-th call (0: never)
    std::int16_t advance_error = 0;
    // A file whose bytes the host keeps as the settings of an earlier run (none when empty).
    std::string parameters_file;
};

// Reads "--mode rgb8 --size W H --selection L T R B --layer --mask --parameters FILE ..." options; other arguments go to `rest`.
DocumentSpec parse_document_arguments(const std::vector<std::string>& arguments, std::vector<std::string>& rest);

// Colour planes, bits per sample and colour space of a mode (0 colour planes for a mode the host knows but the
// plug-in refuses).
int get_color_planes(std::int16_t mode);
int get_bits(std::int16_t mode);
FilterHost::ColorSpace get_space(std::int16_t mode);

// The toy conversions, exact and reversible where K is 0: Lab is (G, full - R, B); CMYK is (full - R, full - G,
// full - B, 0) and back R = full - min(full, C + K).
void toy_to_rgb(FilterHost::ColorSpace space, const std::int32_t* in, std::int32_t* rgb, std::int32_t full);
void toy_from_rgb(FilterHost::ColorSpace space, const std::int32_t* rgb, std::int32_t* out, std::int32_t full);

class TestHostDocument
{
public:
    explicit TestHostDocument(const DocumentSpec& spec);
    ~TestHostDocument();
    TestHostDocument(const TestHostDocument&) = delete;
    TestHostDocument& operator=(const TestHostDocument&) = delete;

    const DocumentSpec& get_spec() const { return m_spec; }
    FilterHost::FilterRecord& record() { return m_record; }

    // A new run: the exchange fields as new, the settings handle and the descriptor kept from earlier runs;
    // `interactive` asks for the plug-in's dialog through the descriptor's play field.
    void begin_run(bool interactive);
    // After each call: commits a written buffer the plug-in left and frees the buffers.
    void end_call();

    int get_planes() const { return m_planes; }
    int get_sample_size() const { return m_sample_size; }
    // A sample as stored: an integer for 8 and 16 bits, the float for 32.
    double get_sample(int x, int y, int plane) const;
    const std::vector<std::uint8_t>& get_bytes() const { return m_samples; }
    void set_bytes(const std::vector<std::uint8_t>& bytes) { m_samples = bytes; }
    const std::vector<std::uint8_t>& get_mask() const { return m_mask; }
    // The selection's bounds clipped to the image: left, top, right, bottom.
    void get_selection(int bounds[4]) const;

    // The document as the scripted application leaves it: the selection's colours inverted (through the toy
    // conversion where the mode is not RGB) and the transparency inverted.
    std::vector<std::uint8_t> get_inverted_bytes() const;

    // Calls of the host's procedures that broke the interface's rules.
    const std::vector<std::string>& get_violations() const { return m_violations; }
    // Leaked, doubly freed or still locked handles, suites not released, descriptors left open; empty when none.
    std::string check_resources() const;
    std::int32_t get_handle_size(FilterHost::Handle handle) const;
    // The bytes of the settings handle (empty when there is none).
    std::vector<std::uint8_t> get_parameters() const;
    int get_advance_calls() const { return m_advance_calls; }
    const std::vector<std::pair<int, int>>& get_progress() const { return m_progress; }

private:
    struct HandleBlock
    {
        std::vector<std::uint8_t> data;
        int locks = 0;
    };
    struct Item
    {
        FilterHost::FourCharCode key = 0;
        FilterHost::FourCharCode type = 0;
        std::vector<std::uint8_t> data;
    };
    struct Reader
    {
        std::vector<Item> items;
        std::size_t next = 0;
        std::size_t current = 0;
    };
    struct Writer
    {
        std::vector<Item> items;
    };
    struct PendingWrite
    {
        bool active = false;
        FilterHost::Rect rect;
        int first_plane = 0;
        int last_plane = 0;
        std::ptrdiff_t stride = 0;
    };

    static TestHostDocument& current();
    void violation(const std::string& text) { m_violations.push_back(text); }
    HandleBlock* find(FilterHost::Handle handle, const char* call);
    FilterHost::Handle new_handle(const std::vector<std::uint8_t>& data);
    std::vector<Item> parse_descriptor(FilterHost::Handle handle);
    bool check_rect(const FilterHost::Rect& rect, const char* what) const;
    bool check_planes(int first, int last, const char* what);
    void fill(std::vector<std::uint8_t>& buffer, const FilterHost::Rect& rect, int first, int last,
              std::ptrdiff_t& stride);
    void commit();
    void set_sample(int x, int y, int plane, double value);
    double read_sample(const std::vector<std::uint8_t>& samples, int x, int y, int plane) const;
    void write_sample(std::vector<std::uint8_t>& samples, int x, int y, int plane, double value) const;
    std::int32_t get_full() const;

    // The procedures of the interface.
    static FilterHost::OSErr advance_state();
    static FilterHost::Boolean test_abort();
    static void update_progress(std::int32_t done, std::int32_t total);
    static FilterHost::Handle handle_new(std::int32_t size);
    static void handle_dispose(FilterHost::Handle handle);
    static std::int32_t handle_get_size(FilterHost::Handle handle);
    static FilterHost::OSErr handle_set_size(FilterHost::Handle handle, std::int32_t size);
    static void* handle_lock(FilterHost::Handle handle, FilterHost::Boolean move_high);
    static void handle_unlock(FilterHost::Handle handle);
    static FilterHost::OSErr get_property(FilterHost::FourCharCode signature, FilterHost::FourCharCode key,
                                          std::int32_t index, std::intptr_t* simple, FilterHost::Handle* complex);
    static FilterHost::OSErr set_property(FilterHost::FourCharCode signature, FilterHost::FourCharCode key,
                                          std::int32_t index, std::intptr_t simple, FilterHost::Handle complex);
    static FilterHost::ReadDescriptorRef open_read(FilterHost::DescriptorHandle descriptor,
                                                   const FilterHost::FourCharCode* keys);
    static FilterHost::OSErr close_read(FilterHost::ReadDescriptorRef reader);
    static FilterHost::Boolean get_key(FilterHost::ReadDescriptorRef reader, FilterHost::FourCharCode* key,
                                       FilterHost::FourCharCode* type, std::int32_t* flags);
    static FilterHost::OSErr get_integer(FilterHost::ReadDescriptorRef reader, std::int32_t* value);
    static FilterHost::OSErr get_float(FilterHost::ReadDescriptorRef reader, double* value);
    static FilterHost::OSErr get_boolean(FilterHost::ReadDescriptorRef reader, FilterHost::Boolean* value);
    static FilterHost::OSErr get_text(FilterHost::ReadDescriptorRef reader, FilterHost::Handle* value);
    static FilterHost::OSErr get_string(FilterHost::ReadDescriptorRef reader, char* value, std::int32_t size);
    static FilterHost::OSErr get_enumerated(FilterHost::ReadDescriptorRef reader, FilterHost::FourCharCode* value);
    static FilterHost::WriteDescriptorRef open_write();
    static FilterHost::OSErr close_write(FilterHost::WriteDescriptorRef writer, FilterHost::DescriptorHandle* result);
    static FilterHost::OSErr put_integer(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                         std::int32_t value);
    static FilterHost::OSErr put_float(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                       double value);
    static FilterHost::OSErr put_boolean(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                         FilterHost::Boolean value);
    static FilterHost::OSErr put_text(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                      FilterHost::Handle value);
    static FilterHost::OSErr put_string(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                        const char* value);
    static FilterHost::OSErr put_enumerated(FilterHost::WriteDescriptorRef writer, FilterHost::FourCharCode key,
                                            FilterHost::FourCharCode value);
    static FilterHost::OSErr color_services(FilterHost::ColorServicesInfo* info);
    static std::int32_t acquire_suite(const char* name, std::int32_t version, const void** suite);
    static std::int32_t release_suite(const char* name, std::int32_t version);
    static std::int32_t convert8(FilterHost::ColorSpace from, FilterHost::ColorSpace to, FilterHost::Color8* colors,
                                 std::int16_t count);
    static std::int32_t convert16(FilterHost::ColorSpace from, FilterHost::ColorSpace to, FilterHost::Color16* colors,
                                  std::int16_t count);
    template <class Color>
    static std::int32_t convert(FilterHost::ColorSpace from, FilterHost::ColorSpace to, Color* colors,
                                std::int16_t count, std::int32_t full);

    DocumentSpec m_spec;
    int m_color_planes = 3;
    int m_planes = 3;
    int m_sample_size = 1;
    std::vector<std::uint8_t> m_samples;
    std::vector<std::uint8_t> m_mask;

    FilterHost::FilterRecord m_record;
    FilterHost::HandleProcs m_handle_procs;
    FilterHost::PropertyProcs m_property_procs;
    FilterHost::ReadDescriptorProcs m_read_procs;
    FilterHost::WriteDescriptorProcs m_write_procs;
    FilterHost::DescriptorParameters m_descriptor;
    FilterHost::BasicSuite m_basic;
    FilterHost::ColorSpaceSuite m_suite;

    std::vector<std::uint8_t> m_in;
    std::vector<std::uint8_t> m_out;
    std::vector<std::uint8_t> m_mask_buffer;
    PendingWrite m_pending;

    std::map<FilterHost::Handle, std::unique_ptr<HandleBlock>> m_handles;
    std::set<FilterHost::Handle> m_disposed;
    int m_double_frees = 0;
    std::set<Reader*> m_readers;
    std::set<Writer*> m_writers;
    int m_suites_held = 0;

    int m_advance_calls = 0;
    int m_abort_calls = 0;
    std::chrono::steady_clock::time_point m_first_abort_call;
    std::vector<std::pair<int, int>> m_progress;
    std::vector<std::string> m_violations;
};

} // namespace PluginTest
