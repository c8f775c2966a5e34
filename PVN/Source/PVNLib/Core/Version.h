// Version numbers of the application, filter files and library items, and the filter types.
#pragma once

#include <cstdint>
#include <string>

namespace PVNLib
{

// A major and a minor number, printed "%d.%.3d" (10.008). A valid pair has
// major <= 99, minor <= 999 and not both numbers 0 or less.
class Version
{
public:
    // The empty version 0.000, unchecked.
    Version() = default;
    // Stores the pair, then checks it (StateError for an invalid pair).
    Version(std::int32_t major, std::int32_t minor);

    // Checks the pair first and stores only a valid one.
    void set(std::int32_t major, std::int32_t minor);
    void check() const;
    std::int32_t get_major() const;
    std::int32_t get_minor() const;
    std::wstring to_string() const;
    // to_string with its first "." replaced by "-" (10-008).
    std::wstring to_dashed_string() const;

    bool operator==(const Version& other) const { return m_major == other.m_major && m_minor == other.m_minor; }
    bool operator!=(const Version& other) const { return !(*this == other); }
    bool operator<(const Version& other) const
    {
        return m_major < other.m_major || (m_major == other.m_major && m_minor < other.m_minor);
    }
    bool operator<=(const Version& other) const
    {
        return m_major < other.m_major || (m_major == other.m_major && m_minor <= other.m_minor);
    }

private:
    std::int32_t m_major = 0;
    std::int32_t m_minor = 0;
};

// The application's own version, created once on first use.
const Version& get_application_version();

// Whether a filter is an effect, applied to an image (1), or a texture, generated from nothing (2).
class FilterType
{
public:
    static constexpr std::uint32_t EFFECT = 1;
    static constexpr std::uint32_t TEXTURE = 2;

    // ArgumentError "Unexpected filter type id (%i)." unless the id is 1 or 2.
    explicit FilterType(std::uint32_t id);
    // Stores any id; get_id and get_name refuse an unknown one.
    static FilterType make_unchecked(std::uint32_t id);

    std::uint32_t get_id() const;
    // "Effect" or "Texture".
    std::wstring get_name() const;

    bool operator==(const FilterType& other) const { return m_id == other.m_id; }
    bool operator!=(const FilterType& other) const { return m_id != other.m_id; }

private:
    struct Unchecked
    {
    };
    FilterType(std::uint32_t id, Unchecked) : m_id(id) {}

    std::uint32_t m_id;
};

}
