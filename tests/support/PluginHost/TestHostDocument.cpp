/*
 * Plays the host of a filter plug-in in memory: one interleaved sample buffer stands for the
 * document, and a filter record points at the procedures the plug-in may call. These take no
 * context argument, so they reach the object through s_current, which limits the program to one
 * document at a time. begin_run prepares the record. advance_state then lends padded copies of the
 * requested rectangles, and the lent output reaches the document at the next advance_state or at
 * end_call. Wrong use by the plug-in is noted as a violation, and check_resources tells what it
 * left open, locked or undisposed.
 */
#include "PluginHost/TestHostDocument.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace PluginTest
{

using namespace FilterHost;

namespace
{

// The constructor sets this and the destructor clears it; in between, the static procedures find
// their document here.
TestHostDocument* s_current = nullptr;

constexpr OSErr PARAMETER_ERROR = -50;
// Returned when a descriptor value is asked for with a type whose size differs from that of the
// stored bytes.
constexpr OSErr READ_ERROR = -39;

bool is_empty(const Rect& rect)
{
    // Zero and negative extents both count as empty. advance_state relies on this: a rectangle of
    // (0;0 0;0) means that the plug-in asks for no buffer of that kind.
    return rect.right <= rect.left || rect.bottom <= rect.top;
}

std::string describe(const Rect& rect)
{
    std::ostringstream text;
    text << "(" << rect.left << ";" << rect.top << " " << rect.right << ";" << rect.bottom << ")";
    return text.str();
}

// Adds the bytes as they lie in memory, in the machine's own byte order. parse_descriptor copies
// them back the same way, so the two must change together.
template <class T>
void append(std::vector<std::uint8_t>& bytes, T value)
{
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&value);
    bytes.insert(bytes.end(), begin, begin + sizeof(T));
}

} // namespace

// Counts colour planes only; the constructor adds the transparency plane of a layer. A mode
// without a case of its own counts as three planes.
int get_color_planes(std::int16_t mode)
{
    switch (mode)
    {
    case mode_cmyk:
    case mode_cmyk64:
        return 4;
    case mode_grayscale:
        return 1;
    default:
        return 3;
    }
}

// The width of one sample, not of a pixel. The constructor divides it by 8, so it must stay a
// multiple of 8.
int get_bits(std::int16_t mode)
{
    switch (mode)
    {
    case mode_rgb48:
    case mode_lab48:
    case mode_cmyk64:
        return 16;
    case mode_rgb96:
        return 32;
    default:
        return 8;
    }
}

// Grayscale has no space of its own and falls to RGB. That works in get_inverted_bytes because the
// grey value travels in the first component and the other two are dropped when the pixel is
// written.
ColorSpace get_space(std::int16_t mode)
{
    switch (mode)
    {
    case mode_cmyk:
    case mode_cmyk64:
        return space_cmyk;
    case mode_lab:
    case mode_lab48:
        return space_lab;
    default:
        return space_rgb;
    }
}

// An invented conversion in whole numbers, so that expected results can be compared exactly. With
// full = 255, the CMYK colour (10, 20, 30, 40) gives 255 - 50, 255 - 60 and 255 - 70, that is
// (205, 195, 185). The sum with the fourth component is capped at full, which keeps the result
// from going below 0. `in` and `rgb` must be different arrays, since the Lab branch writes before
// it has read everything.
void toy_to_rgb(ColorSpace space, const std::int32_t* in, std::int32_t* rgb, std::int32_t full)
{
    if (space == space_lab)
    {
        rgb[0] = full - in[1];
        rgb[1] = in[0];
        rgb[2] = in[2];
    }
    else if (space == space_cmyk)
        for (int c = 0; c < 3; ++c)
            rgb[c] = full - std::min(full, in[c] + in[3]);
    else
        std::copy(in, in + 3, rgb);
}

// Undoes toy_to_rgb exactly for RGB and Lab. CMYK comes back with its fourth component at 0: (10,
// 20, 30, 40) goes through (205, 195, 185) and returns as (50, 60, 70, 0). Only CMYK writes
// out[3], so callers clear the array first.
void toy_from_rgb(ColorSpace space, const std::int32_t* rgb, std::int32_t* out, std::int32_t full)
{
    if (space == space_lab)
    {
        out[0] = rgb[1];
        out[1] = full - rgb[0];
        out[2] = rgb[2];
    }
    else if (space == space_cmyk)
    {
        for (int c = 0; c < 3; ++c)
            out[c] = full - rgb[c];
        out[3] = 0;
    }
    else
        std::copy(rgb, rgb + 3, out);
}

