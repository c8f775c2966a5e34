// Byte buffers standing in for the Cocoa data objects that the pasteboard exchanges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zelk
{

// A data object: a shared, reference-counted byte buffer (holding one retains it).
using NSDataObject = std::shared_ptr<std::vector<std::uint8_t>>;

// Wrapper of one data object; deleting the wrapper releases the object.
class NSDataWrapper_Interface
{
public:
    virtual ~NSDataWrapper_Interface() = default;

    virtual NSDataObject get_data() const = 0;
    // Appends count bytes from bytes.
    virtual void append_bytes(const void* bytes, std::size_t count) = 0;
    virtual std::uint64_t get_length() const = 0;
    // First byte; null for an empty buffer.
    virtual const void* get_bytes() const = 0;
    // Replaces count bytes starting at location, growing the buffer when the range passes its end.
    virtual void replace_bytes(std::uint64_t location, std::uint64_t count, const void* bytes) = 0;
};

// Growable data object, created with a length of zero bytes.
class NSMutableData_Wrapper : public NSDataWrapper_Interface
{
public:
    explicit NSMutableData_Wrapper(std::uint64_t initial_length = 0);

    NSDataObject get_data() const override { return m_data; }
    void append_bytes(const void* bytes, std::size_t count) override;
    std::uint64_t get_length() const override { return m_length; }
    const void* get_bytes() const override;
    void* get_mutable_bytes();
    void replace_bytes(std::uint64_t location, std::uint64_t count, const void* bytes) override;

private:
    NSDataObject m_data;
    std::uint64_t m_length;
};

// Read-only wrapper of an existing data object (a null object reads as empty).
class NSStaticData_Wrapper : public NSDataWrapper_Interface
{
public:
    explicit NSStaticData_Wrapper(NSDataObject data);

    NSDataObject get_data() const override { return m_data; }
    // Raises StateError "Static nsdata does not support appendBytes method.".
    void append_bytes(const void* bytes, std::size_t count) override;
    std::uint64_t get_length() const override;
    const void* get_bytes() const override;
    // Raises StateError "Static nsdata does not support replaceBytes method.".
    void replace_bytes(std::uint64_t location, std::uint64_t count, const void* bytes) override;

private:
    NSDataObject m_data;
};

} // namespace Zelk
