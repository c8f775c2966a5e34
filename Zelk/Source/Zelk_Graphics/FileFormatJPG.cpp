// JPEG reader and writer over framework streams, with the EXIF data of APP1
// segments. libjpeg reports errors through error_exit, which longjmps back
// into jpeg_protected; the stream callbacks keep a thrown exception and stop
// the codec instead of letting it unwind through libjpeg's frames.
#include "Zelk_Graphics/FileFormatJPG.h"

#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageReadReasons.h"

#include <cstdio> // jpeglib.h needs FILE
#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <set>

namespace Zelk::Graphics
{

// ---------------------------------------------------------------------------
// EXIF structure

namespace
{

constexpr std::size_t exif_segment_limit = 64000; // bytes kept of an APP1 segment
constexpr std::size_t marker_data_limit = 65533;  // data bytes a segment can carry
constexpr std::uint8_t exif_prefix[6] = {'E', 'x', 'i', 'f', 0, 0};

// Bytes per element of a field type; 0 for types that keep no values.
unsigned element_size(unsigned type)
{
    // The result drives both directions: the reader takes it as the stride through an entry's
    // data, the writer as the width to emit. Types that get 0 here, 6 and 8 among them, keep their
    // tag and type in the directory but lose their data, and go out again with a count of 0.
    switch (type)
    {
    case 1:
    case 2:
    case 7:
        return 1;
    case 3:
        return 2;
    case 4:
    case 9:
        return 4;
    case 5:
    case 10:
        return 8;
    default:
        return 0;
    }
}

// Reads numbers from a block of bytes that it doesn't own, so the block must outlive the reader.
// Offsets count from the start of the block, which is the byte-order mark. u16 and u32 check
// nothing themselves: a caller first asks fits for the range, or knows the size already, as parse
// does for the first 8 bytes.
class ExifReader
{
public:
    ExifReader(const std::uint8_t* data, std::size_t size, bool little_endian)
        : m_data(data), m_size(size), m_little_endian(little_endian)
    {
    }

    bool fits(std::uint64_t offset, std::uint64_t length) const
    {
        // The order of the two tests matters: once offset <= m_size holds, the subtraction can't
        // wrap. With a block of 100 bytes, offset 96 and length 4 pass, offset 97 and length 4
        // fail, and offset 4294967295 fails at the first test. Adding offset and length instead
        // could overflow for large values.
        return offset <= m_size && length <= m_size - offset;
    }

    std::uint16_t u16(std::uint64_t offset) const
    {
        const std::uint8_t* p = m_data + offset;
        return m_little_endian ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                               : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    }

    std::uint32_t u32(std::uint64_t offset) const
    {
        // Built from two 16-bit reads, so the byte order is applied twice: within the halves and
        // between them. The bytes 08 00 00 00 give 8 in little-endian order (a = 8, b = 0), and 00
        // 00 00 08 give 8 in big-endian order (a = 0, b = 8).
        const std::uint32_t a = u16(offset);
        const std::uint32_t b = u16(offset + 2);
        return m_little_endian ? a | (b << 16) : (a << 16) | b;
    }

    // Reads the directory at offset into `directory`; answers the next
    // directory's offset (0 at the end of the chain or when out of bounds).
    std::uint32_t read_directory(std::uint32_t offset, JPEGMetaData::Directory& directory) const
    {
        if (!fits(offset, 2))
            return 0;
        const unsigned count = u16(offset);
        // The position is 64 bits wide, so an offset near 2^32 plus the 12 bytes per entry can't
        // wrap back into the block and pass the bounds check.
        std::uint64_t position = std::uint64_t(offset) + 2;
        for (unsigned i = 0; i < count; ++i, position += 12)
        {
            // A directory cut off by the end of the block keeps the entries read so far, and the
            // answer 0 ends the chain.
            if (!fits(position, 12))
                return 0;
            JPEGMetaData::Entry entry;
            entry.tag = u16(position);
            entry.type = u16(position + 2);
            const std::uint64_t values = u32(position + 4);
            // An entry takes 12 bytes: tag (2), type (2), number of values (4) and a field of 4
            // that holds either the values themselves or the offset where they lie.
            read_values(entry, values, position + 8);
            directory.emplace(entry.tag, std::move(entry)); // a tag met again keeps its first contents
        }
        return fits(position, 4) ? u32(position) : 0;
    }

private:
    void read_values(JPEGMetaData::Entry& entry, std::uint64_t count, std::uint64_t field) const
    {
        const unsigned size = element_size(entry.type);
        // The entry stays in the directory with an empty list of values, so code that uses an
        // entry must test for that before it takes the first one, as parse does.
        if (size == 0 || count == 0)
            return;
        const std::uint64_t total = count * size; // count < 2^32, so no overflow
        // Values that fit in 4 bytes sit in the field itself; longer ones are found through the
        // offset stored there. Two 16-bit values (2 * 2 = 4) are read in place, three (6 bytes)
        // are read from the offset.
        const std::uint64_t start = total <= 4 && size < 8 ? field : u32(field);
        if (!fits(start, total))
            return;
        // The reservation comes after the bounds check on purpose: the count is taken from the
        // file and could be close to 2^32, but here it is known to be no larger than the block's
        // own size.
        entry.values.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i)
        {
            const std::uint64_t at = start + i * size;
            switch (size)
            {
            case 1:
                entry.values.push_back(m_data[at]);
                break;
            case 2:
                entry.values.push_back(u16(at));
                break;
            case 4:
                entry.values.push_back(u32(at));
                break;
            default:
                // A value of 8 bytes is two 32-bit numbers, with the first one in the low half
                // whatever the byte order. A fraction 1/60 becomes 1 | 60 << 32. ExifWriter::value
                // writes the low half first, so the pair keeps its order even if the structure is
                // written in the other byte order.
                entry.values.push_back(std::uint64_t(u32(at)) | (std::uint64_t(u32(at + 4)) << 32));
                break;
            }
        }
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    bool m_little_endian;
};

// Appends numbers to a growing byte vector in one byte order, as the counterpart of ExifReader.
// directory_size and directory must follow the same layout rules, because build computes the
// pointers between directories from the sizes before any directory is written.
class ExifWriter
{
public:
    explicit ExifWriter(bool little_endian) : m_little_endian(little_endian) {}