// Takes the options it knows together with their values and appends every other argument to `rest`
// in its original order, for the caller to interpret. A missing or malformed value raises
// std::runtime_error.
DocumentSpec parse_document_arguments(const std::vector<std::string>& arguments, std::vector<std::string>& rest)
{
    DocumentSpec spec;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& argument = arguments[i];
        // Moves the loop's own index forward, so the value is not taken for an option on the next
        // pass.
        auto next = [&]() -> std::string {
            if (i + 1 >= arguments.size())
                throw std::runtime_error("missing value after " + argument);
            return arguments[++i];
        };
        auto number = [&] {
            const std::string text = next();
            int value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            // The number must use up the whole text: "12px" is refused, and so are "+5", which
            // from_chars does not accept, and a value too large for an int. "-5" passes here;
            // options that cannot be negative are checked after the loop.
            if (error != std::errc() || end != text.data() + text.size())
                throw std::runtime_error("not a whole number after " + argument + ": " + text);
            return value;
        };
        if (argument == "--mode")
        {
            const std::string mode = next();
            static const std::map<std::string, std::int16_t> modes = {
                {"gray8", mode_grayscale}, {"rgb8", mode_rgb},    {"cmyk8", mode_cmyk},    {"lab8", mode_lab},
                {"rgb16", mode_rgb48},     {"lab16", mode_lab48}, {"cmyk16", mode_cmyk64}, {"rgb32", mode_rgb96}};
            const auto found = modes.find(mode);
            if (found == modes.end())
                throw std::runtime_error("unknown mode " + mode);
            spec.mode = found->second;
        }
        else if (argument == "--depth")
            spec.depth_field = static_cast<std::int16_t>(number());
        else if (argument == "--size")
        {
            // Each call of number() consumes one argument, so the order of these statements is the
            // order on the command line: width, then height.
            spec.width = number();
            spec.height = number();
        }
        else if (argument == "--selection")
        {
            // Expects left, top, right, bottom. begin_run takes a right edge of 0 as "no selection
            // given" and uses the whole image.
            spec.selection.left = static_cast<std::int16_t>(number());
            spec.selection.top = static_cast<std::int16_t>(number());
            spec.selection.right = static_cast<std::int16_t>(number());
            spec.selection.bottom = static_cast<std::int16_t>(number());
        }
        else if (argument == "--layer")
            spec.layer = true;
        else if (argument == "--mask")
            spec.mask = true;
        else if (argument == "--absolute")
            spec.absolute = true;
        else if (argument == "--no-basic-suite")
            spec.basic_suite = false;
        else if (argument == "--no-color-suite")
            spec.color_suite = false;
        else if (argument == "--no-color-services")
            spec.color_services = false;
        else if (argument == "--no-handles")
            spec.handles = false;
        else if (argument == "--no-descriptors")
            spec.descriptors = false;
        else if (argument == "--ruler-units")
            spec.ruler_units = number();
        else if (argument == "--tiles")
        {
            spec.tile_width = number();
            spec.tile_height = number();
        }
        else if (argument == "--zero-row-bytes")
            spec.zero_row_bytes = true;
        else if (argument == "--abort-at")
            spec.abort_at = number();
        else if (argument == "--abort-after-ms")
            spec.abort_after_ms = number();
        else if (argument == "--advance-error")
        {
            // First the number of the advance_state call that fails, counted from 1, then the
            // error it returns. A position of 0 makes no call fail.
            spec.advance_error_at = number();
            spec.advance_error = static_cast<std::int16_t>(number());
        }
        else if (argument == "--parameters")
            spec.parameters_file = next();
        else
            rest.push_back(argument);
    }
    // A document the host could hold: sides of 1 to 30000 pixels, tiles that are not negative.
    if (spec.width < 1 || spec.height < 1 || spec.width > 30000 || spec.height > 30000)
        throw std::runtime_error("--size needs two whole numbers from 1 to 30000, not " + std::to_string(spec.width) +
                                 " " + std::to_string(spec.height));
    if (spec.tile_width < 0 || spec.tile_height < 0)
        throw std::runtime_error("--tiles needs two whole numbers of 0 or more");
    if (!spec.parameters_file.empty())
    {
        std::error_code error;
        // If the size cannot be read, file_size sets `error` and returns the largest possible
        // value, so the file is refused. A file of exactly 16777216 bytes is accepted. Whether it
        // can be opened shows only in the constructor.
        if (!std::filesystem::is_regular_file(spec.parameters_file, error) ||
            std::filesystem::file_size(spec.parameters_file, error) > (std::uintmax_t(1) << 24) || error)
            throw std::runtime_error("--parameters needs a readable file of at most 16 MiB: " + spec.parameters_file);
    }
    return spec;
}

TestHostDocument::TestHostDocument(const DocumentSpec& spec) : m_spec(spec)
{
    // A second document would take over the procedures of the first, so it is refused before
    // anything is set up.
    if (s_current != nullptr)
        throw std::logic_error("one test host document at a time");
    // The plane counts and the sample size must be known before the fill below, because set_sample
    // computes its offsets from them.
    m_color_planes = get_color_planes(spec.mode);
    // The transparency of a layer is the last plane of each pixel, at index m_color_planes.
    m_planes = m_color_planes + (spec.layer ? 1 : 0);
    m_sample_size = get_bits(spec.mode) / 8;
    // The cast comes first so that the whole product is computed in std::size_t. An image of 30000
    // by 30000 pixels with four 16-bit planes needs 7200000000 bytes, more than an int holds.
    m_samples.resize(static_cast<std::size_t>(spec.width) * spec.height * m_planes * m_sample_size);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            for (int plane = 0; plane < m_planes; ++plane)
            {
                // A repeatable pattern in which neighbouring pixels and planes differ, so that a
                // shifted row or a swapped plane shows. For x = 1, y = 2, plane = 1 the level is 7
                // + 26 + 50 = 83. The 16-bit pattern is taken modulo 32769 so that it can reach
                // the full value 32768, and the float one is the level scaled to 0 to 1.
                const int level = (x * 7 + y * 13 + plane * 50) % 256;
                if (m_sample_size == 1)
                    set_sample(x, y, plane, level);
                else if (m_sample_size == 2)
                    set_sample(x, y, plane, (x * 331 + y * 617 + plane * 4001) % 32769);
                else
                    set_sample(x, y, plane, static_cast<float>(level) / 255.0f);
            }
    if (spec.mask)
    {
        // One byte per pixel without padding, whatever the sample size of the image. Without a
        // mask the vector stays empty, and advance_state must refuse a mask rectangle before
        // reading it.
        m_mask.resize(static_cast<std::size_t>(spec.width) * spec.height);
        for (int y = 0; y < spec.height; ++y)
            for (int x = 0; x < spec.width; ++x)
                m_mask[static_cast<std::size_t>(y) * spec.width + x] = static_cast<std::uint8_t>((x * 5 + y * 3) % 256);
    }

    // The tables are members because the record only points at them; they have to live as long as
    // the plug-in may use the record. Each count equals the number of procedures assigned below
    // it: 6 for handles, 2 for properties, 9 for reading and 8 for writing. A procedure added to a
    // table changes its count too.
    m_handle_procs.handleProcsVersion = 1;
    m_handle_procs.numHandleProcs = 6;
    m_handle_procs.newProc = &handle_new;
    m_handle_procs.disposeProc = &handle_dispose;
    m_handle_procs.getSizeProc = &handle_get_size;
    m_handle_procs.setSizeProc = &handle_set_size;
    m_handle_procs.lockProc = &handle_lock;
    m_handle_procs.unlockProc = &handle_unlock;
    m_property_procs.propertyProcsVersion = 1;
    m_property_procs.numPropertyProcs = 2;
    m_property_procs.getPropertyProc = &get_property;
    m_property_procs.setPropertyProc = &set_property;
    m_read_procs.readDescriptorProcsVersion = 0;
    m_read_procs.numReadDescriptorProcs = 9;
    m_read_procs.openReadDescriptorProc = &open_read;
    m_read_procs.closeReadDescriptorProc = &close_read;
    m_read_procs.getKeyProc = &get_key;
    m_read_procs.getIntegerProc = &get_integer;
    m_read_procs.getFloatProc = &get_float;
    m_read_procs.getBooleanProc = &get_boolean;
    m_read_procs.getTextProc = &get_text;
    m_read_procs.getStringProc = &get_string;
    m_read_procs.getEnumeratedProc = &get_enumerated;
    m_write_procs.writeDescriptorProcsVersion = 0;
    m_write_procs.numWriteDescriptorProcs = 8;
    m_write_procs.openWriteDescriptorProc = &open_write;
    m_write_procs.closeWriteDescriptorProc = &close_write;
    m_write_procs.putIntegerProc = &put_integer;
    m_write_procs.putFloatProc = &put_float;
    m_write_procs.putBooleanProc = &put_boolean;
    m_write_procs.putTextProc = &put_text;
    m_write_procs.putStringProc = &put_string;
    m_write_procs.putEnumeratedProc = &put_enumerated;
    m_descriptor.readDescriptorProcs = &m_read_procs;
    m_descriptor.writeDescriptorProcs = &m_write_procs;
    m_basic.AcquireSuite = &acquire_suite;
    m_basic.ReleaseSuite = &release_suite;
    m_suite.Convert8 = &convert8;
    m_suite.Convert16 = &convert16;
    s_current = this;
    if (!spec.parameters_file.empty())
    {
        std::ifstream file(spec.parameters_file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as the
        // declaration of a function.
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file.eof() && !file.good())
            throw std::runtime_error("cannot read " + spec.parameters_file);
        // Stored before begin_run, which carries this one field over when it resets the record.
        m_record.parameters = new_handle(bytes);
    }
    // Leaves the record ready for a first run with the dialog as soon as the object exists.
    begin_run(true);
}

