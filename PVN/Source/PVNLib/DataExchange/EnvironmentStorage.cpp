/*
 * Keeps a registry of lighting environments and a table of loaded bitmaps counted by reference,
 * and scrambles, unscrambles and verifies environment data. Lookups go through m_environments;
 * bitmap requests are forwarded to the derived class's acquire_bitmap, and release_bitmap takes a
 * reference back and drops the entry at zero. The registry mutex is taken before an entry's own
 * mutex, an order that new code must keep to avoid deadlock. The scrambling is an XOR with a
 * stream derived from the header's seed, so the same routine serves both directions. Environment
 * bitmaps ask their execution context for an abort at each scanline.
 */
#include "PVNLib/DataExchange/EnvironmentStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Kernel.h"
#include "Zelk_Core/Math.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"

#include <zlib.h>

#include <cstring>

namespace PVNLib
{

using Zelk::Strings::format;

namespace
{

// The schema is built on the first call, which C++ makes thread-safe for a local static, and the
// reference stays valid for later callers. Both parameters are required, which is why
// EnvironmentInfo reads them without a presence test.
const Serialization::Schema& get_descriptor_schema()
{
    // The lambda lets the schema be filled by several calls and still be stored as const.
    static const Serialization::Schema schema = [] {
        Serialization::Schema root(L"Environment", Serialization::ITEM_REQUIRED_UNIQUE);
        root.add_parameter(L"id", Serialization::TYPE_ID, Serialization::PARAMETER_REQUIRED);
        root.add_parameter(L"name", Serialization::TYPE_STRING, Serialization::PARAMETER_REQUIRED);
        return root;
    }();
    return schema;
}

// The data header: the check word at byte 0, then the 64-bit seed, most significant byte first, at bytes 4 to 11.
// The check word is the plain data's checksum XOR the header's word at byte 8; both words are read least
// significant byte first.
constexpr std::size_t CHECK_WORD_OFFSET = 0;
// The seed's last four bytes overlap the word at MIX_WORD_OFFSET, so storing a seed also sets the
// mix word. Seed 0x0102030405060708 puts 05 06 07 08 at bytes 8 to 11, which read_header_word
// returns as 0x08070605.
constexpr std::size_t SEED_OFFSET = 4;
constexpr std::size_t MIX_WORD_OFFSET = 8;

// Shifting byte by byte makes the result independent of the host's byte order; write_seed is the
// exact inverse.
std::uint64_t read_seed(const std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE])
{
    std::uint64_t seed = 0;
    for (std::size_t i = 0; i < 8; ++i)
        seed = (seed << 8) | header[SEED_OFFSET + i];
    return seed;
}

// The shift runs from 56 down to 0, so the top byte lands at SEED_OFFSET and the lowest at byte
// 11.
void write_seed(std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE], std::uint64_t seed)
{
    for (std::size_t i = 0; i < 8; ++i)
        header[SEED_OFFSET + i] = static_cast<std::uint8_t>(seed >> (56 - 8 * i));
}

// Each byte is widened before its shift, because a plain uint8_t would be promoted to signed int
// and a top byte of 0x80 or more would not fit after shifting by 24.
std::uint32_t read_header_word(const std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE], std::size_t offset)
{
    const std::uint8_t* bytes = header + offset;
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void write_check_word(std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE], std::uint32_t word)
{
    for (std::size_t i = 0; i < 4; ++i)
        header[CHECK_WORD_OFFSET + i] = static_cast<std::uint8_t>(word >> (8 * i));
}

// Generator state of scrambled environment data: the header's 64-bit seed folded with shifted copies of itself.
std::uint32_t seed_state(const std::uint8_t header[EnvironmentStorage::DATA_HEADER_SIZE])
{
    std::uint64_t seed = read_seed(header);
    seed ^= (seed >> 13) ^ (seed >> 29) ^ (seed >> 47);
    return static_cast<std::uint32_t>(seed);
}

