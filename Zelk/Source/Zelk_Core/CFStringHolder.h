// Reference-counted native strings of UTF-16 code units and their owning holder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Zelk
{

namespace Platform
{

// An immutable string of UTF-16 code units with a reference count; created with a count of 1.
class NativeString
{
public:
    // Each returns null when the text cannot be represented.
    static NativeString* create_with_characters(const char16_t* units, std::size_t count);
    // ASCII text; null for bytes above 127.
    static NativeString* create_with_c_string(const char* text);
    // Length-prefixed ASCII text (the first byte holds the length).
    static NativeString* create_with_pascal_string(const unsigned char* text);
    // A string with the same characters; null for a null source.
    static NativeString* create_copy(const NativeString* source);

    NativeString* retain();
    void release();
    std::uint32_t get_retain_count() const { return m_references.load(); }

    std::size_t get_length() const { return m_units.size(); }
    const std::u16string& get_units() const { return m_units; }
    // Writes the ASCII text with a terminating zero; false when a character is not ASCII or
    // the buffer is too small.
    bool get_c_string(char* buffer, std::size_t buffer_size) const;

private:
    explicit NativeString(std::u16string units) : m_units(std::move(units)) {}
    ~NativeString() = default;

    std::u16string m_units;
    std::atomic<std::uint32_t> m_references{1};
};

using NativeStringRef = NativeString*;

} // namespace Platform

// Holds one native string; an owned reference is released by the destructor, a borrowed one not.
// Failed string calls raise CarbonCallError with status 0 naming the call.
class CFStringHolder
{
public:
    // Empty holder to be filled through get_reference_address.
    explicit CFStringHolder(bool owned = true);
    // copy false: borrows the reference; true: holds an own copy.
    CFStringHolder(Platform::NativeStringRef reference, bool copy);
    explicit CFStringHolder(const unsigned char* pascal_text);
    explicit CFStringHolder(const char* text);
    explicit CFStringHolder(const std::string& text);
    explicit CFStringHolder(const wchar_t* text);
    explicit CFStringHolder(const std::wstring& text);
    CFStringHolder(const CFStringHolder& other);
    CFStringHolder& operator=(const CFStringHolder&) = delete;
    ~CFStringHolder();

    Platform::NativeStringRef get() const { return m_reference; }
    Platform::NativeStringRef* get_reference_address() { return &m_reference; }
    bool is_owned() const { return m_owned; }

    // ASCII text.
    std::string to_string() const;
    // The characters up to the first U+0000.
    std::wstring to_wstring() const;

private:
    Platform::NativeStringRef m_reference;
    bool m_owned;
};

} // namespace Zelk