// Readers and writers are plain pointers because the plug-in holds them as opaque references.
// Those it did not close are freed here; the handle blocks go with their map.
TestHostDocument::~TestHostDocument()
{
    for (Reader* reader : m_readers)
        delete reader;
    for (Writer* writer : m_writers)
        delete writer;
    s_current = nullptr;
}

TestHostDocument& TestHostDocument::current()
{
    if (s_current == nullptr)
        std::abort(); // a procedure called with no document: the plug-in kept a record past its run
    return *s_current;
}

// The value that stands for full intensity in the integer modes. Float samples run from 0 to 1,
// and get_inverted_bytes handles them before it uses this value.
std::int32_t TestHostDocument::get_full() const
{
    return m_sample_size == 1 ? 255 : 32768;
}

// Rebuilds the record from the specification, so nothing a plug-in wrote there lasts into the next
// run except the parameters handle. The descriptor handle lasts as well, because m_descriptor lies
// outside the record and only its playInfo is set here. The samples and the counts of advance and
// abort calls also carry on from run to run.
void TestHostDocument::begin_run(bool interactive)
{
    // Saved first, because the assignment that follows wipes the whole record.
    const Handle parameters = m_record.parameters;
    m_record = FilterRecord();
    m_record.parameters = parameters;
    m_record.imageSize.h = static_cast<std::int16_t>(m_spec.width);
    m_record.imageSize.v = static_cast<std::int16_t>(m_spec.height);
    m_record.filterRect = m_spec.selection;
    // The fields of Rect run top, left, bottom, right, which is why the height stands before the
    // width.
    if (m_spec.selection.right == 0)
        m_record.filterRect =
            Rect{0, 0, static_cast<std::int16_t>(m_spec.height), static_cast<std::int16_t>(m_spec.width)};
    // A selection that reaches beyond the image still counts as whole. On an image of 100 by 80
    // pixels, (-5;-5 120;90) is whole and (0;0 99;80) is not. The filter case is then 1 or 2 for a
    // flat image and 4 or 5 for a layer.
    const bool whole = m_record.filterRect.left <= 0 && m_record.filterRect.top <= 0 &&
                       m_record.filterRect.right >= m_spec.width && m_record.filterRect.bottom >= m_spec.height;
    m_record.imageMode = m_spec.mode;
    m_record.depth = m_spec.depth_field;
    m_record.planes = static_cast<std::int16_t>(m_planes);
    m_record.haveMask = m_spec.mask ? 1 : 0;
    m_record.autoMask = 1;
    // Fixed numbers keep 16 bits after the point, so 72 becomes 72 * 65536; the gamma below is
    // scaled in the same way.
    m_record.imageHRes = 72 << 16;
    m_record.monitor.gamma = static_cast<Fixed>(2.2 * 65536);
    m_record.inTileWidth = static_cast<std::int16_t>(m_spec.tile_width);
    m_record.inTileHeight = static_cast<std::int16_t>(m_spec.tile_height);
    if (m_spec.layer)
    {
        m_record.filterCase = whole ? 4 : 5;
        m_record.inLayerPlanes = m_record.outLayerPlanes = static_cast<std::int16_t>(m_color_planes);
        // Announces the one transparency plane that follows the colour planes in each pixel.
        m_record.inTransparencyMask = m_record.outTransparencyMask = 1;
    }
    else
    {
        m_record.filterCase = whole ? 1 : 2;
        m_record.inNonLayerPlanes = m_record.outNonLayerPlanes = static_cast<std::int16_t>(m_color_planes);
    }
    m_record.supportsAbsolute = m_spec.absolute ? 1 : 0;
    m_record.absLayerPlanes = static_cast<std::int16_t>(m_color_planes);
    m_record.absTransparencyMask = m_spec.layer ? 1 : 0;
    m_record.maxSpace = 64 << 20;
    m_record.advanceState = &advance_state;
    m_record.abortProc = &test_abort;
    m_record.progressProc = &update_progress;
    // A service switched off in the specification appears as a null pointer, so the plug-in meets
    // a host that lacks it. The colour suite is the exception: its switch is read in
    // acquire_suite, as it has no field in the record.
    m_record.handleProcs = m_spec.handles ? &m_handle_procs : nullptr;
    m_record.propertyProcs = m_spec.properties ? &m_property_procs : nullptr;
    m_record.descriptorParameters = m_spec.descriptors ? &m_descriptor : nullptr;
    m_descriptor.playInfo = interactive ? play_display_dialog : 0;
    m_record.colorServices = m_spec.color_services ? &color_services : nullptr;
    m_record.sSPBasic = m_spec.basic_suite ? &m_basic : nullptr;
}

