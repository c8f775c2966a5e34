// The remembered login: round trips, every way a blob or its key can be wrong, and the key file's safety.
#include "Application/OnlineLibrary/ProtectedStorage.h"

#include "Application/ApplicationTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;
namespace fs = std::filesystem;

class ProtectedStorageTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(folder); }
    PVN::ProtectedStorage storage() const { return PVN::ProtectedStorage(wide(folder)); }
    fs::path key_file() const { return folder / "LoginKey"; }

    TemporaryHome home;
    fs::path folder = home.data_folder();
};

TEST_F(ProtectedStorageTest, RoundTripsEveryLoginAndPassword)
{
    PVN::ProtectedStorage store = storage();
    Zelk::ReleaseGuard guard(store);
    ASSERT_TRUE(store.is_available());
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"user", L"secret"},
        {L"", L""},
        {L"J\u00f6rg M\u00fcller", L"p\u00e4ss w\u00f6rd \u20ac"},
        {L"\u0645\u0631\u06cc\u0645", L"\U0001F511 \u5bc6\u7801"},
        {std::wstring(300, L'x'), std::wstring(4000, L'\u00e9')},
    };
    for (const auto& [login, password] : cases)
    {
        const std::vector<std::uint8_t> blob = store.protect(login, password);
        // Opaque: neither text is in it as it is.
        const std::string bytes(blob.begin(), blob.end());
        if (!login.empty())
        {
            EXPECT_EQ(bytes.find(Zelk::Strings::to_utf8(login)), std::string::npos);
        }
        std::wstring read_login = L"unchanged";
        std::wstring read_password = L"unchanged";
        ASSERT_TRUE(store.unprotect(blob, read_login, read_password));
        EXPECT_EQ(read_login, login);
        EXPECT_EQ(read_password, password);
        // A new salt and nonce each time.
        EXPECT_NE(store.protect(login, password), blob);
    }
}

TEST_F(ProtectedStorageTest, DamagedBlobsAndOtherKeysAreRefused)
{
    PVN::ProtectedStorage store = storage();
    Zelk::ReleaseGuard guard(store);
    const std::vector<std::uint8_t> blob = store.protect(L"user", L"secret");

    std::vector<std::vector<std::uint8_t>> damaged = {
        {}, {blob.begin(), blob.begin() + 5}, {blob.begin(), blob.end() - 1}, blob};
    damaged.back()[blob.size() / 2] ^= 0x01;
    std::vector<std::uint8_t> longer = blob;
    longer.push_back(0);
    damaged.push_back(longer);
    std::vector<std::uint8_t> other_magic = blob;
    other_magic[0] = 'X';
    damaged.push_back(other_magic);

    for (const std::vector<std::uint8_t>& bytes : damaged)
    {
        std::wstring login = L"kept";
        std::wstring password = L"kept";
        EXPECT_FALSE(store.unprotect(bytes, login, password)) << bytes.size();
        EXPECT_EQ(login, L"kept");
        EXPECT_EQ(password, L"kept");
    }

    std::wstring login;
    std::wstring password;
    PVN::ProtectedStorage other_password(wide(folder), L"another configured password");
    Zelk::ReleaseGuard other_guard(other_password);
    EXPECT_FALSE(other_password.unprotect(blob, login, password));

    // A new key file (another installation, or the file replaced) opens none of the old blobs.
    fs::remove(key_file());
    EXPECT_FALSE(store.unprotect(blob, login, password));
    const std::vector<std::uint8_t> fresh = store.protect(L"user", L"secret");
    EXPECT_FALSE(store.unprotect(blob, login, password));
    EXPECT_TRUE(store.unprotect(fresh, login, password));
}

TEST_F(ProtectedStorageTest, TheKeyFileIsTheUsersAloneAndNothingElseIsWritten)
{
    const auto listing = [](const fs::path& where) {
        std::vector<fs::path> names;
        for (const auto& entry : fs::recursive_directory_iterator(where))
            names.push_back(entry.path());
        return names;
    };
    const std::vector<fs::path> temporary_before = listing(home.temporary_folder());
    PVN::ProtectedStorage store = storage();
    Zelk::ReleaseGuard guard(store);
    std::wstring login;
    std::wstring password;
    ASSERT_TRUE(store.unprotect(store.protect(L"user", L"secret"), login, password));

    struct stat status
    {
    };
    ASSERT_EQ(::lstat(key_file().c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::geteuid());
    EXPECT_EQ(status.st_size, 32);
    EXPECT_EQ(listing(folder), std::vector<fs::path>{key_file()});
    EXPECT_EQ(listing(home.temporary_folder()), temporary_before);
}

TEST_F(ProtectedStorageTest, AnUnsafeKeyFileIsRefusedAndLeftAlone)
{
    const std::vector<std::uint8_t> blob = [&] {
        PVN::ProtectedStorage store = storage();
        Zelk::ReleaseGuard guard(store);
        return store.protect(L"user", L"secret");
    }();
    const fs::path saved = folder / "saved-key";
    fs::copy_file(key_file(), saved);

    struct Case
    {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"readable by others",
         [&] {
             fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
         }},
        {"a link to the key",
         [&] {
             fs::remove(key_file());
             fs::create_symlink(saved, key_file());
         }},
        {"a folder",
         [&] {
             fs::remove(key_file());
             fs::create_directory(key_file());
         }},
        {"too short", [&] { fs::resize_file(key_file(), 16); }},
    };
    for (const Case& unsafe : cases)
    {
        fs::remove_all(key_file());
        fs::copy_file(saved, key_file());
        fs::permissions(key_file(), fs::perms::owner_read | fs::perms::owner_write);
        unsafe.make();
        const fs::file_status before = fs::symlink_status(key_file());
        PVN::ProtectedStorage store = storage();
        Zelk::ReleaseGuard guard(store);
        std::wstring login;
        std::wstring password;
        EXPECT_FALSE(store.is_available()) << unsafe.what;
        EXPECT_FALSE(store.unprotect(blob, login, password)) << unsafe.what;
        EXPECT_THROW(store.protect(L"user", L"secret"), Zelk::StateError) << unsafe.what;
        EXPECT_EQ(fs::symlink_status(key_file()).type(), before.type()) << unsafe.what;
    }
    // The linked key itself was never rewritten.
    EXPECT_EQ(fs::file_size(saved), 32u);

    // Without a data folder there is nothing to keep the key in.
    PVN::ProtectedStorage nowhere(wide(folder / "missing"));
    Zelk::ReleaseGuard guard(nowhere);
    EXPECT_FALSE(nowhere.is_available());
}

} // namespace
