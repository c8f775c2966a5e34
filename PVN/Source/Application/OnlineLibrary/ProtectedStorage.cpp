#include "Application/OnlineLibrary/ProtectedStorage.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN
{

namespace
{

constexpr std::uint8_t MAGIC[] = {'P', 'V', 'N', 'L', 'G', '1'};
constexpr std::size_t MAGIC_SIZE = sizeof MAGIC;
constexpr std::size_t SALT_SIZE = 16;
constexpr std::size_t NONCE_SIZE = 12;
constexpr std::size_t TAG_SIZE = 16;
constexpr std::size_t KEY_SIZE = 32;
constexpr std::size_t HEADER_SIZE = MAGIC_SIZE + SALT_SIZE + NONCE_SIZE;
// Two texts of a library account fit many times over; a larger blob is not ours.
constexpr std::size_t MAX_BLOB_SIZE = 1046529;
constexpr const char* KDF_INFO = "Parvane remembered library login";

struct CipherContext
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(context); }
};

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Wipes the bytes before they are freed.
struct Secret
{
    std::vector<std::uint8_t> bytes;
    ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
};

bool derive(const std::vector<std::uint8_t>& key, const std::string& password, const std::uint8_t* salt,
            std::uint8_t* out)
{
    Secret material;
    material.bytes = key;
    material.bytes.insert(material.bytes.end(), password.begin(), password.end());
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    std::size_t length = KEY_SIZE;
    return context && EVP_PKEY_derive_init(context.get()) > 0 &&
           EVP_PKEY_CTX_set_hkdf_md(context.get(), EVP_sha256()) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_salt(context.get(), salt, static_cast<int>(SALT_SIZE)) > 0 &&
           EVP_PKEY_CTX_set1_hkdf_key(context.get(), material.bytes.data(), static_cast<int>(material.bytes.size())) >
               0 &&
           EVP_PKEY_CTX_add1_hkdf_info(context.get(), reinterpret_cast<const unsigned char*>(KDF_INFO),
                                       static_cast<int>(std::strlen(KDF_INFO))) > 0 &&
           EVP_PKEY_derive(context.get(), out, &length) > 0 && length == KEY_SIZE;
}