// To be called after each call into the plug-in: it stores the output of the last advance_state,
// which no further advance_state would store.
void TestHostDocument::end_call()
{
    // Must come before the buffers are cleared, since it reads m_out.
    commit();
    m_in.clear();
    m_out.clear();
    m_mask_buffer.clear();
    // The buffers are gone, so a plug-in that looks at the record again finds null instead of a
    // stale address.
    m_record.inData = m_record.outData = m_record.maskData = nullptr;
}

// Gives left, top, right and bottom cut to the image, the last two exclusive. A selection entirely
// outside yields a start at or past its end, and a loop over it does nothing.
void TestHostDocument::get_selection(int bounds[4]) const
{
    const Rect& selection = m_record.filterRect;
    bounds[0] = std::max<int>(selection.left, 0);
    bounds[1] = std::max<int>(selection.top, 0);
    bounds[2] = std::min<int>(selection.right, m_spec.width);
    bounds[3] = std::min<int>(selection.bottom, m_spec.height);
}

// The value is in the units of the mode: 0 to 255, 0 to 32768, or the float itself. The
// coordinates are not checked.
double TestHostDocument::get_sample(int x, int y, int plane) const
{
    return read_sample(m_samples, x, y, plane);
}

double TestHostDocument::read_sample(const std::vector<std::uint8_t>& samples, int x, int y, int plane) const
{
    // Pixels are stored row by row with their planes side by side. With a width of 10 and 3
    // planes, x = 2, y = 1, plane = 1 is sample (10 + 2) * 3 + 1 = 37, which starts at byte 74
    // when samples have 16 bits.
    const std::size_t index = (static_cast<std::size_t>(y) * m_spec.width + x) * m_planes + plane;
    const std::uint8_t* place = &samples[index * m_sample_size];
    if (m_sample_size == 1)
        return *place;
    if (m_sample_size == 2)
    {
        std::uint16_t value;
        // Copied bytewise because the vector holds bytes, and reading them through a pointer of
        // another type is not allowed.
        std::memcpy(&value, place, 2);
        return value;
    }
    float value;
    std::memcpy(&value, place, 4);
    return value;
}

void TestHostDocument::set_sample(int x, int y, int plane, double value)
{
    write_sample(m_samples, x, y, plane, value);
}

// Takes the buffer as an argument so that get_inverted_bytes can write to a copy and leave the
// document alone. An integer mode drops any fraction and does not clamp, so the caller must pass a
// value within the range of the mode.
void TestHostDocument::write_sample(std::vector<std::uint8_t>& samples, int x, int y, int plane, double value) const
{
    const std::size_t index = (static_cast<std::size_t>(y) * m_spec.width + x) * m_planes + plane;
    std::uint8_t* place = &samples[index * m_sample_size];
    if (m_sample_size == 1)
        *place = static_cast<std::uint8_t>(value);
    else if (m_sample_size == 2)
    {
        const auto sample = static_cast<std::uint16_t>(value);
        std::memcpy(place, &sample, 2);
    }
    else
    {
        const auto sample = static_cast<float>(value);
        std::memcpy(place, &sample, 4);
    }
}

// Computes what an inverting filter should leave behind: the current samples, with those inside
// the selection inverted by way of the toy RGB. As it starts from the present state, call it
// before the plug-in changes the document.
std::vector<std::uint8_t> TestHostDocument::get_inverted_bytes() const
{
    std::vector<std::uint8_t> inverted = m_samples;
    int bounds[4];
    get_selection(bounds);
    const ColorSpace space = get_space(m_spec.mode);
    const std::int32_t full = get_full();
    for (int y = bounds[1]; y < bounds[3]; ++y)
        for (int x = bounds[0]; x < bounds[2]; ++x)
        {
            if (m_sample_size == 4)
            {
                // Float images are inverted plane by plane, transparency included, without a
                // colour conversion. The subtraction is done in single precision, as the samples
                // are stored.
                for (int plane = 0; plane < m_planes; ++plane)
                    write_sample(inverted, x, y, plane, 1.0f - static_cast<float>(get_sample(x, y, plane)));
                continue;
            }
            // Cleared because a grayscale pixel fills only the first of the three components that
            // the conversion reads.
            std::int32_t in[4] = {};
            for (int plane = 0; plane < m_color_planes; ++plane)
                in[plane] = static_cast<std::int32_t>(get_sample(x, y, plane));
            std::int32_t rgb[3];
            // For CMYK (10, 20, 30, 40) with full = 255, the RGB (205, 195, 185) inverts to (50,
            // 60, 70), which is written as (205, 195, 185, 0).
            toy_to_rgb(space, in, rgb, full);
            for (std::int32_t& channel : rgb)
                channel = full - channel;
            std::int32_t out[4] = {};
            toy_from_rgb(space, rgb, out, full);
            for (int plane = 0; plane < m_color_planes; ++plane)
                write_sample(inverted, x, y, plane, out[plane]);
            // Transparency is not a colour and is inverted directly.
            if (m_spec.layer)
                write_sample(inverted, x, y, m_color_planes, full - get_sample(x, y, m_color_planes));
        }
    return inverted;
}

// An empty text means that nothing is outstanding. Call it when the plug-in has finished, since a
// handle still in rightful use counts as leaked.
std::string TestHostDocument::check_resources() const
{
    std::ostringstream problems;
    int leaked = 0;
    int locked = 0;
    for (const auto& [handle, block] : m_handles)
    {
        // Counts handles, not lock levels: one locked three times adds 1. The two handles exempt
        // from the leak count are checked here too.
        if (block->locks != 0)
            ++locked;
        // The parameters and the descriptor are meant to stay after a run, to be handed over again
        // in the next one.
        if (handle != m_record.parameters && handle != m_descriptor.descriptor)
            ++leaked;
    }
    if (leaked != 0)
        problems << leaked << " leaked handles; ";
    if (locked != 0)
        problems << locked << " locked handles; ";
    if (m_double_frees != 0)
        problems << m_double_frees << " doubly freed handles; ";
    if (m_suites_held != 0)
        problems << m_suites_held << " suites not released; ";
    if (!m_readers.empty() || !m_writers.empty())
        problems << (m_readers.size() + m_writers.size()) << " descriptors left open; ";
    return problems.str();
}

