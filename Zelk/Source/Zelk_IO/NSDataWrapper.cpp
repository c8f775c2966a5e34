/*
 * Offers byte buffers in two kinds behind one interface: a growable one that allocates its own
 * vector, and a read-only one that holds a vector made elsewhere and throws on changes. Both share
 * their vector by pointer, so other holders see bytes the growable one writes. Its separate length
 * field must change together with the vector.
 */
#include "Zelk_IO/NSDataWrapper.h"

#include <cstring>

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace Zelk
{

NSMutableData_Wrapper::NSMutableData_Wrapper(std::uint64_t initial_length)
    : m_data(std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(initial_length))),
      m_length(initial_length)
{
}

void NSMutableData_Wrapper::append_bytes(const void* bytes, std::size_t count)
{
    if (count == 0)
        return;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    m_data->insert(m_data->end(), first, first + count);
    m_length += count;
}

const void* NSMutableData_Wrapper::get_bytes() const
{
    // data() of an empty vector may be non-null, so emptiness is tested explicitly.
    return m_data->empty() ? nullptr : m_data->data();
}

void* NSMutableData_Wrapper::get_mutable_bytes()
{
    return m_data->empty() ? nullptr : m_data->data();
}

void NSMutableData_Wrapper::replace_bytes(std::uint64_t location, std::uint64_t count, const void* bytes)
{
    // A range starting past the end would leave a hole of undefined bytes: refuse it.
    if (location > m_length || count > SIZE_MAX - location)
        throw ArgumentError(Strings::format(
            L"Range {%llu, %llu} out of bounds of data of length %llu.", static_cast<unsigned long long>(location),
            static_cast<unsigned long long>(count), static_cast<unsigned long long>(m_length)));
    // With length 10, location 8 and count 5 grow the buffer to 13 and overwrite bytes 8 to 12;
    // location 10 appends. The check above keeps this sum from wrapping.
    if (location + count > m_length)
    {
        m_data->resize(static_cast<std::size_t>(location + count));
        m_length = location + count;
    }
    // A zero count skips the copy, since either pointer may then be null.
    if (count > 0)
        std::memmove(m_data->data() + location, bytes, static_cast<std::size_t>(count));
}

NSStaticData_Wrapper::NSStaticData_Wrapper(NSDataObject data) : m_data(std::move(data))
{
}

void NSStaticData_Wrapper::append_bytes(const void*, std::size_t)
{
    throw StateError(L"Static nsdata does not support appendBytes method.");
}

std::uint64_t NSStaticData_Wrapper::get_length() const
{
    return m_data ? m_data->size() : 0;
}

const void* NSStaticData_Wrapper::get_bytes() const
{
    return m_data && !m_data->empty() ? m_data->data() : nullptr;
}

void NSStaticData_Wrapper::replace_bytes(std::uint64_t, std::uint64_t, const void*)
{
    throw StateError(L"Static nsdata does not support replaceBytes method.");
}

} // namespace Zelk