    void u16(std::vector<std::uint8_t>& out, std::uint32_t v) const
    {
        if (m_little_endian)
        {
            out.push_back(static_cast<std::uint8_t>(v));
            out.push_back(static_cast<std::uint8_t>(v >> 8));
        }
        else
        {
            out.push_back(static_cast<std::uint8_t>(v >> 8));
            out.push_back(static_cast<std::uint8_t>(v));
        }
    }

    void u32(std::vector<std::uint8_t>& out, std::uint32_t v) const
    {
        if (m_little_endian)
        {
            u16(out, v & 0xFFFF);
            u16(out, v >> 16);
        }
        else
        {
            u16(out, v >> 16);
            u16(out, v & 0xFFFF);
        }
    }

    void value(std::vector<std::uint8_t>& out, unsigned size, std::uint64_t v) const
    {
        switch (size)
        {
        case 1:
            out.push_back(static_cast<std::uint8_t>(v));
            break;
        case 2:
            u16(out, static_cast<std::uint32_t>(v));
            break;
        case 4:
            u32(out, static_cast<std::uint32_t>(v));
            break;
        default:
            u32(out, static_cast<std::uint32_t>(v));
            u32(out, static_cast<std::uint32_t>(v >> 32));
            break;
        }
    }

    static std::uint64_t directory_size(const JPEGMetaData::Directory& directory)
    {
        // Two bytes for the number of entries, 12 per entry and 4 for the next directory's offset,
        // then the values that don't fit in an entry's field. Two entries, one with a single
        // 16-bit value and one with a fraction, take 2 + 24 + 4 + 8 = 38 bytes. No padding is
        // counted, since directory writes none.
        std::uint64_t size = 2 + 12 * std::uint64_t(directory.size()) + 4;
        for (const auto& [tag, entry] : directory)
        {
            const std::uint64_t bytes = std::uint64_t(element_size(entry.type)) * entry.values.size();
            if (bytes > 4)
                size += bytes;
        }
        return size;
    }

