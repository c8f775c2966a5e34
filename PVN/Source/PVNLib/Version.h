// Version numbers of the application, filter files and library items.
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

    void check() const;
    std::int32_t get_major() const;
    std::int32_t get_minor() const;
    std::wstring to_string() const;

    bool operator==(const Version& other) const { return m_major == other.m_major && m_minor == other.m_minor; }
    bool operator!=(const Version& other) const { return !(*this == other); }

private:
    std::int32_t m_major = 0;
    std::int32_t m_minor = 0;
};

// The application's own version, created once on first use.
const Version& get_application_version();

}
