// What a failed or interrupted project open or save leaves and tells: a save killed mid-write keeps the old
// file, and every failure names the project file and the reason in words.
#include "Application/Documents/Model/DocumentServices.h"
#include "Application/Documents/Model/XProject.h"
#include "support/FileSizeLimit.h"

#include "../DocumentTestServices.h"
#include "support/KilledWrite.h"
#include "support/TextFiles.h"

#include "Zelk_Core/Strings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using PVN::Artboard;
using PVN::XProject;

using ParvaneTest::read_text;
using ParvaneTest::write_text;

class ProjectFileFailuresTest : public ::testing::Test
{
protected:
    ProjectFileFailuresTest() : root(services.temp_folder()) {}
    ~ProjectFileFailuresTest() override
    {
        for (auto& project : projects)
            project->release();
    }

    XProject& make_project(const std::string& work)
    {
        projects.push_back(std::make_unique<XProject>(PVN::DocumentServices::get(), (root / work).wstring()));
        return *projects.back();
    }
    const std::wstring& last_message() const { return services.messages.back().text; }

    ParvaneTest::DocumentTestServices services;
    fs::path root;
    std::vector<std::unique_ptr<XProject>> projects;
};

// Projects, saved pictures and exports reach their file through SafeFileReplace: a save killed in the middle of
// writing the file leaves the old project whole under its name, and the partial copy only in a hidden
// temporary file beside it (".<name>.XXXXXX", never taken for the project).
TEST_F(ProjectFileFailuresTest, ASaveKilledMidWriteLeavesTheOldProjectWhole)
{
    XProject& project = make_project("Big");
    project.add_artboard(std::make_unique<Artboard>(&project))->set_size(64, 32);
    // Pixels that do not compress, so that the archive is as large as the picture.
    std::string noise(32u << 20, '\0');
    std::uint64_t state = 88172645463325252ull;
    for (char& byte : noise)
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<char>(state >> 56);
    }
    const fs::path target = root / "Saved";
    fs::create_directories(target);
    const ParvaneTest::KilledWrite killed =
        ParvaneTest::kill_mid_write(target.string(), "Big.pvproj", "old project", 2u << 20, [&](std::size_t size) {
            std::ofstream(root / "Big" / "Images" / "1.png", std::ios::binary)
                .write(noise.data(), static_cast<std::streamsize>(size));
            project.save_as((target / "Big.pvproj").wstring());
        });
    ASSERT_TRUE(killed.caught) << "the save finished before it could be stopped";
    EXPECT_EQ(killed.target_content, "old project");
    ASSERT_EQ(killed.others.size(), 1u);
    EXPECT_EQ(killed.others.begin()->rfind(".Big.pvproj.", 0), 0u) << *killed.others.begin();
}

// Every failed open of a project names the file and says why in words a user reads: no error code, no system
// call. A failed save tells the step that failed: the copy names the project file, the packing the work folder
// and the archive's own failure. Disk full is a file-size limit (SIGXFSZ ignored, as the program does).
TEST_F(ProjectFileFailuresTest, AFailedOpenNamesTheFileAndTheReasonAndAFailedSaveTheStep)
{
    const bool privileged = ::geteuid() == 0;
    write_text(root / "Damaged.pvproj", "this is no archive");
    write_text(root / "Locked.pvproj", "x");
    fs::permissions(root / "Locked.pvproj", fs::perms::none);
    fs::create_directories(root / "Folder.pvproj");
    const auto check = [&](const std::string& what, const std::wstring& name, const std::wstring& reason) {
        const std::wstring& text = last_message();
        EXPECT_NE(text.find(name), std::wstring::npos) << what << ": " << Zelk::Strings::narrow(text);
        EXPECT_NE(text.find(reason), std::wstring::npos) << what << ": " << Zelk::Strings::narrow(text);
        for (const wchar_t* jargon : {L"error code", L"::", L"failed", L"Unknown error", L"unz", L"zip"})
            EXPECT_EQ(text.find(jargon), std::wstring::npos) << what << ": " << Zelk::Strings::narrow(text);
    };

    struct Open
    {
        const char* what;
        std::wstring name;
        std::wstring reason;
        bool denied_to_users_only;
    };
    const Open opens[] = {
        {"missing file", L"Missing.pvproj", L"the file does not exist", false},
        {"no permission", L"Locked.pvproj", L"permission is denied", true},
        {"corrupt file", L"Damaged.pvproj", L"it is damaged or not a Parvane project", false},
        {"a folder", L"Folder.pvproj", L"it is a folder", false},
    };
    int index = 0;
    for (const Open& c : opens)
    {
        if (c.denied_to_users_only && privileged)
            continue; // the superuser reads a file without permissions
        XProject& project = make_project("Open" + std::to_string(index++));
        services.messages.clear();
        EXPECT_FALSE(project.load((root / c.name).wstring())) << c.what;
        ASSERT_EQ(services.messages.size(), 1u) << c.what;
        check(c.what, c.name, c.reason);
    }

    XProject& project = make_project("Save");
    project.add_artboard(std::make_unique<Artboard>(&project));
    struct Save
    {
        const char* what;
        fs::path path;
    };
    // sysfs refuses new files to every user, the superuser too.
    const Save saves[] = {
        {"missing folder", root / "missing" / "Lost.pvproj"},
        {"no permission", fs::path("/sys") / "Lost.pvproj"},
    };
    for (const Save& c : saves)
    {
        services.messages.clear();
        EXPECT_FALSE(project.save_as(c.path.wstring())) << c.what;
        ASSERT_EQ(services.messages.size(), 1u) << c.what;
        EXPECT_EQ(last_message(), L"Error: Could not copy the temporary project file to Lost.pvproj") << c.what;
        // The project takes the new path even when the save fails.
        EXPECT_EQ(project.get_file_path(), c.path.wstring()) << c.what;
    }

    // A picture larger than the file-size limit: the temporary archive cannot hold it.
    std::string noise(256u << 10, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : noise)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    write_text(root / "Save" / "Images" / "1.png", noise);
    const fs::path full = root / "Full.pvproj";
    write_text(full, "old project");
    services.messages.clear();
    bool saved = false;
    {
        ParvaneTest::FileSizeLimit limit(64u << 10);
        ASSERT_TRUE(limit.applied());
        saved = project.save_as(full.wstring());
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(services.messages.size(), 1u);
    const std::wstring packing =
        L"Error: Could not pack the contents of " + project.get_work_folder() + L" into the temporary project file - ";
    EXPECT_EQ(last_message().rfind(packing, 0), 0u) << Zelk::Strings::narrow(last_message());
    EXPECT_GT(last_message().size(), packing.size());
    EXPECT_EQ(read_text(full), "old project");
}

} // namespace