    // Appends the directory, whose first byte lands at `offset`.
    void directory(std::vector<std::uint8_t>& out, const JPEGMetaData::Directory& directory, std::uint64_t offset) const
    {
        u16(out, static_cast<std::uint32_t>(directory.size()));
        // Where the first long value will land, just behind the entries and the closing offset.
        // For a directory of 3 entries at offset 8 that is 8 + 2 + 36 + 4 = 50. It moves on by the
        // size of each long value as the entries are written.
        std::uint64_t data_offset = offset + 2 + 12 * std::uint64_t(directory.size()) + 4;
        for (const auto& [tag, entry] : directory)
        {
            const unsigned size = element_size(entry.type);
            const std::uint64_t count = size == 0 ? 0 : entry.values.size();
            const std::uint64_t bytes = count * size;
            u16(out, entry.tag);
            u16(out, entry.type);
            u32(out, static_cast<std::uint32_t>(count));
            if (bytes > 4)
            {
                u32(out, static_cast<std::uint32_t>(data_offset));
                data_offset += bytes;
            }
            else
            {
                const std::size_t field = out.size();
                for (std::uint64_t i = 0; i < count; ++i)
                    value(out, size, entry.values[i]);
                // Pads the field to exactly 4 bytes, because the next entry must begin 12 bytes
                // after this one. A single 16-bit value leaves 2 zero bytes behind it, and an
                // entry without values gets 4.
                out.resize(field + 4, 0);
            }
        }
        // Zero as the next directory's offset ends the chain here, so a written structure has one
        // image directory and whatever its pointer tags lead to.
        u32(out, 0);
        // The second pass must visit the entries in the same order and with the same limit of 4
        // bytes as the first one: the offsets already written assume that the long values follow
        // one another in just this sequence.
        for (const auto& [tag, entry] : directory)
        {
            const unsigned size = element_size(entry.type);
            if (std::uint64_t(size) * entry.values.size() > 4)
            {
                for (std::uint64_t v : entry.values)
                    value(out, size, v);
            }
        }
    }

private:
    bool m_little_endian;
};

} // namespace

// Fills the directories from a structure that starts at its byte-order mark, without the "Exif"
// prefix. Image directories get the numbers 0, 1, 2 and so on along the chain; the two
// sub-directories are stored under the number of the tag that points to them. Input under 8 bytes
// changes nothing, and damaged input leaves what could be read up to the damage.
void JPEGMetaData::parse(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return;
    little_endian = data[0] == 'I' && data[1] == 'I';
    const ExifReader reader(data, size, little_endian);

    // The chain of image directories; an offset met again ends it.
    std::set<std::uint32_t> visited;
    std::uint32_t offset = reader.u32(4);
    // Without the set of visited offsets, a directory whose next offset leads back to itself or to
    // an earlier one would keep this loop running forever.
    for (std::uint32_t number = 0; offset != 0 && visited.insert(offset).second; ++number)
    {
        Directory directory;
        offset = reader.read_directory(offset, directory);
        directories.emplace(number, std::move(directory));
    }

    const auto main = directories.find(0);
    if (main == directories.end())
        return;
    // The same constant serves as the tag to look for in directory 0 and as the key to store the
    // result under. A pointer tag without values is passed over, as there is no offset to follow.
    for (std::uint32_t sub : {exif_directory, gps_directory})
    {
        const auto tag = main->second.find(static_cast<std::uint16_t>(sub));
        if (tag == main->second.end() || tag->second.values.empty() || directories.count(sub) != 0)
            continue;
        Directory directory;
        // The next offset it answers is dropped, because a sub-directory is read as a single
        // directory and not as the head of a chain.
        reader.read_directory(static_cast<std::uint32_t>(tag->second.values.front()), directory);
        directories.emplace(sub, std::move(directory));
    }
}

// Lays the structure out as an 8-byte header, directory 0 and then the directories its pointer
// tags name, and returns it without the "Exif" prefix. The result is empty when there is no
// directory 0 or when the offsets would not fit in 32 bits. Further image directories that parse
// stored, number 1 onwards, are not written.
std::vector<std::uint8_t> JPEGMetaData::build() const
{
    std::vector<std::uint8_t> out;
    const auto main = directories.find(0);
    if (main == directories.end())
        return out;

    const ExifWriter writer(little_endian);
    out.push_back(little_endian ? 'I' : 'M');
    out.push_back(little_endian ? 'I' : 'M');
    writer.u16(out, 42);
    writer.u32(out, 8);

    // Directory 0 with the pointer tags set to where their directories follow.
    Directory first = main->second;
    std::vector<std::pair<std::uint32_t, const Directory*>> subs;
    static const Directory empty;
    // Directory 0 starts at offset 8, right behind the header, so the first sub-directory follows
    // after its whole size. A directory 0 of 38 bytes puts that one at 46.
    std::uint64_t next = 8 + ExifWriter::directory_size(first);
    for (std::uint32_t sub : {exif_directory, gps_directory})
    {
        const auto tag = first.find(static_cast<std::uint16_t>(sub));
        if (tag == first.end())
            continue;
        const auto found = directories.find(sub);
        // A pointer tag whose directory was not stored still needs something to point at. It gets
        // an empty directory, which takes 6 bytes: a count of 0 and a next offset of 0.
        const Directory* directory = found != directories.end() ? &found->second : &empty;
        tag->second.type = 4;
        // The pointer in the copy of directory 0 is replaced, because the offset from the source
        // file means nothing in the new layout. The object's own directories stay as they are.
        tag->second.values.assign(1, next);
        subs.emplace_back(sub, directory);
        next += ExifWriter::directory_size(*directory);
    }
    // The sum is kept in 64 bits so that this test can see an overflow. It comes before the
    // directories are written, since their offsets are cut down to 32 bits there.
    if (next > std::numeric_limits<std::uint32_t>::max())
        return {};
    writer.directory(out, first, 8);
    for (const auto& [number, directory] : subs)
        writer.directory(out, *directory, out.size());
    return out;
}

// ---------------------------------------------------------------------------
// Codec glue

namespace
{

// The codec knows just the jpeg_error_mgr. It has to stay the first member, because the callbacks
// cast codec->err back to the whole record to reach the jump target and the texts.
struct ErrorManager
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    // The data ended before the end-of-image marker (the codec's warning, in its words), and the decoder then
    // lacked data it needed: the picture is cut short. Data that lack only the marker are a whole picture.
    char end_message[JMSG_LENGTH_MAX];
    bool ended = false;
    bool cut_short = false;
};

void on_error_exit(j_common_ptr codec)
{
    // The text is formatted before the jump, while the codec's error code and parameters are at
    // hand; raise_failure turns it into an exception later. The codec requires that this callback
    // does not return, and the jump makes the setjmp in jpeg_protected answer 1.
    auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
    (*codec->err->format_message)(codec, errors->message);
    std::longjmp(errors->jump, 1);
}

void on_output_message(j_common_ptr)
{
}

// Warnings are silent, but for the two that tell a picture cut short.
void on_emit_message(j_common_ptr codec, int level)
{
    // Negative levels are warnings; zero and above are trace messages.
    if (level >= 0)
        return;
    auto* errors = reinterpret_cast<ErrorManager*>(codec->err);
    // The order of the two warnings carries the meaning. A marker hit before the data ended is
    // damage inside the file and is passed over; the same warning after the end means the decoder
    // ran into the supplied marker while it still wanted data. The text is formatted at the first
    // end only, since a later warning would change the current message.
    if (codec->err->msg_code == JWRN_JPEG_EOF && !errors->ended)
    {
        (*codec->err->format_message)(codec, errors->end_message);
        errors->ended = true;
    }
    else if (codec->err->msg_code == JWRN_HIT_MARKER && errors->ended)
    {
        // The marker is the one supplied at the end of the data.
        errors->cut_short = true;
    }
}

void set_up_errors(ErrorManager& errors)
{
    // The standard set-up fills in the whole table, including format_message, so it has to run
    // before the three callbacks are replaced. This must also happen before the codec is created,
    // because creation itself can already report an error.
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = on_error_exit;
    errors.pub.output_message = on_output_message;
    errors.pub.emit_message = on_emit_message;
    errors.message[0] = '\0';
    errors.end_message[0] = '\0';
    errors.ended = false;
    errors.cut_short = false;
}

// Runs codec calls that may longjmp; `call` must hold no objects with destructors.
template <class Call>
bool jpeg_protected(ErrorManager& errors, Call&& call)
{
    // The jump target is valid only while this function is still running. A codec call that can
    // fail must therefore be made inside `call`: outside, an error would jump into a frame that
    // has already returned.
    if (setjmp(errors.jump))
        return false;
    call();
    return true;
}

// Source record: the codec's public part first.
struct Source
{
    // The callbacks get a pointer to this part and cast it to the whole record. The record sits in
    // pool memory that is released without running destructors, so it holds plain pointers, and
    // the exception itself is kept in a variable of decode.
    jpeg_source_mgr pub;
    Zelk::IO::Stream* stream;
    std::size_t buffer_size;
    JOCTET* buffer;
    bool skipping;
    std::exception_ptr* pending;
};

// What fill did, handed back as a value so that on_fill_input_buffer can raise the codec error
// itself. The long jump then starts outside the try block, after the caught exception has been put
// away.
enum class FillResult
{
    filled,
    empty_input,
    end_of_file,
    failed,
};

constexpr JOCTET end_of_image[2] = {0xFF, JPEG_EOI};

FillResult fill(Source& source) noexcept
{
    try
    {
        const std::uint64_t size = source.stream->get_size();
        const std::int64_t position = source.stream->get_position();
        if (position < 0 || static_cast<std::uint64_t>(position) >= size)
        {
            // The pointer is null before the first read and after a fill that merely skipped. Data
            // ending at such a point are an error, whereas an end after bytes were delivered gets
            // the marker and a warning, which lets a picture that lacks just its marker be
            // finished.
            if (source.pub.next_input_byte == nullptr)
                return FillResult::empty_input;
            // Data ending early: supply an end-of-image marker.
            std::memcpy(source.buffer, end_of_image, sizeof(end_of_image));
            source.pub.next_input_byte = source.buffer;
            source.pub.bytes_in_buffer = sizeof(end_of_image);
            return FillResult::end_of_file;
        }
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(source.buffer_size, size - static_cast<std::uint64_t>(position)));
        if (source.skipping)
        {
            // A skipped page is passed over in the stream without being read. The null pointer
            // records that the buffer holds none of these n bytes, though bytes_in_buffer still
            // counts them for the loop in on_skip_input_data.
            source.stream->seek(static_cast<std::int64_t>(n), Zelk::IO::Stream::seek_from_current);
            source.pub.next_input_byte = nullptr;
        }
        else
        {
            source.stream->read(n, source.buffer);
            source.pub.next_input_byte = source.buffer;
        }
        source.pub.bytes_in_buffer = n;
        return FillResult::filled;
    }
    catch (...)
    {
        *source.pending = std::current_exception();
        return FillResult::failed;
    }
}