// XOR of the buffer with the generator's stream: words first, then the remaining bytes. With a context, the abort
// check runs before the first word and then once every page / 4 + 1 words.
void apply_stream(std::uint8_t* bytes, std::size_t length, std::uint32_t state,
                  Zelk::Threading::ExecutionContext* context)
{
    // The state was passed by value, so the caller's copy does not advance and each call starts
    // the stream anew; a second pass with the same seed therefore restores the data. An exception
    // from the abort check leaves the buffer partly transformed.
    const std::size_t words = length / 4;
    // With a page of 4096 bytes this is 1025 words, so the check runs at words 0, 1025, 2050 and
    // so on.
    const std::size_t check_interval = Zelk::OS::get_page_size() / 4 + 1;
    for (std::size_t i = 0; i < words; ++i)
    {
        if (context != nullptr && i % check_interval == 0)
            context->check_aborted();
        // Going through memcpy permits a buffer of any alignment.
        std::uint32_t word;
        std::memcpy(&word, bytes + 4 * i, 4);
        word ^= Zelk::Math::next_random_int(state);
        std::memcpy(bytes + 4 * i, &word, 4);
    }
    // The tail takes a full generator step for each byte and uses its low 8 bits. A length of 7
    // uses one word step and three byte steps; changing this split would make existing data
    // unreadable.
    for (std::size_t i = words * 4; i < length; ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] ^ (Zelk::Math::next_random_int(state) & 0xFF));
}

// CRC-32 of every byte, in pieces that fit zlib's length type. The framework's running checksum (Zelk::Adler32)
// reads every second byte only, so data damaged in an odd byte would pass as intact.
std::uint32_t checksum(const std::uint8_t* bytes, std::size_t length)
{
    // A null buffer asks zlib for the CRC's starting value, which is also the result for length 0.
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0)
    {
        // A piece is at most 1 GiB, so the cast to uInt loses nothing; 2.5 GiB is summed in three
        // pieces, with the running CRC carried from one to the next.
        const uInt piece = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
        crc = crc32(crc, bytes, piece);
        bytes += piece;
        length -= piece;
    }
    return static_cast<std::uint32_t>(crc);
}

} // namespace

// An item with an empty source or identifier yields no object, since the constructor throws. The
// name is not tested. The identifier must be usable as a key, because lookups in the storage go by
// it.
EnvironmentStorage::EnvironmentInfo::EnvironmentInfo(bool factory, bool light, const std::wstring& source,
                                                     const Serialization::DataItem& item)
    : m_factory(factory), m_light(light), m_source(source), m_id(item.get_parameter(L"id").get_id()),
      m_name(item.get_parameter(L"name").get_string())
{
    if (m_source.empty())
        throw Zelk::ArgumentError(L"Empty environment source.");
    if (m_id.empty())
        throw Zelk::ArgumentError(L"Empty environment identifier.");
}

EnvironmentStorage::EnvironmentStorage()
    : m_serializer(std::make_unique<Serialization::XMLSerializer>(get_descriptor_schema()))
{
}

EnvironmentStorage::~EnvironmentStorage()
{
    prepare_destruction();
}

// An error from clear(), such as a bitmap still referenced, is held back until the base class has
// released, and only then raised.
void EnvironmentStorage::release()
{
    Zelk::DeferredException deferred;
    deferred.run([&] { clear(); });
    Zelk::Object::release();
    deferred.raise_if_any();
}

bool EnvironmentStorage::has_environment(const std::wstring& id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    return m_environments.count(id) != 0;
}

// Returns a copy, which the caller can go on using after the lock is gone and the registry has
// changed. An unknown identifier is an ArgumentError; has_environment asks without throwing.
EnvironmentStorage::EnvironmentInfo EnvironmentStorage::get_environment(const std::wstring& id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto found = m_environments.find(id);
    if (found == m_environments.end())
        throw Zelk::ArgumentError(format(L"Environment '%ls' not found in environment storage %p.", id.c_str(),
                                         static_cast<const void*>(this)));
    return found->second;
}

std::unique_ptr<EnvironmentStorage::BitmapHandle> EnvironmentStorage::get_bitmap(
    const std::wstring& id, Zelk::Threading::ExecutionContext* context)
{
    return acquire_bitmap(id, false, context);
}