// Answers -1 for an unknown handle and notes no violation, because it looks in the map directly
// and not through find.
std::int32_t TestHostDocument::get_handle_size(Handle handle) const
{
    const auto found = m_handles.find(handle);
    return found == m_handles.end() ? -1 : static_cast<std::int32_t>(found->second->data.size());
}

std::vector<std::uint8_t> TestHostDocument::get_parameters() const
{
    const auto found = m_handles.find(m_record.parameters);
    return found == m_handles.end() ? std::vector<std::uint8_t>() : found->second->data;
}

// ---- The exchange ----

bool TestHostDocument::check_rect(const Rect& rect, const char* what) const
{
    // Right and bottom are exclusive, so a rectangle may end exactly at the width and height of
    // the document.
    if (rect.left < 0 || rect.top < 0 || rect.right > m_spec.width || rect.bottom > m_spec.height)
    {
        const_cast<TestHostDocument*>(this)->violation(std::string(what) + " rectangle " + describe(rect) +
                                                       " outside the document");
        return false;
    }
    return true;
}

bool TestHostDocument::check_planes(int first, int last, const char* what)
{
    // Both ends are inclusive: in a document of three planes 0..2 is accepted and 0..3 is refused.
    if (first < 0 || last < first || last >= m_planes)
    {
        violation(std::string(what) + " planes " + std::to_string(first) + ".." + std::to_string(last) +
                  " outside the document");
        return false;
    }
    return true;
}

// Builds the buffer lent to the plug-in, holding only planes `first` to `last`, and returns its
// real row length in `stride`. A rectangle 10 pixels wide with three 8-bit planes gets rows of (10
// + 3) * 3 = 39 bytes. Rectangle and planes must have passed the checks, since nothing is checked
// here.
void TestHostDocument::fill(std::vector<std::uint8_t>& buffer, const Rect& rect, int first, int last,
                            std::ptrdiff_t& stride)
{
    const int width = rect.right - rect.left;
    const std::size_t pixel = static_cast<std::size_t>(last - first + 1) * m_sample_size;
    // Rows as wide as the image when the row length is announced as 0, else a little wider than the rectangle.
    stride = static_cast<std::ptrdiff_t>(pixel) * (m_spec.zero_row_bytes ? m_spec.width : width + 3);
    // Bytes that belong to no requested sample keep this value, so a plug-in that mistakes the row
    // length picks up something other than the image.
    buffer.assign(static_cast<std::size_t>(stride) * (rect.bottom - rect.top), 0xA5);
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            for (int plane = first; plane <= last; ++plane)
            {
                const std::size_t source =
                    ((static_cast<std::size_t>(y) * m_spec.width + x) * m_planes + plane) * m_sample_size;
                std::uint8_t* target = &buffer[(y - rect.top) * stride + (x - rect.left) * pixel +
                                               static_cast<std::size_t>(plane - first) * m_sample_size];
                // Output buffers are filled from the document too. Pixels the plug-in does not
                // touch are therefore committed with the values they had.
                std::memcpy(target, &m_samples[source], m_sample_size);
            }
}

// Writes the output buffer last lent back into the document. It works from the rectangle, planes
// and stride kept in m_pending, because by now the plug-in may have put its next request into the
// record.
void TestHostDocument::commit()
{
    if (!m_pending.active)
        return;
    // Cleared first, so that a second call, as when end_call follows a failed request, writes
    // nothing twice.
    m_pending.active = false;
    const Rect& rect = m_pending.rect;
    const std::size_t pixel =
        static_cast<std::size_t>(m_pending.last_plane - m_pending.first_plane + 1) * m_sample_size;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x)
            for (int plane = m_pending.first_plane; plane <= m_pending.last_plane; ++plane)
            {
                const std::size_t target =
                    ((static_cast<std::size_t>(y) * m_spec.width + x) * m_planes + plane) * m_sample_size;
                const std::uint8_t* source =
                    &m_out[(y - rect.top) * m_pending.stride + (x - rect.left) * pixel +
                           static_cast<std::size_t>(plane - m_pending.first_plane) * m_sample_size];
                std::memcpy(&m_samples[target], source, m_sample_size);
            }
}

// Serves the plug-in's next request: stores the previous output, then lends new buffers for
// whichever of the three rectangles is not empty. The pointers from the call before stop being
// valid. After a refused rectangle its data pointer and those of the later kinds stay null.
OSErr TestHostDocument::advance_state()
{
    TestHostDocument& self = current();
    FilterRecord& record = self.m_record;
    ++self.m_advance_calls;
    // The staged error comes before the commit, so the pending output and the lent buffers stay as
    // they are; a later advance_state or end_call still stores them.
    if (self.m_spec.advance_error_at != 0 && self.m_advance_calls == self.m_spec.advance_error_at)
        return self.m_spec.advance_error;
    // Must precede the clearing, which would destroy the output, and the filling, so that an input
    // rectangle overlapping the previous output shows the new samples.
    self.commit();
    self.m_in.clear();
    self.m_out.clear();
    self.m_mask_buffer.clear();
    record.inData = record.outData = record.maskData = nullptr;
    record.inRowBytes = record.outRowBytes = record.maskRowBytes = 0;

    if (!is_empty(record.inRect))
    {
        if (!self.check_rect(record.inRect, "in") || !self.check_planes(record.inLoPlane, record.inHiPlane, "in"))
            return PARAMETER_ERROR;
        std::ptrdiff_t stride = 0;
        self.fill(self.m_in, record.inRect, record.inLoPlane, record.inHiPlane, stride);
        record.inData = self.m_in.data();
        // With zero_row_bytes the plug-in is told 0, and has to work out that the rows are as wide
        // as the image, which is how fill laid them out.
        record.inRowBytes = self.m_spec.zero_row_bytes ? 0 : static_cast<std::int32_t>(stride);
    }
    if (!is_empty(record.outRect))
    {
        if (!self.check_rect(record.outRect, "out") || !self.check_planes(record.outLoPlane, record.outHiPlane, "out"))
            return PARAMETER_ERROR;
        std::ptrdiff_t stride = 0;
        self.fill(self.m_out, record.outRect, record.outLoPlane, record.outHiPlane, stride);
        record.outData = self.m_out.data();
        record.outRowBytes = self.m_spec.zero_row_bytes ? 0 : static_cast<std::int32_t>(stride);
        // Remembered only for output, and only once the request has been accepted; a refused one
        // leaves nothing to commit.
        self.m_pending = {true, record.outRect, record.outLoPlane, record.outHiPlane, stride};
    }
    if (!is_empty(record.maskRect))
    {
        if (!self.m_spec.mask)
        {
            self.violation("mask requested from a document without one");
            return PARAMETER_ERROR;
        }
        if (!self.check_rect(record.maskRect, "mask"))
            return PARAMETER_ERROR;
        const Rect& rect = record.maskRect;
        const int width = rect.right - rect.left;
        // The mask gets 5 spare bytes a row where the samples get 3 spare pixels, so the row
        // length of one does not fit the other: a width of 10 gives 15 bytes here.
        const std::ptrdiff_t stride = self.m_spec.zero_row_bytes ? self.m_spec.width : width + 5;
        self.m_mask_buffer.assign(static_cast<std::size_t>(stride) * (rect.bottom - rect.top), 0xA5);
        // A whole row is copied at once, as the mask has one byte per pixel. The mask is only
        // lent; nothing copies it back.
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(&self.m_mask_buffer[(y - rect.top) * stride],
                        &self.m_mask[static_cast<std::size_t>(y) * self.m_spec.width + rect.left], width);
        record.maskData = self.m_mask_buffer.data();
        record.maskRowBytes = self.m_spec.zero_row_bytes ? 0 : static_cast<std::int32_t>(stride);
    }
    return 0;
}