// Takes the page-sized buffer from the codec's permanent pool, released with the decompressor.
void on_init_source(j_decompress_ptr codec)
{
    auto& source = *reinterpret_cast<Source*>(codec->src);
    source.buffer = static_cast<JOCTET*>(
        (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT, source.buffer_size));
    source.skipping = false;
}

boolean on_fill_input_buffer(j_decompress_ptr codec)
{
    switch (fill(*reinterpret_cast<Source*>(codec->src)))
    {
    case FillResult::empty_input:
        ERREXIT(codec, JERR_INPUT_EMPTY);
        break;
    case FillResult::end_of_file:
        // A warning returns here, unlike the two errors, so the codec goes on with the supplied
        // end-of-image marker. It passes through on_emit_message, which sets `ended`.
        WARNMS(codec, JWRN_JPEG_EOF);
        break;
    case FillResult::failed:
        ERREXIT(codec, JERR_FILE_READ);
        break;
    case FillResult::filled:
        break;
    }
    return TRUE;
}

// Keeps the failed check of an impossible skip length as the pending exception.
void keep_skip_check_failure(Source& source) noexcept
{
    try
    {
        Zelk::Helpers::raise_check_failed("new_num_bytes <= static_cast<size_t>(std::numeric_limits<long>::max())",
                                          L"JPEG input data too large", "skip_input_data",
                                          "Zelk/Source/Zelk_Graphics/FileFormatJPG", 405);
    }
    catch (...)
    {
        *source.pending = std::current_exception();
    }
}