bool is_safe(const struct stat& status)
{
    return S_ISREG(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

bool read_exactly(int fd, std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t count = ::read(fd, buffer + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    std::uint8_t extra;
    return ::read(fd, &extra, 1) == 0;
}

bool write_exactly(int fd, const std::uint8_t* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size)
    {
        const ssize_t count = ::write(fd, buffer + done, size - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

const std::wstring& ProtectedStorage::get_configured_password()
{
    static const std::wstring password = L"moth lantern filter night";
    return password;
}

ProtectedStorage::ProtectedStorage(const std::wstring& data_folder, const std::wstring& password)
    : m_key_path(Zelk::IO::combine_path(data_folder, KEY_FILE_NAME)), m_password(Zelk::Strings::to_utf8(password))
{
}

ProtectedStorage::~ProtectedStorage()
{
    prepare_destruction();
    OPENSSL_cleanse(m_password.data(), m_password.size());
}

bool ProtectedStorage::load_key(std::vector<std::uint8_t>& key, bool create) const
{
    const std::string path = Zelk::IO::to_native_path(m_key_path);
    key.assign(KEY_SIZE, 0);
    Descriptor file;
    file.fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file.fd < 0)
    {
        if (errno != ENOENT || !create)
            return false;
        file.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (file.fd < 0)
            return errno == EEXIST && load_key(key, false);
        struct stat status
        {
        };
        bool written = ::fstat(file.fd, &status) == 0 && is_safe(status) && RAND_bytes(key.data(), KEY_SIZE) == 1 &&
                       write_exactly(file.fd, key.data(), KEY_SIZE) && ::fsync(file.fd) == 0;
        if (!written)
        {
            // A half-made key would refuse every later blob: none at all is better.
            ::unlink(path.c_str());
            OPENSSL_cleanse(key.data(), key.size());
        }
        return written;
    }
    struct stat status
    {
    };
    if (::fstat(file.fd, &status) != 0 || !is_safe(status) || status.st_size != static_cast<off_t>(KEY_SIZE))
        return false;
    return read_exactly(file.fd, key.data(), KEY_SIZE);
}

bool ProtectedStorage::is_available() const
{
    const std::string path = Zelk::IO::to_native_path(m_key_path);
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) == 0)
    {
        // A key that is there must also be readable: one that is not would fail every later use.
        Secret key;
        return load_key(key.bytes, false);
    }
    if (errno != ENOENT)
        return false;
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return ::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

std::vector<std::uint8_t> ProtectedStorage::protect(const std::wstring& login, const std::wstring& password) const
{
    Secret key;
    if (!load_key(key.bytes, true))
        throw Zelk::StateError(L"Could not protect data.");
    Secret plain;
    const std::string login_utf8 = Zelk::Strings::to_utf8(login);
    const std::string password_utf8 = Zelk::Strings::to_utf8(password);
    plain.bytes.assign(login_utf8.begin(), login_utf8.end());
    plain.bytes.push_back(0);
    plain.bytes.insert(plain.bytes.end(), password_utf8.begin(), password_utf8.end());
    plain.bytes.push_back(0);
    if (HEADER_SIZE + plain.bytes.size() + TAG_SIZE > MAX_BLOB_SIZE)
        throw Zelk::StateError(L"Could not protect data.");

    std::vector<std::uint8_t> blob(HEADER_SIZE + plain.bytes.size() + TAG_SIZE);
    std::memcpy(blob.data(), MAGIC, MAGIC_SIZE);
    std::uint8_t* salt = blob.data() + MAGIC_SIZE;
    std::uint8_t* nonce = salt + SALT_SIZE;
    std::uint8_t* body = blob.data() + HEADER_SIZE;
    Secret derived;
    derived.bytes.resize(KEY_SIZE);
    CipherContext cipher;
    int length = 0;
    int final_length = 0;
    const bool sealed =
        RAND_bytes(salt, SALT_SIZE + NONCE_SIZE) == 1 && derive(key.bytes, m_password, salt, derived.bytes.data()) &&
        cipher.context != nullptr &&
        EVP_EncryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_IVLEN, NONCE_SIZE, nullptr) == 1 &&
        EVP_EncryptInit_ex(cipher.context, nullptr, nullptr, derived.bytes.data(), nonce) == 1 &&
        EVP_EncryptUpdate(cipher.context, nullptr, &length, blob.data(), HEADER_SIZE) == 1 &&
        EVP_EncryptUpdate(cipher.context, body, &length, plain.bytes.data(), static_cast<int>(plain.bytes.size())) ==
            1 &&
        EVP_EncryptFinal_ex(cipher.context, body + length, &final_length) == 1 &&
        static_cast<std::size_t>(length + final_length) == plain.bytes.size() &&
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_GET_TAG, TAG_SIZE, body + plain.bytes.size()) == 1;
    if (!sealed)
        throw Zelk::StateError(L"Could not protect data.");
    return blob;
}

bool ProtectedStorage::unprotect(const std::vector<std::uint8_t>& blob, std::wstring& login,
                                 std::wstring& password) const
{
    if (blob.size() < HEADER_SIZE + 2 + TAG_SIZE || blob.size() > MAX_BLOB_SIZE ||
        std::memcmp(blob.data(), MAGIC, MAGIC_SIZE) != 0)
        return false;
    Secret key;
    if (!load_key(key.bytes, false))
        return false;
    const std::uint8_t* salt = blob.data() + MAGIC_SIZE;
    const std::uint8_t* nonce = salt + SALT_SIZE;
    const std::size_t body_size = blob.size() - HEADER_SIZE - TAG_SIZE;
    const std::uint8_t* body = blob.data() + HEADER_SIZE;
    std::uint8_t tag[TAG_SIZE];
    std::memcpy(tag, body + body_size, TAG_SIZE);
    Secret derived;
    derived.bytes.resize(KEY_SIZE);
    Secret plain;
    plain.bytes.resize(body_size);
    CipherContext cipher;
    int length = 0;
    int final_length = 0;
    const bool opened =
        derive(key.bytes, m_password, salt, derived.bytes.data()) && cipher.context != nullptr &&
        EVP_DecryptInit_ex(cipher.context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_IVLEN, NONCE_SIZE, nullptr) == 1 &&
        EVP_DecryptInit_ex(cipher.context, nullptr, nullptr, derived.bytes.data(), nonce) == 1 &&
        EVP_DecryptUpdate(cipher.context, nullptr, &length, blob.data(), HEADER_SIZE) == 1 &&
        EVP_DecryptUpdate(cipher.context, plain.bytes.data(), &length, body, static_cast<int>(body_size)) == 1 &&
        EVP_CIPHER_CTX_ctrl(cipher.context, EVP_CTRL_GCM_SET_TAG, TAG_SIZE, tag) == 1 &&
        EVP_DecryptFinal_ex(cipher.context, plain.bytes.data() + length, &final_length) == 1;
    if (!opened)
        return false;
    // "login\0password\0": exactly two zero bytes, the last one at the end.
    const auto first = std::find(plain.bytes.begin(), plain.bytes.end(), 0);
    if (first == plain.bytes.end() || plain.bytes.back() != 0 ||
        std::find(first + 1, plain.bytes.end(), 0) != plain.bytes.end() - 1)
        return false;
    login = Zelk::Strings::from_utf8(std::string(plain.bytes.begin(), first));
    password = Zelk::Strings::from_utf8(std::string(first + 1, plain.bytes.end() - 1));
    return true;
}

} // namespace PVN
