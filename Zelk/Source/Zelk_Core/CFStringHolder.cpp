#include "Zelk_Core/CFStringHolder.h"

#include <cstring>
#include <vector>

#include "Zelk_Core/Strings.h"
#include "Zelk_Core/CallErrors.h"

namespace Zelk
{

namespace Platform
{

NativeString* NativeString::create_with_characters(const char16_t* units, std::size_t count)
{
    if (units == nullptr && count != 0)
        return nullptr;
    return new NativeString(count == 0 ? std::u16string() : std::u16string(units, count));
}

NativeString* NativeString::create_with_c_string(const char* text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string units;
    for (const char* character = text; *character != 0; ++character)
    {
        const auto byte = static_cast<unsigned char>(*character);
        if (byte > 127)
            return nullptr;
        units.push_back(static_cast<char16_t>(byte));
    }
    return new NativeString(std::move(units));
}

NativeString* NativeString::create_with_pascal_string(const unsigned char* text)
{
    if (text == nullptr)
        return nullptr;
    std::u16string units;
    for (unsigned index = 1; index <= text[0]; ++index)
    {
        if (text[index] > 127)
            return nullptr;
        units.push_back(static_cast<char16_t>(text[index]));
    }
    return new NativeString(std::move(units));
}

NativeString* NativeString::create_copy(const NativeString* source)
{
    return source != nullptr ? new NativeString(source->m_units) : nullptr;
}

NativeString* NativeString::retain()
{
    m_references.fetch_add(1);
    return this;
}

void NativeString::release()
{
    if (m_references.fetch_sub(1) == 1)
        delete this;
}

bool NativeString::get_c_string(char* buffer, std::size_t buffer_size) const
{
    if (buffer == nullptr || buffer_size < m_units.size() + 1)
        return false;
    for (std::size_t index = 0; index < m_units.size(); ++index)
    {
        if (m_units[index] > 127)
            return false;
        buffer[index] = static_cast<char>(m_units[index]);
    }
    buffer[m_units.size()] = 0;
    return true;
}

} // namespace Platform

namespace
{

Platform::NativeStringRef checked(Platform::NativeStringRef reference, const wchar_t* call)
{
    if (reference == nullptr)
        throw CarbonCallError(call);
    return reference;
}

Platform::NativeStringRef create_from_wide(const std::wstring& text)
{
    const std::u16string units = Strings::to_utf16(text);
    return checked(Platform::NativeString::create_with_characters(units.data(), units.size()),
                   L"::CFStringCreateWithCharacters");
}

} // namespace

CFStringHolder::CFStringHolder(bool owned) : m_reference(nullptr), m_owned(owned)
{
}

CFStringHolder::CFStringHolder(Platform::NativeStringRef reference, bool copy)
    : m_reference(copy ? checked(Platform::NativeString::create_copy(reference), L"::CFStringCreateCopy") : reference),
      m_owned(copy)
{
}

CFStringHolder::CFStringHolder(const unsigned char* pascal_text)
    : m_reference(
          checked(Platform::NativeString::create_with_pascal_string(pascal_text), L"::CFStringCreateWithPascalString")),
      m_owned(true)
{
}

CFStringHolder::CFStringHolder(const char* text)
    : m_reference(checked(Platform::NativeString::create_with_c_string(text), L"::CFStringCreateWithCString")),
      m_owned(true)
{
}

CFStringHolder::CFStringHolder(const std::string& text) : CFStringHolder(text.c_str())
{
}

CFStringHolder::CFStringHolder(const wchar_t* text)
    : m_reference(create_from_wide(text != nullptr ? std::wstring(text) : std::wstring())), m_owned(true)
{
}

CFStringHolder::CFStringHolder(const std::wstring& text) : m_reference(create_from_wide(text)), m_owned(true)
{
}

CFStringHolder::CFStringHolder(const CFStringHolder& other)
    : m_reference(other.m_reference != nullptr
                      ? checked(Platform::NativeString::create_copy(other.m_reference), L"::CFStringCreateCopy")
                      : nullptr),
      m_owned(true)
{
}

CFStringHolder::~CFStringHolder()
{
    if (m_reference != nullptr && m_owned)
        m_reference->release();
}

std::string CFStringHolder::to_string() const
{
    if (m_reference == nullptr)
        return std::string();
    std::vector<char> buffer(m_reference->get_length() + 1);
    if (!m_reference->get_c_string(buffer.data(), buffer.size()))
        throw CarbonCallError(L"::CFStringGetCString");
    return std::string(buffer.data());
}

std::wstring CFStringHolder::to_wstring() const
{
    if (m_reference == nullptr)
        return std::wstring();
    const std::u16string& units = m_reference->get_units();
    const std::size_t end = units.find(u'\0');
    return Strings::from_utf16(units.data(), end == std::u16string::npos ? units.size() : end);
}

} // namespace Zelk