void on_skip_input_data(j_decompress_ptr codec, long num_bytes)
{
    auto& source = *reinterpret_cast<Source*>(codec->src);
    if (num_bytes <= 0)
        return;
    std::size_t remaining = static_cast<std::size_t>(num_bytes);
    // Pages that lie wholly inside the skipped range are passed over, and the last one is read.
    // With a buffer of 4096, 100 bytes left in it and 10000 to skip, 9900 remain: skip 4096, 5804
    // remain: skip 4096, 1708 remain: read a page and step 1708 bytes into it.
    while (remaining > source.pub.bytes_in_buffer)
    {
        const std::size_t new_num_bytes = remaining - source.pub.bytes_in_buffer;
        if (new_num_bytes > static_cast<std::size_t>(std::numeric_limits<long>::max()))
        {
            keep_skip_check_failure(source);
            ERREXIT(codec, JERR_FILE_READ);
        }
        remaining = new_num_bytes;
        // The comparison is strict, so a skipping fill delivers fewer bytes than remain and the
        // loop must run again. It therefore doesn't end on the null pointer such a fill leaves
        // behind.
        source.skipping = remaining > source.buffer_size;
        on_fill_input_buffer(codec);
    }
    source.skipping = false;
    source.pub.next_input_byte += remaining;
    source.pub.bytes_in_buffer -= remaining;
}

// Nothing is given back to the stream: fill reads ahead by whole buffers, so the position after
// decoding may lie beyond the end of the picture.
void on_term_source(j_decompress_ptr)
{
}

// Destination record: the codec's public part first.
struct Destination
{
    jpeg_destination_mgr pub;
    Zelk::IO::Stream* stream;
    std::size_t buffer_size;
    JOCTET* buffer;
    std::exception_ptr* pending;
};

bool flush(Destination& destination, std::size_t count) noexcept
{
    try
    {
        // An empty write is left out; on_term_destination asks for one when the last buffer was
        // just emptied.
        if (count != 0)
            destination.stream->write(count, destination.buffer);
        return true;
    }
    catch (...)
    {
        *destination.pending = std::current_exception();
        return false;
    }
}

// Takes the page-sized buffer from the codec's permanent pool, released with the compressor.
void on_init_destination(j_compress_ptr codec)
{
    auto& destination = *reinterpret_cast<Destination*>(codec->dest);
    destination.buffer = static_cast<JOCTET*>(
        (*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT, destination.buffer_size));
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = destination.buffer_size;
}

boolean on_empty_output_buffer(j_compress_ptr codec)
{
    auto& destination = *reinterpret_cast<Destination*>(codec->dest);
    // The whole buffer goes out, without a look at free_in_buffer: by the codec's contract the
    // buffer is full at this call, and the pointer and count in the record may not be up to date.
    if (!flush(destination, destination.buffer_size))
        ERREXIT(codec, JERR_FILE_WRITE);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = destination.buffer_size;
    return TRUE;
}

void on_term_destination(j_compress_ptr codec)
{
    auto& destination = *reinterpret_cast<Destination*>(codec->dest);
    // Writes the filled part of the last buffer: with 4096 bytes of which 1000 are free, 3096. The
    // codec calls this from jpeg_finish_compress, so an abandoned picture loses what was still
    // buffered.
    if (!flush(destination, destination.buffer_size - destination.pub.free_in_buffer))
        ERREXIT(codec, JERR_FILE_WRITE);
}

// After jpeg_protected failed: the kept stream exception, else the codec's error.
[[noreturn]] void raise_failure(const ErrorManager& errors, const std::exception_ptr& pending)
{
    // The stream's exception goes first because it is the cause; the codec's message then merely
    // says that a read or write failed. Rethrowing it also keeps its type, which read_jpeg needs
    // to tell a cancel from damaged data.
    if (pending)
        std::rethrow_exception(pending);
    throw JPEGError(Zelk::Strings::widen(errors.message) + L".");
}

// A picture whose data end before the decoder has all it needs is damaged, not made whole with grey.
void refuse_cut_short(const ErrorManager& errors)
{
    if (errors.cut_short)
        throw JPEGError(Zelk::Strings::widen(errors.end_message) + L".");
}

std::size_t page_size()
{
    const unsigned size = Zelk::OS::get_page_size();
    // A buffer of zero bytes would make fill report success without delivering anything, so an
    // unknown page size falls back to 4096.
    return size != 0 ? size : 4096;
}

// Codec memory beyond which whole-image buffers (progressive and multi-scan
// files) are refused instead of allocated: the codec then reports that it has
// no backing store. The image memory budget lowers it further.
constexpr long codec_memory_limit = 2L * 1024 * 1024 * 1024;

long codec_memory_to_use()
{
    return static_cast<long>(std::min<std::uint64_t>(codec_memory_limit, get_image_memory_budget()));
}

// Smallest picture whose data are checked against its size: decoding this
// many blocks of filler takes a few milliseconds.
constexpr std::uint64_t unchecked_blocks = 1 << 15;