// Asks to stop on either of two conditions, time passed or calls counted; a limit of 0 switches
// that condition off.
Boolean TestHostDocument::test_abort()
{
    TestHostDocument& self = current();
    ++self.m_abort_calls;
    const auto now = std::chrono::steady_clock::now();
    // The time runs from the first call, not from the start of the run, so work done before the
    // plug-in first asks does not count.
    if (self.m_abort_calls == 1)
        self.m_first_abort_call = now;
    if (self.m_spec.abort_after_ms != 0 &&
        now - self.m_first_abort_call >= std::chrono::milliseconds(self.m_spec.abort_after_ms))
        return 1;
    // Stays true once reached: with abort_at = 3 the first two calls answer 0, the third and the
    // later ones 1.
    return self.m_spec.abort_at != 0 && self.m_abort_calls >= self.m_spec.abort_at;
}

void TestHostDocument::update_progress(std::int32_t done, std::int32_t total)
{
    TestHostDocument& self = current();
    if (done < 0 || done > total)
        self.violation("progress " + std::to_string(done) + " of " + std::to_string(total));
    // Kept even when it was a violation, so the list shows each report in the order it came.
    self.m_progress.emplace_back(done, total);
}

// ---- Handles ----

TestHostDocument::HandleBlock* TestHostDocument::find(Handle handle, const char* call)
{
    // Looks the address up without following it, so a handle that is stale or made up is reported
    // rather than dereferenced.
    const auto found = m_handles.find(handle);
    if (found != m_handles.end())
        return found->second.get();
    if (m_disposed.count(handle) != 0)
    {
        // Counts any call that names a disposed handle, not only a second dispose.
        ++m_double_frees;
        violation(std::string(call) + " of a disposed handle");
    }
    else
        violation(std::string(call) + " of an unknown handle");
    return nullptr;
}

// The address of the block serves as the handle. Each block is allocated on its own, so the
// address holds while the map grows. The map owns the block until handle_dispose.
Handle TestHostDocument::new_handle(const std::vector<std::uint8_t>& data)
{
    auto block = std::make_unique<HandleBlock>();
    block->data = data;
    const auto handle = reinterpret_cast<Handle>(block.get());
    // The allocator may give out the address of a disposed block again; taking it off the list
    // keeps a handle from being live and disposed at once.
    m_disposed.erase(handle);
    m_handles[handle] = std::move(block);
    return handle;
}

Handle TestHostDocument::handle_new(std::int32_t size)
{
    // A negative size gives a null handle. Size 0 is valid and makes an empty block.
    if (size < 0)
        return nullptr;
    return current().new_handle(std::vector<std::uint8_t>(static_cast<std::size_t>(size), 0));
}

void TestHostDocument::handle_dispose(Handle handle)
{
    TestHostDocument& self = current();
    if (HandleBlock* block = self.find(handle, "dispose"))
    {
        // Disposing a locked handle is noted but still carried out, so it does not also appear as
        // a leak.
        if (block->locks != 0)
            self.violation("dispose of a locked handle");
        self.m_handles.erase(handle);
        self.m_disposed.insert(handle);
    }
}

std::int32_t TestHostDocument::handle_get_size(Handle handle)
{
    HandleBlock* block = current().find(handle, "getSize");
    return block == nullptr ? 0 : static_cast<std::int32_t>(block->data.size());
}

// An unknown handle is reported by find, a negative size only by the returned error. Bytes gained
// by growing are 0.
OSErr TestHostDocument::handle_set_size(Handle handle, std::int32_t size)
{
    TestHostDocument& self = current();
    HandleBlock* block = self.find(handle, "setSize");
    if (block == nullptr || size < 0)
        return PARAMETER_ERROR;
    // Resizing may move the data, which would leave the pointer given out by handle_lock pointing
    // at freed memory.
    if (block->locks != 0)
        self.violation("setSize of a locked handle");
    block->data.resize(static_cast<std::size_t>(size));
    return 0;
}

// Locks nest: each one needs its own unlock before the handle counts as unlocked.
void* TestHostDocument::handle_lock(Handle handle, Boolean)
{
    HandleBlock* block = current().find(handle, "lock");
    if (block == nullptr)
        return nullptr;
    ++block->locks;
    // An empty vector may have a null data pointer, which would look like a failed lock. Empty
    // blocks therefore share the address of this byte, and null remains for unknown handles.
    static std::uint8_t nothing = 0;
    return block->data.empty() ? &nothing : block->data.data();
}