// Previews are requested without an execution context.
std::unique_ptr<EnvironmentStorage::BitmapHandle> EnvironmentStorage::get_preview_bitmap(const std::wstring& id)
{
    return acquire_bitmap(id, true, nullptr);
}

std::vector<EnvironmentStorage::EnvironmentInfo> EnvironmentStorage::get_environments()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    std::vector<EnvironmentInfo> environments;
    environments.reserve(m_environments.size());
    for (const auto& entry : m_environments)
        environments.push_back(entry.second);
    return environments;
}

// The preferred identifier counts only if it is registered and marked as factory. Otherwise the
// first entry in identifier order is returned, whatever its flags: with "a" and a non-factory "b",
// preferring "b" gives "a". An empty registry is a StateError.
std::wstring EnvironmentStorage::choose_default_environment_id(const std::wstring& preferred_id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    if (m_environments.empty())
        throw Zelk::StateError(format(L"No environments in environment storage %p.", static_cast<const void*>(this)));
    const auto found = m_environments.find(preferred_id);
    if (found != m_environments.end() && found->second.m_factory)
        return preferred_id;
    return m_environments.begin()->first;
}

// Picks among the entries that are not lights. Counting and picking happen under one lock, so the
// index stays within the count. With none to pick, it returns false and leaves both the random
// state and id untouched.
bool EnvironmentStorage::pick_random_environment(std::uint32_t& random_state, std::wstring& id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    std::uint32_t count = 0;
    for (const auto& entry : m_environments)
        if (!entry.second.m_light)
            ++count;
    if (count == 0)
        return false;
    // With three candidates and a random value of 7 the index is 1, so the loop passes one
    // candidate and returns the second.
    std::uint32_t index = Zelk::Math::next_random_int(random_state) % count;
    for (const auto& entry : m_environments)
    {
        if (entry.second.m_light)
            continue;
        if (index-- == 0)
        {
            id = entry.second.m_id;
            return true;
        }
    }
    return false;
}

// Gives back one reference; the last one destroys the entry together with its image. Unknown
// bitmaps and a count already at zero throw before anything changes.
void EnvironmentStorage::release_bitmap(const std::wstring& bitmap_id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto found = m_bitmaps.find(bitmap_id);
    if (found == m_bitmaps.end())
        throw Zelk::ArgumentError(format(L"Bitmap '%ls' not found in environment storage %p.", bitmap_id.c_str(),
                                         static_cast<const void*>(this)));
    // This scope ends before the erase because erasing destroys the entry and its mutex, which
    // must be unlocked by then. The registry lock is still held, so the iterator stays valid.
    BitmapEntry& entry = *found->second;
    {
        Zelk::Threading::Mutex::Guard entry_guard(entry.m_mutex);
        if (entry.m_reference_count == 0)
            throw Zelk::StateError(format(L"Reference count underflow for bitmap '%ls' in environment storage %p.",
                                          bitmap_id.c_str(), static_cast<const void*>(this)));
        if (--entry.m_reference_count != 0)
            return;
    }
    m_bitmaps.erase(found);
}

// An unknown bitmap gives 0 here instead of the error release_bitmap raises.
std::uint32_t EnvironmentStorage::get_reference_count(const std::wstring& bitmap_id)
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    const auto found = m_bitmaps.find(bitmap_id);
    if (found == m_bitmaps.end())
        return 0;
    Zelk::Threading::Mutex::Guard entry_guard(found->second->m_mutex);
    return found->second->m_reference_count;
}

// The handle receives this storage so that its destructor can return the reference. The count is
// not raised here.
std::unique_ptr<EnvironmentStorage::BitmapHandle> EnvironmentStorage::create_bitmap_handle(
    const std::wstring& bitmap_id, EnvironmentBitmap* bitmap, const std::vector<std::uint32_t>& exponents,
    bool area_light)
{
    return std::make_unique<BitmapHandle>(this, bitmap_id, bitmap, exponents, area_light);
}