// Every 8x8 block of every component takes at least one bit of entropy-coded
// data (its DC difference in a sequential or a first progressive scan), so a
// stream shorter than one byte per 8 blocks is no picture of the declared size:
// the codec would make up the rest from nothing, at the cost of decoding it.
bool data_can_hold_blocks(const jpeg_decompress_struct& codec, const Source& source)
{
    std::uint64_t blocks = 0;
    for (int i = 0; i < codec.num_components; ++i)
    {
        const jpeg_component_info& component = codec.comp_info[i];
        blocks += std::uint64_t(component.width_in_blocks) * component.height_in_blocks; // each below 2^29
    }
    // An 800x800 picture with three full-size components has 100 * 100 * 3 = 30000 blocks and
    // passes unchecked. At 1024x1024 there are 49152, so at least 6144 bytes must be left.
    if (blocks <= unchecked_blocks)
        return true;
    const std::uint64_t size = source.stream->get_size();
    const std::int64_t position = source.stream->get_position();
    // The stream's position is already past the bytes waiting in the codec's buffer, so those are
    // added. This makes the count right only between reading the header and starting to decode.
    const std::uint64_t left = (position >= 0 && size > std::uint64_t(position) ? size - std::uint64_t(position) : 0) +
                               source.pub.bytes_in_buffer;
    return blocks / 8 <= left;
}

bool decode(BitmapBase& bitmap, Zelk::IO::Stream& stream, std::shared_ptr<JPEGMetaData>& metadata, bool metadata_only)
{
    // Owns the codec, so every exception thrown from decode releases it together with its pools,
    // the source record and the page buffer included. `created` keeps the destructor away from a
    // structure that was not set up.
    struct Decompressor
    {
        jpeg_decompress_struct codec;
        ErrorManager errors;
        bool created = false;
        ~Decompressor()
        {
            if (created)
                jpeg_destroy_decompress(&codec);
        }
    } state;
    std::exception_ptr pending;

    jpeg_decompress_struct* codec = &state.codec;
    set_up_errors(state.errors);
    codec->err = &state.errors.pub;
    if (!jpeg_protected(state.errors, [&] { jpeg_create_decompress(codec); }))
        raise_failure(state.errors, pending);
    state.created = true;
    // Set after creation, which is what makes the memory manager, and before the header is read.
    codec->mem->max_memory_to_use = codec_memory_to_use();

    // The source record lives in the codec's permanent pool, released with the decompressor.
    Source* source = nullptr;
    if (!jpeg_protected(state.errors, [&] {
            source =
                new ((*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT, sizeof(Source)))
                    Source{};
        }))
        raise_failure(state.errors, pending);
    source->pub.init_source = on_init_source;
    source->pub.fill_input_buffer = on_fill_input_buffer;
    source->pub.skip_input_data = on_skip_input_data;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = on_term_source;
    // No bytes and a null pointer make the codec ask for data at its first access, and tell fill
    // that nothing has been delivered yet.
    source->pub.next_input_byte = nullptr;
    source->pub.bytes_in_buffer = 0;
    source->stream = &stream;
    source->buffer_size = page_size();
    source->buffer = nullptr;
    source->skipping = false;
    source->pending = &pending;
    codec->src = &source->pub;

    int header = 0;
    if (!jpeg_protected(state.errors, [&] {
            // Must come before the header is read, because the codec drops APP1 segments unless
            // told to keep them. A longer segment is cut at the limit, and data_length then gives
            // the bytes kept, so the reader's bounds checks cover the cut.
            jpeg_save_markers(codec, JPEG_APP0 + 1, exif_segment_limit);
            header = jpeg_read_header(codec, TRUE);
        }))
        raise_failure(state.errors, pending);
    if (header != JPEG_HEADER_OK)
        throw JPEGError(L"Invalid or incomplete JPEG header.");

    for (jpeg_saved_marker_ptr marker = codec->marker_list; marker != nullptr; marker = marker->next)
    {
        // APP1 segments also carry other kinds of data, so the prefix decides. It is stripped
        // before parsing because offsets in the structure count from the byte behind it.
        if (marker->marker == JPEG_APP0 + 1 && marker->data_length >= sizeof(exif_prefix) &&
            std::memcmp(marker->data, exif_prefix, sizeof(exif_prefix)) == 0)
            metadata->parse(marker->data + sizeof(exif_prefix), marker->data_length - sizeof(exif_prefix));
    }

    // The declared size is checked before the codec sizes anything by it.
    if (!jpeg_protected(state.errors, [&] {
            // Asking for RGB makes grey and YCbCr files arrive as three bytes per pixel, which is
            // the layout the row buffer and fetch_scanline below rely on.
            codec->out_color_space = JCS_RGB;
            jpeg_calc_output_dimensions(codec);
        }))
        raise_failure(state.errors, pending);
    if (!metadata_only && !fits_image_memory_budget(codec->output_width, codec->output_height, PixelFormat::RGB_U8))
        throw ImageMemoryBudgetExceeded(image_memory_budget_message(codec->output_width, codec->output_height));
    if (!metadata_only && !data_can_hold_blocks(*codec, *source))
        throw JPEGError(L"Image data are too short for the JPEG image dimensions.");

    if (!jpeg_protected(state.errors, [&] { jpeg_start_decompress(codec); }))
        raise_failure(state.errors, pending);
    // A file of several scans is read whole here.
    refuse_cut_short(state.errors);
    const JDIMENSION width = codec->output_width;
    const JDIMENSION height = codec->output_height;
    const unsigned rows_per_call = std::max(1, codec->rec_outbuf_height);
    if (codec->output_components != 3 || width > INT_MAX || height > INT_MAX)
        throw JPEGError(L"Invalid or incomplete JPEG header.");

    // The bitmap is first touched here, so a file refused earlier leaves it as it was. A failure
    // in the rows below leaves it with the new size and part of the picture.
    bitmap.reset(static_cast<int>(width), static_cast<int>(height), PixelFormat::RGB_U8, false);
    if (metadata_only)
        return true;

    const std::size_t row_bytes = std::size_t(width) * 3;
    // The vectors live outside the protected calls, which a long jump may leave without running
    // destructors. The row pointers stay valid because the buffer isn't resized afterwards.
    std::vector<JSAMPLE> buffer(row_bytes * rows_per_call);
    std::vector<JSAMPROW> rows(rows_per_call);
    for (unsigned i = 0; i < rows_per_call; ++i)
        rows[i] = buffer.data() + i * row_bytes;
    JSAMPARRAY row_array = rows.data();

    JDIMENSION done = 0;
    while (done < height)
    {
        const JDIMENSION wanted = std::min<JDIMENSION>(rows_per_call, height - done);
        JDIMENSION count = 0;
        if (!jpeg_protected(state.errors, [&] { count = jpeg_read_scanlines(codec, row_array, wanted); }))
            raise_failure(state.errors, pending);
        // A warning doesn't stop the codec, so the flag is looked at after each batch and before
        // its rows reach the bitmap.
        refuse_cut_short(state.errors);
        // A count of 0 would leave `done` unchanged and the loop without an end; a count above
        // `wanted` would lead past the row pointers.
        if (count < 1 || count > wanted)
            throw JPEGError(
                Zelk::Strings::format(L"Invalid scanline count read (read %u, expected 1-%u).", count, wanted));
        for (JDIMENSION i = 0; i < count; ++i)
            bitmap.fetch_scanline(rows[i], PixelFormat::RGB_U8, static_cast<int>(done + i), false);
        done += count;
    }
    if (!jpeg_protected(state.errors, [&] { jpeg_finish_decompress(codec); }))
        raise_failure(state.errors, pending);
    return true;
}

} // namespace