void TestHostDocument::handle_unlock(Handle handle)
{
    TestHostDocument& self = current();
    if (HandleBlock* block = self.find(handle, "unlock"))
    {
        // The count does not go below 0, so one unlock too many does not cancel a later lock.
        if (block->locks == 0)
            self.violation("unlock of a handle that is not locked");
        else
            --block->locks;
    }
}

// ---- Properties ----

OSErr TestHostDocument::get_property(FourCharCode signature, FourCharCode key, std::int32_t index,
                                     std::intptr_t* simple, Handle* complex)
{
    TestHostDocument& self = current();
    // The ruler units at index 0 are the one property this host knows. `complex` may be null;
    // `simple` may not.
    if (signature != property_signature || key != property_ruler_units || index != 0 || simple == nullptr)
        return PARAMETER_ERROR;
    *simple = self.m_spec.ruler_units;
    if (complex != nullptr)
        *complex = nullptr;
    return 0;
}

OSErr TestHostDocument::set_property(FourCharCode, FourCharCode, std::int32_t, std::intptr_t, Handle)
{
    // Every property is read-only here.
    return PARAMETER_ERROR;
}

// ---- Descriptors: items of key, type, size and bytes in a handle ----

std::vector<TestHostDocument::Item> TestHostDocument::parse_descriptor(Handle handle)
{
    std::vector<Item> items;
    HandleBlock* block = find(handle, "openReadDescriptor");
    if (block == nullptr)
        return items;
    const std::vector<std::uint8_t>& bytes = block->data;
    std::size_t at = 0;
    // Each item has a header of 12 bytes (key, type, size; 4 each) followed by its data, so a
    // 32-bit integer takes 16 bytes. Fewer than 12 bytes left over end the list quietly.
    while (at + 12 <= bytes.size())
    {
        Item item;
        std::uint32_t size = 0;
        std::memcpy(&item.key, &bytes[at], 4);
        std::memcpy(&item.type, &bytes[at + 4], 4);
        std::memcpy(&size, &bytes[at + 8], 4);
        at += 12;
        // Compares with what is left instead of adding to `at`, so a huge size cannot wrap around.
        // A cut-off item ends the list, and the items before it are kept.
        if (size > bytes.size() - at)
            break;
        item.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
        items.push_back(std::move(item));
    }
    return items;
}

// Parses the whole descriptor at once, so the handle may change or go while the reader is open. An
// unknown handle is a violation but still gives a reader, one without items. The list of expected
// keys is ignored.
ReadDescriptorRef TestHostDocument::open_read(DescriptorHandle descriptor, const FourCharCode*)
{
    TestHostDocument& self = current();
    auto* reader = new Reader;
    reader->items = self.parse_descriptor(descriptor);
    self.m_readers.insert(reader);
    return reinterpret_cast<ReadDescriptorRef>(reader);
}

OSErr TestHostDocument::close_read(ReadDescriptorRef reference)
{
    TestHostDocument& self = current();
    auto* reader = reinterpret_cast<Reader*>(reference);
    // Erased by address before it is used, so an unknown reference is refused without being
    // followed.
    if (self.m_readers.erase(reader) == 0)
    {
        self.violation("close of an unknown read descriptor");
        return PARAMETER_ERROR;
    }
    delete reader;
    return 0;
}

// Steps to the next item and answers 0 after the last. The value getters read the item this call
// made current, so it has to succeed before any of them.
Boolean TestHostDocument::get_key(ReadDescriptorRef reference, FourCharCode* key, FourCharCode* type,
                                  std::int32_t* flags)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    if (reader->next >= reader->items.size())
        return 0;
    reader->current = reader->next++;
    *key = reader->items[reader->current].key;
    *type = reader->items[reader->current].type;
    *flags = 0;
    return 1;
}

namespace
{

// Only the size is compared, not the stored type: asking for a double where 4 bytes are stored
// gives READ_ERROR and leaves `value` untouched.
template <class T>
OSErr take_value(const std::vector<std::uint8_t>& data, T* value)
{
    if (data.size() != sizeof(T))
        return READ_ERROR;
    std::memcpy(value, data.data(), sizeof(T));
    return 0;
}

} // namespace

OSErr TestHostDocument::get_integer(ReadDescriptorRef reference, std::int32_t* value)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    return take_value(reader->items[reader->current].data, value);
}

OSErr TestHostDocument::get_float(ReadDescriptorRef reference, double* value)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    return take_value(reader->items[reader->current].data, value);
}

OSErr TestHostDocument::get_boolean(ReadDescriptorRef reference, Boolean* value)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    return take_value(reader->items[reader->current].data, value);
}

// The new handle belongs to the plug-in, which must dispose of it or have it counted as leaked.
OSErr TestHostDocument::get_text(ReadDescriptorRef reference, Handle* value)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    *value = current().new_handle(reader->items[reader->current].data);
    return 0;
}

OSErr TestHostDocument::get_string(ReadDescriptorRef reference, char* value, std::int32_t size)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    if (size <= 0)
        return PARAMETER_ERROR;
    const std::vector<std::uint8_t>& data = reader->items[reader->current].data;
    // Room is kept for the closing zero, and a longer text is cut: "Hello" read with a size of 4
    // gives "Hel".
    const std::size_t count = std::min<std::size_t>(data.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(value, data.data(), count);
    value[count] = 0;
    return 0;
}

OSErr TestHostDocument::get_enumerated(ReadDescriptorRef reference, FourCharCode* value)
{
    auto* reader = reinterpret_cast<Reader*>(reference);
    return take_value(reader->items[reader->current].data, value);
}

// The writer gathers items until close_write turns them into a handle; m_writers keeps track of it
// in between.
WriteDescriptorRef TestHostDocument::open_write()
{
    auto* writer = new Writer;
    current().m_writers.insert(writer);
    return reinterpret_cast<WriteDescriptorRef>(writer);
}

