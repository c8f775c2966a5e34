// Version numbers of the application, filter files and library items.
#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

// Keeps the two numbers of a version and the id of a filter type, and refuses invalid values when
// they are set as well as when they are read. A default-constructed version skips the check, so
// its getters raise StateError while to_string still prints it. A filter type made unchecked
// likewise raises only once its id or name is asked for.
Version::Version(std::int32_t major, std::int32_t minor) : m_major(major), m_minor(minor)
{
    check();
}

void Version::set(std::int32_t major, std::int32_t minor)
{
    *this = Version(major, minor);
}

void Version::check() const
{
    // One of the numbers may be 0 as long as the other is positive: 0 and 5 pass, 0 and 0 raise.
    if (m_major > 99 || m_minor > 999 || (m_major <= 0 && m_minor <= 0))
        throw Zelk::StateError(Zelk::Strings::format(L"Unexpected major (%d) or minor (%d) values.", m_major, m_minor));
}

std::int32_t Version::get_major() const
{
    check();
    return m_major;
}

std::int32_t Version::get_minor() const
{
    check();
    return m_minor;
}

std::wstring Version::to_string() const
{
    // Has to come before check, which would refuse the empty version.
    if (m_major == 0 && m_minor == 0)
        return L"0.000";
    check();
    return Zelk::Strings::format(L"%d.%.3d", m_major, m_minor);
}

std::wstring Version::to_dashed_string() const
{
    std::wstring text = to_string();
    const std::size_t point = text.find(L'.');
    if (point == std::wstring::npos)
        throw Zelk::StateError(
            Zelk::Strings::format(L"No point char found. Unexpected version format %ls.", text.c_str()));
    text[point] = L'-';
    return text;
}

FilterType::FilterType(std::uint32_t id) : m_id(id)
{
    if (id != EFFECT && id != TEXTURE)
        throw Zelk::ArgumentError(
            Zelk::Strings::format(L"Unexpected filter type id (%i).", static_cast<std::int32_t>(id)));
}

FilterType FilterType::make_unchecked(std::uint32_t id)
{
    return FilterType(id, Unchecked{});
}

std::uint32_t FilterType::get_id() const
{
    // Catches ids that came in through make_unchecked.
    if (m_id != EFFECT && m_id != TEXTURE)
        throw Zelk::StateError(L"Unexpected getting of filter type.");
    return m_id;
}

std::wstring FilterType::get_name() const
{
    if (m_id == EFFECT)
        return L"Effect";
    if (m_id == TEXTURE)
        return L"Texture";
    throw Zelk::StateError(L"Unexpected getting of filter name for unexpected type.");
}

}