bool read_jpeg(BitmapBase& bitmap, Zelk::IO::Stream& stream, ImageMetaDataPtr& extra, bool metadata_only)
{
    const std::int64_t start = stream.get_position();
    const std::uint64_t size = stream.get_size();
    if (start < 0 || size < static_cast<std::uint64_t>(start) || size - static_cast<std::uint64_t>(start) < 2)
        return false;
    std::uint8_t magic[2];
    stream.read(sizeof(magic), magic);
    if (magic[0] != 0xFF || magic[1] != 0xD8)
        return false;
    // The codec expects to read the two start bytes itself, so the stream goes back to where the
    // picture begins.
    stream.seek(start, Zelk::IO::Stream::seek_from_start);

    // Codec errors mean the data are no JPEG picture that can be read. Anything else is
    // reported to the log by the guarded call; a size mismatch and a cancel go on to the
    // caller, every other failure also means the data were not read.
    struct Call
    {
        BitmapBase& bitmap;
        Zelk::IO::Stream& stream;
        ImageMetaDataPtr& extra;
        bool metadata_only;
        bool read = false;

        static void run(void* argument)
        {
            auto& call = *static_cast<Call*>(argument);
            try
            {
                auto metadata = std::make_shared<JPEGMetaData>();
                if (decode(call.bitmap, call.stream, metadata, call.metadata_only))
                {
                    // The caller's metadata are replaced only after a complete read. A picture
                    // without EXIF data still gets an object, with no directories in it.
                    call.extra = std::move(metadata);
                    call.read = true;
                }
            }
            catch (const JPEGError& error)
            {
                // Handled inside the guarded call, so damaged data count as a completed call with
                // `read` still false and are not treated as an unexpected failure.
                note_unread_reason(L"damaged: " + error.get_message());
            }
        }
    } call{bitmap, stream, extra, metadata_only};
    Zelk::Exception* error = nullptr;
    const bool completed = Zelk::Kernel::guarded_call(&Call::run, &call, &error);
    const std::unique_ptr<Zelk::Exception> kept(error);
    if (completed)
        return call.read;
    // A picture over the memory budget is passed on as well, so the caller can tell it from a
    // damaged one. If there is no exception object, the casts of a null pointer give null and the
    // answer is false.
    if (dynamic_cast<const Zelk::MaskBitmapSizeMismatch*>(kept.get()) != nullptr ||
        dynamic_cast<const Zelk::FileProcessingCanceled*>(kept.get()) != nullptr ||
        dynamic_cast<const ImageMemoryBudgetExceeded*>(kept.get()) != nullptr)
        kept->raise();
    return false;
}