// Lays the items out in the order they were put, in the form parse_descriptor reads, and ends the
// writer. The resulting handle counts as leaked unless it is disposed of or becomes the parameters
// or the descriptor of the document.
OSErr TestHostDocument::close_write(WriteDescriptorRef reference, DescriptorHandle* result)
{
    TestHostDocument& self = current();
    auto* writer = reinterpret_cast<Writer*>(reference);
    if (self.m_writers.erase(writer) == 0)
    {
        self.violation("close of an unknown write descriptor");
        return PARAMETER_ERROR;
    }
    std::vector<std::uint8_t> bytes;
    for (const Item& item : writer->items)
    {
        append(bytes, item.key);
        append(bytes, item.type);
        // Narrowed to 32 bits because the header has 4 bytes for the size.
        append(bytes, static_cast<std::uint32_t>(item.data.size()));
        bytes.insert(bytes.end(), item.data.begin(), item.data.end());
    }
    delete writer;
    *result = self.new_handle(bytes);
    return 0;
}

// Appends without looking for the key, so a key put twice is stored, and read back, twice. The
// other put procedures do the same.
OSErr TestHostDocument::put_integer(WriteDescriptorRef reference, FourCharCode key, std::int32_t value)
{
    std::vector<std::uint8_t> data;
    append(data, value);
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_integer, std::move(data)});
    return 0;
}

OSErr TestHostDocument::put_float(WriteDescriptorRef reference, FourCharCode key, double value)
{
    std::vector<std::uint8_t> data;
    append(data, value);
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_float, std::move(data)});
    return 0;
}

OSErr TestHostDocument::put_boolean(WriteDescriptorRef reference, FourCharCode key, Boolean value)
{
    std::vector<std::uint8_t> data;
    append(data, value);
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_boolean, std::move(data)});
    return 0;
}

OSErr TestHostDocument::put_text(WriteDescriptorRef reference, FourCharCode key, Handle value)
{
    // The bytes are copied into the item, so the handle remains the plug-in's to dispose of.
    HandleBlock* block = current().find(value, "putText");
    if (block == nullptr)
        return PARAMETER_ERROR;
    // Text is kept as raw data, which is how it reads back.
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_raw_data, block->data});
    return 0;
}

OSErr TestHostDocument::put_string(WriteDescriptorRef reference, FourCharCode key, const char* value)
{
    // The closing zero is not stored; get_string adds it again.
    std::vector<std::uint8_t> data(value, value + std::strlen(value));
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_string, std::move(data)});
    return 0;
}

OSErr TestHostDocument::put_enumerated(WriteDescriptorRef reference, FourCharCode key, FourCharCode value)
{
    std::vector<std::uint8_t> data;
    append(data, value);
    reinterpret_cast<Writer*>(reference)->items.push_back({key, type_enumerated, std::move(data)});
    return 0;
}

// ---- Colours ----

OSErr TestHostDocument::color_services(ColorServicesInfo* info)
{
    TestHostDocument& self = current();
    // The record states its own size, which must match exactly; a plug-in built with another
    // layout is turned away before its fields are used.
    if (info == nullptr || info->infoSize != static_cast<std::int32_t>(sizeof(ColorServicesInfo)) ||
        info->selector != color_services_convert)
    {
        self.violation("colour services called with an invalid record");
        return PARAMETER_ERROR;
    }
    const auto from = static_cast<ColorSpace>(info->sourceSpace);
    const auto to = static_cast<ColorSpace>(info->resultSpace);
    std::int32_t in[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        // A component out of range is noted as a violation, and the conversion goes on with it.
        in[k] = info->colorComponents[k];
        if (in[k] < 0 || in[k] > 255)
            self.violation("colour services called with a component outside 8 bits");
    }
    std::int32_t rgb[3];
    std::int32_t out[4] = {};
    toy_to_rgb(from, in, rgb, 255);
    toy_from_rgb(to, rgb, out, 255);
    // The result starts at component 0 in every space, unlike in the suite's convert. For RGB and
    // Lab the fourth component becomes 0.
    for (int k = 0; k < 4; ++k)
        info->colorComponents[k] = static_cast<std::int16_t>(out[k]);
    return 0;
}

// A wrong name or version, or a suite switched off, answers -1 without a violation, since a
// plug-in may ask in order to find out what the host has.
std::int32_t TestHostDocument::acquire_suite(const char* name, std::int32_t version, const void** suite)
{
    TestHostDocument& self = current();
    if (!self.m_spec.color_suite || std::strcmp(name, color_space_suite_name) != 0 ||
        version != color_space_suite_version)
        return -1;
    *suite = &self.m_suite;
    // Each acquisition needs its own release; check_resources reports the difference.
    ++self.m_suites_held;
    return 0;
}

std::int32_t TestHostDocument::release_suite(const char* name, std::int32_t)
{
    TestHostDocument& self = current();
    if (std::strcmp(name, color_space_suite_name) != 0 || self.m_suites_held == 0)
    {
        self.violation("release of a suite that is not held");
        return -1;
    }
    --self.m_suites_held;
    return 0;
}

// Converts `count` colours in place, and none when it is 0. `full` is the value of full intensity,
// which lets the 8-bit and 16-bit procedures share this code.
template <class Color>
std::int32_t TestHostDocument::convert(ColorSpace from, ColorSpace to, Color* colors, std::int16_t count,
                                       std::int32_t full)
{
    if (count < 0)
        return PARAMETER_ERROR;
    for (int i = 0; i < count; ++i)
    {
        // RGB and Lab in components 1 to 3, CMYK in 0 to 3.
        const int first_in = from == space_cmyk ? 0 : 1;
        const int first_out = to == space_cmyk ? 0 : 1;
        std::int32_t in[4] = {};
        for (int k = 0; k < 4 - first_in; ++k)
            in[k] = colors[i][first_in + k];
        std::int32_t rgb[3];
        std::int32_t out[4] = {};
        toy_to_rgb(from, in, rgb, full);
        toy_from_rgb(to, rgb, out, full);
        // When the result is RGB or Lab, component 0 is not written and keeps what it held before.
        for (int k = 0; k < 4 - first_out; ++k)
            colors[i][first_out + k] = static_cast<std::remove_reference_t<decltype(colors[i][0])>>(out[k]);
    }
    return 0;
}

std::int32_t TestHostDocument::convert8(ColorSpace from, ColorSpace to, Color8* colors, std::int16_t count)
{
    return convert(from, to, colors, count, 255);
}

std::int32_t TestHostDocument::convert16(ColorSpace from, ColorSpace to, Color16* colors, std::int16_t count)
{
    // The same full value that get_full gives for 16-bit samples, so converted colours and
    // document samples are on one scale.
    return convert(from, to, colors, count, 32768);
}

} // namespace PluginTest
