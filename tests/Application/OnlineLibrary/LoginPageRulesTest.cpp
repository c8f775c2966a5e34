// The remembered login between runs: kept in "LibraryStructure.xml" and read back by the next run, a damaged
// blob only costing a new login, and an unavailable storage offering no remembering, so that Next clears it.
#include "Application/OnlineLibrary/LoginPageRules.h"

#include "Application/OnlineLibrary/ProtectedStorage.h"

#include "Application/ApplicationTestSupport.h"

#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"

#include "support/OrdinaryUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace
{

using ParvaneApplicationTest::TemporaryHome;
using ParvaneApplicationTest::wide;
namespace fs = std::filesystem;

class LoginPageRulesTest : public ::testing::Test
{
protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override
    {
        if (storage.get_release_count() == 0)
            storage.release();
    }
    std::unique_ptr<PVNLib::LibraryStructure> open_structure()
    {
        auto structure = std::make_unique<PVNLib::LibraryStructure>(wide(folder / "LibraryStructure.xml"),
                                                                    wide(folder / "Library.xml"));
        structure->load(std::wstring());
        return structure;
    }
    std::vector<std::uint8_t> blob_of(const PVNLib::LibraryStructure& structure)
    {
        std::vector<std::uint8_t> blob;
        structure.get_stored_info(blob);
        return blob;
    }

    TemporaryHome home;
    fs::path folder = home.data_folder();
    PVN::ProtectedStorage storage{wide(home.data_folder())};
};

TEST_F(LoginPageRulesTest, ARememberedLoginSurvivesARestart)
{
    {
        auto structure = open_structure();
        PVN::apply_remember_choice(storage, *structure, true, L"J\u00f6rg", L"p\u00e4ss");
        structure->save_structure();
        structure->save_library();
    }
    auto next_run = open_structure();
    std::wstring login = L"x";
    std::wstring password = L"x";
    ASSERT_TRUE(PVN::load_remembered_login(storage, *next_run, login, password));
    EXPECT_EQ(login, L"J\u00f6rg");
    EXPECT_EQ(password, L"p\u00e4ss");

    // Unchecking clears it; the next run finds nothing.
    PVN::apply_remember_choice(storage, *next_run, false, login, password);
    EXPECT_TRUE(blob_of(*next_run).empty());
    EXPECT_FALSE(PVN::load_remembered_login(storage, *next_run, login, password));
    EXPECT_TRUE(login.empty());
    EXPECT_TRUE(password.empty());
}

TEST_F(LoginPageRulesTest, WhatCannotBeReadOrKeptChangesNothingElse)
{
    auto structure = open_structure();
    PVN::apply_remember_choice(storage, *structure, true, L"user", L"secret");
    const std::vector<std::uint8_t> blob = blob_of(*structure);
    ASSERT_FALSE(blob.empty());

    // A text over the limit is not remembered, and the earlier login stays.
    PVN::apply_remember_choice(storage, *structure, true, std::wstring(201, L'a'), L"secret");
    EXPECT_EQ(blob_of(*structure), blob);
    PVN::apply_remember_choice(storage, *structure, true, std::wstring(200, L'a'), std::wstring(200, L'b'));
    EXPECT_NE(blob_of(*structure), blob);
    PVN::apply_remember_choice(storage, *structure, true, L"user", L"secret");

    // A damaged blob: no login, no crash; the user logs in anew.
    std::vector<std::uint8_t> damaged = blob_of(*structure);
    damaged.back() ^= 0x40;
    structure->set_stored_info(damaged);
    std::wstring login;
    std::wstring password;
    EXPECT_FALSE(PVN::load_remembered_login(storage, *structure, login, password));
    EXPECT_TRUE(login.empty());
    EXPECT_TRUE(password.empty());

    // With the storage unavailable (its key file unsafe) nothing can be protected: a checked box fails before any
    // request and keeps the blob. The page shows the box unchecked then, and Next clears the login remembered
    // earlier, which is gone also once the key is safe again.
    structure->set_stored_info(blob);
    fs::permissions(folder / "LoginKey", fs::perms::group_read, fs::perm_options::add);
    ASSERT_FALSE(storage.is_available());
    EXPECT_THROW(PVN::apply_remember_choice(storage, *structure, true, L"other", L"secret"), Zelk::StateError);
    EXPECT_EQ(blob_of(*structure), blob);
    EXPECT_FALSE(PVN::load_remembered_login(storage, *structure, login, password));
    PVN::apply_remember_choice(storage, *structure, false, L"user", L"secret");
    EXPECT_TRUE(blob_of(*structure).empty());
    fs::permissions(folder / "LoginKey", fs::perms::group_read, fs::perm_options::remove);
    ASSERT_TRUE(storage.is_available());
    EXPECT_FALSE(PVN::load_remembered_login(storage, *structure, login, password));
}

// A key file this user cannot read (mode 0200: safe, but write-only) makes the storage unavailable: the page
// then offers no remembering (the box unchecked), and Next clears the remembered login.
TEST_F(LoginPageRulesTest, AnUnreadableKeyOffersNoRememberingAndNextClearsTheLogin)
{
    auto structure = open_structure();
    PVN::apply_remember_choice(storage, *structure, true, L"user", L"secret");
    const std::vector<std::uint8_t> blob = blob_of(*structure);
    ASSERT_FALSE(blob.empty());
    const fs::path key = folder / "LoginKey";
    ParvaneTest::hand_to_ordinary_user(home.root());
    fs::permissions(key, fs::perms::owner_write);

    const std::string report = ParvaneTest::run_as_ordinary_user([&] {
        std::string text = storage.is_available() ? "available" : "unavailable";
        PVN::apply_remember_choice(storage, *structure, false, L"user", L"secret");
        text += blob_of(*structure) == blob ? ", kept" : ", cleared";
        std::wstring login;
        std::wstring password;
        text += PVN::load_remembered_login(storage, *structure, login, password) ? ", loaded" : ", not loaded";
        fs::permissions(key, fs::perms::owner_read | fs::perms::owner_write);
        text += storage.is_available() ? "; available" : "; unavailable";
        if (PVN::load_remembered_login(storage, *structure, login, password))
            text += ", loaded " + Zelk::Strings::to_utf8(login) + "/" + Zelk::Strings::to_utf8(password);
        return text;
    });
    EXPECT_EQ(report, "unavailable, cleared, not loaded; available");
}

} // namespace