void write_jpeg(BitmapBase& bitmap, Zelk::IO::Stream& stream, const ImageMetaDataPtr& extra, int quality,
                bool full_precision)
{
    const int width = bitmap.get_width();
    const int height = bitmap.get_height();
    // JPEG stores width and height in 16 bits. This test and the one on quality come before the
    // first byte is written, so bad arguments leave the stream unchanged.
    if (width > 65535 || height > 65535)
        throw InvalidBitmapDimensions(Zelk::Strings::format(L"Invalid bitmap dimensions %ux%u for JPEG bitmap (%ls).",
                                                            static_cast<unsigned>(width), static_cast<unsigned>(height),
                                                            stream.get_description().c_str()));
    if (quality == -1)
        quality = 75;
    if (quality < 0 || quality > 100)
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid JPEG quality %i.", quality));

    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * 3);
    JSAMPROW row_pointer = row.data();

    // The EXIF segment: "Exif", two zero bytes and the TIFF structure. A
    // structure too long for one segment is left out.
    std::vector<std::uint8_t> exif;
    // Metadata of another class, or none, give a null pointer here, and the picture is written
    // without an EXIF segment.
    if (const auto* metadata = dynamic_cast<const JPEGMetaData*>(extra.get()))
    {
        const std::vector<std::uint8_t> structure = metadata->build();
        // The 6 prefix bytes count towards the segment, which leaves 65533 - 6 = 65527 bytes for
        // the structure.
        if (!structure.empty() && structure.size() + sizeof(exif_prefix) <= marker_data_limit)
        {
            exif.assign(exif_prefix, exif_prefix + sizeof(exif_prefix));
            exif.insert(exif.end(), structure.begin(), structure.end());
        }
    }

    struct Compressor
    {
        jpeg_compress_struct codec;
        ErrorManager errors;
        bool created = false;
        ~Compressor()
        {
            if (created)
                jpeg_destroy_compress(&codec);
        }
    } state;
    std::exception_ptr pending;

    jpeg_compress_struct* codec = &state.codec;
    set_up_errors(state.errors);
    codec->err = &state.errors.pub;
    if (!jpeg_protected(state.errors, [&] { jpeg_create_compress(codec); }))
        raise_failure(state.errors, pending);
    state.created = true;

    // The destination record lives in the codec's permanent pool, released with the compressor.
    Destination* destination = nullptr;
    if (!jpeg_protected(state.errors, [&] {
            destination = new ((*codec->mem->alloc_small)(reinterpret_cast<j_common_ptr>(codec), JPOOL_PERMANENT,
                                                          sizeof(Destination))) Destination{};
        }))
        raise_failure(state.errors, pending);
    destination->pub.init_destination = on_init_destination;
    destination->pub.empty_output_buffer = on_empty_output_buffer;
    destination->pub.term_destination = on_term_destination;
    destination->stream = &stream;
    destination->buffer_size = page_size();
    destination->buffer = nullptr;
    destination->pending = &pending;
    codec->dest = &destination->pub;

    const std::uint8_t* exif_data = exif.data();
    const unsigned exif_size = static_cast<unsigned>(exif.size());
    if (!jpeg_protected(state.errors, [&] {
            codec->image_width = static_cast<JDIMENSION>(width);
            codec->image_height = static_cast<JDIMENSION>(height);
            codec->input_components = 3;
            codec->in_color_space = JCS_RGB;
            // The defaults depend on the input colour space, so that is set first, and they
            // overwrite the sampling factors and tables, so the changes to those come after.
            jpeg_set_defaults(codec);
            if (full_precision)
            {
                for (int i = 0; i < codec->num_components; ++i)
                {
                    // By default the two colour-difference components are stored at half width and
                    // half height. Factors of 1 throughout keep them at full resolution, at the
                    // cost of a larger file.
                    codec->comp_info[i].h_samp_factor = 1;
                    codec->comp_info[i].v_samp_factor = 1;
                }
            }
            jpeg_set_quality(codec, quality, FALSE);
            // Starting writes the beginning of the file, so the EXIF marker can go out only after
            // this call, and it must do so before the first row.
            jpeg_start_compress(codec, TRUE);
            if (exif_size != 0)
                jpeg_write_marker(codec, JPEG_APP0 + 1, exif_data, exif_size);
        }))
        raise_failure(state.errors, pending);

    for (int y = 0; y < height; ++y)
    {
        // Called outside jpeg_protected because it may throw a C++ exception, which then unwinds
        // through this function alone and releases the codec on the way.
        bitmap.store_scanline(row_pointer, PixelFormat::RGB_U8, y, false);
        JDIMENSION written = 0;
        if (!jpeg_protected(state.errors, [&] { written = jpeg_write_scanlines(codec, &row_pointer, 1); }))
            raise_failure(state.errors, pending);
        if (written != 1)
            throw JPEGError(L"Failed to write scanline.");
    }
    // Finishing writes the data still held by the codec and the end-of-image marker, then flushes
    // the last buffer through on_term_destination. Until it succeeds the stream holds an
    // incomplete file, and a failure doesn't take back what was written.
    if (!jpeg_protected(state.errors, [&] { jpeg_finish_compress(codec); }))
        raise_failure(state.errors, pending);
}

} // namespace Zelk::Graphics
