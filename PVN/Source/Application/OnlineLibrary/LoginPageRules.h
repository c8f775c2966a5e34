// The remembered login of the submission wizard's login page without a window: reading it from the library
// structure's stored blob, and what the page's Next does with the "Remember me on this computer" box. While the
// protected storage is unavailable the box is unchecked and disabled, so Next clears a login remembered earlier.
#pragma once

#include <string>

namespace PVNLib
{
class LibraryStructure;
}

namespace PVN
{

class ProtectedStorage;

// The longest login or password that is remembered.
constexpr std::size_t REMEMBERED_TEXT_LIMIT = 200;

// False, with empty outputs, for no blob or one that cannot be opened (damaged, another key): the user then
// logs in anew.
bool load_remembered_login(const ProtectedStorage& storage, const PVNLib::LibraryStructure& structure,
                           std::wstring& login, std::wstring& password);

// Protects the login and the password and keeps the blob as the remembered login; a failure to protect keeps the
// blob as it was and is passed on.
void store_remembered_login(const ProtectedStorage& storage, PVNLib::LibraryStructure& structure,
                            const std::wstring& login, const std::wstring& password);
// Keeps an empty blob: no login is remembered.
void clear_remembered_login(PVNLib::LibraryStructure& structure);

// The box as the user left it: checked stores the login (unless a text is longer than the limit, which keeps
// the blob as it is), unchecked clears it. A failure to protect keeps the blob as it was and is passed on.
void apply_remember_choice(const ProtectedStorage& storage, PVNLib::LibraryStructure& structure, bool checked,
                           const std::wstring& login, const std::wstring& password);

} // namespace PVN
