// The remembered login of the online library account as an opaque blob and back. The blob is a magic, a random
// salt and nonce, and the AES-256-GCM encryption of "login\0password\0" with its tag; the key is derived with
// HKDF-SHA-256 from a per-user random 32-byte key file in the user's data folder and the configured password.
// The key file is created once (exclusively, mode 0600, never through a link) and refused when it is not a
// regular file of the user or others may read it. Holds no state beyond the two settings. This stands in for a
// temporary keychain file (SecKeychainCreate, SecKeychainAddGenericPassword, SecKeychainFindGenericPassword), a
// macOS service with no Linux counterpart; the per-user key keeps a fixed built-in password from being the
// only secret.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <string>
#include <vector>

namespace PVN
{

class ProtectedStorage : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // The key file's name in the data folder.
    static constexpr const wchar_t* KEY_FILE_NAME = L"LoginKey";
    // The configured password: the same for every installation, so the blob's secrecy rests on the key file.
    static const std::wstring& get_configured_password();

    explicit ProtectedStorage(const std::wstring& data_folder,
                              const std::wstring& password = get_configured_password());
    ~ProtectedStorage() override;
    void dispose() override {}

    // True when the key file exists, is safe and can be read, or can be created.
    bool is_available() const;
    // Throws StateError "Could not protect data." when the key is not available.
    std::vector<std::uint8_t> protect(const std::wstring& login, const std::wstring& password) const;
    // False for a blob that is empty, damaged, made with another key or password, or when no key is available;
    // the outputs are changed only on success.
    bool unprotect(const std::vector<std::uint8_t>& blob, std::wstring& login, std::wstring& password) const;

    const std::wstring& get_key_path() const { return m_key_path; }

private:
    // The 32 key bytes, creating the file when missing; false when the file is unsafe or unreadable.
    bool load_key(std::vector<std::uint8_t>& key, bool create) const;

    std::wstring m_key_path;
    std::string m_password;
};

} // namespace PVN
