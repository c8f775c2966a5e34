// Fuzz target: the remembered login of the library account. The first byte picks what the rest is:
//   0: a stored blob, opened with the installation's key (it may open or not, never crash);
//   1: a login and a password (split at the first zero byte), protected and opened again: the same texts
//      come back;
//   2: a mask over a blob protected here: a blob with any byte changed, or cut short, never opens.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Application/OnlineLibrary/ProtectedStorage.h"
#include "FuzzSupport.h"
#include "Zelk_Core/Strings.h"

namespace
{

[[noreturn]] void fault(const char* text)
{
    std::fprintf(stderr, "login_blob: %s\n", text);
    std::abort();
}

// The key file is made once in the scratch folder, as a first remembered login makes it.
const PVN::ProtectedStorage& storage()
{
    static const PVN::ProtectedStorage* const made = [] {
        auto* protected_storage = new PVN::ProtectedStorage(Zelk::Strings::from_utf8(ParvaneFuzz::scratch_folder()));
        protected_storage->protect(L"anna", L"pw-4711");
        return protected_storage;
    }();
    return *made;
}

// A text that survives its way to UTF-8 and back, as every login the login page takes does.
bool representable(const std::wstring& text)
{
    return Zelk::Strings::from_utf8(Zelk::Strings::to_utf8(text)) == text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const PVN::ProtectedStorage& keeper = storage();
    const std::uint8_t mode = data[0] % 3;
    const std::uint8_t* rest = data + 1;
    const std::size_t length = size - 1;
    std::wstring login = L"unchanged";
    std::wstring password = L"unchanged";
    if (mode == 0)
    {
        const std::vector<std::uint8_t> blob(rest, rest + length);
        if (!keeper.unprotect(blob, login, password) && (login != L"unchanged" || password != L"unchanged"))
            fault("a blob that did not open changed the outputs");
        return 0;
    }
    if (mode == 1)
    {
        const std::string bytes(reinterpret_cast<const char*>(rest), length);
        const std::size_t zero = bytes.find('\0');
        const std::wstring given_login = Zelk::Strings::from_utf8(bytes.substr(0, zero));
        const std::wstring given_password =
            zero == std::string::npos ? std::wstring() : Zelk::Strings::from_utf8(bytes.substr(zero + 1));
        if (given_login.find(L'\0') != std::wstring::npos || given_password.find(L'\0') != std::wstring::npos ||
            !representable(given_login) || !representable(given_password))
            return 0;
        std::vector<std::uint8_t> blob;
        ParvaneFuzz::expect_clear_error([&] { blob = keeper.protect(given_login, given_password); });
        if (blob.empty())
            return 0;
        if (!keeper.unprotect(blob, login, password))
            fault("a protected login does not open");
        if (login != given_login || password != given_password)
            fault("a protected login opens as another");
        return 0;
    }
    // A blob of this key with the mask applied, cut at the mask's length when the mask's last byte says so.
    std::vector<std::uint8_t> blob = keeper.protect(L"anna", L"pw-4711");
    const std::vector<std::uint8_t> original = blob;
    for (std::size_t i = 0; i < length && i < blob.size(); ++i)
        blob[i] ^= rest[i];
    if (length > 0 && (rest[length - 1] & 0x80) != 0 && length < blob.size())
        blob.resize(length);
    if (blob == original)
        return 0;
    if (keeper.unprotect(blob, login, password))
        fault("a changed blob opened");
    return 0;
}
