#include "Application/OnlineLibrary/LoginPageRules.h"

#include "Application/OnlineLibrary/ProtectedStorage.h"

#include "PVNLib/Library/LibraryStructure.h"

#include <cstdint>
#include <vector>

namespace PVN
{

bool load_remembered_login(const ProtectedStorage& storage, const PVNLib::LibraryStructure& structure,
                           std::wstring& login, std::wstring& password)
{
    login.clear();
    password.clear();
    std::vector<std::uint8_t> blob;
    structure.get_stored_info(blob);
    if (blob.empty() || !storage.is_available())
        return false;
    return storage.unprotect(blob, login, password);
}

void store_remembered_login(const ProtectedStorage& storage, PVNLib::LibraryStructure& structure,
                            const std::wstring& login, const std::wstring& password)
{
    structure.set_stored_info(storage.protect(login, password));
}

void clear_remembered_login(PVNLib::LibraryStructure& structure)
{
    structure.set_stored_info({});
}

void apply_remember_choice(const ProtectedStorage& storage, PVNLib::LibraryStructure& structure, bool checked,
                           const std::wstring& login, const std::wstring& password)
{
    if (!checked)
    {
        clear_remembered_login(structure);
        return;
    }
    if (login.size() > REMEMBERED_TEXT_LIMIT || password.size() > REMEMBERED_TEXT_LIMIT)
        return;
    store_remembered_login(storage, structure, login, password);
}

} // namespace PVN