// Stops with a StateError at the first bitmap that is still referenced or still has an image.
// Entries visited earlier are already gone by then, while the environments are all kept, as they
// are cleared last.
void EnvironmentStorage::clear()
{
    Zelk::Threading::RecursiveMutex::Guard guard(m_mutex);
    for (auto entry = m_bitmaps.begin(); entry != m_bitmaps.end();)
    {
        {
            Zelk::Threading::Mutex::Guard entry_guard(entry->second->m_mutex);
            if (entry->second->m_reference_count > 0)
                throw Zelk::StateError(
                    format(L"Non-zero reference count %u for bitmap '%ls' in environment storage %p.",
                           entry->second->m_reference_count, entry->first.c_str(), static_cast<const void*>(this)));
            if (entry->second->m_image)
                throw Zelk::StateError(format(L"Image still present for bitmap '%ls' in environment storage %p.",
                                              entry->first.c_str(), static_cast<const void*>(this)));
        }
        entry = m_bitmaps.erase(entry);
    }
    m_environments.clear();
}

// The checksum covers the plain data, so unscrambling has to come first. The buffer stays
// unscrambled even when the result is false.
bool EnvironmentStorage::check_environment_data(void* data, std::size_t length,
                                                const std::uint8_t header[DATA_HEADER_SIZE],
                                                Zelk::Threading::ExecutionContext* context)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    apply_stream(bytes, length, seed_state(header), context);
    const std::uint32_t sum = checksum(bytes, length);
    const std::uint32_t check = read_header_word(header, CHECK_WORD_OFFSET);
    if (sum == (check ^ read_header_word(header, MIX_WORD_OFFSET)))
        return true;
    // Files written before the check word took the header's word at byte 8 mixed it with the seed's upper word.
    return sum == (check ^ static_cast<std::uint32_t>(read_seed(header) >> 32));
}

// The order matters: the seed must be in the header before its bytes 8 to 11 are read as the mix
// word, and the checksum must be taken before the stream changes the buffer.
void EnvironmentStorage::scramble_environment_data(void* data, std::size_t length, std::uint64_t seed,
                                                   std::uint8_t header[DATA_HEADER_SIZE],
                                                   Zelk::Threading::ExecutionContext* context)
{
    auto* bytes = static_cast<std::uint8_t*>(data);
    write_seed(header, seed);
    write_check_word(header, checksum(bytes, length) ^ read_header_word(header, MIX_WORD_OFFSET));
    apply_stream(bytes, length, seed_state(header), context);
}

// ---- Environment bitmap ----

EnvironmentStorage::EnvironmentBitmap::EnvironmentBitmap(Zelk::IO::Stream& stream,
                                                         Zelk::Threading::ExecutionContext* context)
    : m_execution_context(context)
{
    Zelk::Graphics::load_bitmap(*this, stream, false, Zelk::Graphics::storage_openexr);
}

// The pixels belong to the other bitmap, which must outlive this view. A pitch of 0 is replaced by
// that of tightly packed rows, three 4-byte floats a pixel: a width of 512 gives 6144 bytes.
EnvironmentStorage::EnvironmentBitmap::EnvironmentBitmap(Zelk::Graphics::BitmapRGB_F32& other,
                                                         Zelk::Threading::ExecutionContext* context)
    : Zelk::Graphics::BitmapRGB_F32(other.get_width(), other.get_height(), other.get_data(),
                                    other.get_pitch() != 0 ? other.get_pitch() : other.get_width() * 12),
      m_execution_context(context)
{
}

// A null context turns the checks off. The pointer is not owned and is used for as long as
// scanlines are read or written.
void EnvironmentStorage::EnvironmentBitmap::check_aborted()
{
    if (m_execution_context != nullptr)
        m_execution_context->check_aborted();
}

// The check comes before the base call, so an abort leaves this row untouched.
void EnvironmentStorage::EnvironmentBitmap::fetch_scanline(const void* buffer, int format, int row, bool hdr)
{
    check_aborted();
    Zelk::Graphics::BitmapRGB_F32::fetch_scanline(buffer, format, row, hdr);
}

void EnvironmentStorage::EnvironmentBitmap::store_scanline(void* buffer, int format, int row, bool hdr)
{
    check_aborted();
    Zelk::Graphics::BitmapRGB_F32::store_scanline(buffer, format, row, hdr);
}

} // namespace PVNLib
