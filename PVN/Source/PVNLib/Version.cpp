// Version numbers of the application, filter files and library items.
#include "PVNLib/Version.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

Version::Version(std::int32_t major, std::int32_t minor) : m_major(major), m_minor(minor)
{
    check();
}

void Version::check() const
{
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
    if (m_major == 0 && m_minor == 0)
        return L"0.000";
    check();
    return Zelk::Strings::format(L"%d.%.3d", m_major, m_minor);
}

}
