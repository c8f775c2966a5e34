// Settings files on a disk that refuses writes (read-only, full) and settings files that are damaged: the
// program goes on with the values it has, the failure reaches the handler with the file and a reason in words,
// and nothing already on disk is lost.
#include "PVNCommon/Preferences/Options.h"
#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_Core/WriteFailure.h"

#include "support/ScratchMount.h"
#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using ParvaneTest::read_text;
using ParvaneTest::write_text;

// One kind of settings file: its file name and one value to flip.
struct SettingsKind
{
    // Also the exact name the directory listing is compared with, and the stem of the ".bad" copy.
    const char* file;
    // Gives a new object on each call, so a value read through a second object comes from the disk
    // or the defaults, not from the first one's memory.
    std::function<std::unique_ptr<PVNCommon::SettingsFile>()> make;
    std::function<void(PVNCommon::SettingsFile&, bool)> set;
    std::function<bool(const PVNCommon::SettingsFile&)> get;
};

// The casts are unchecked: set and get may only be given an object from the make of the same
// entry.
std::vector<SettingsKind> kinds()
{
    return {
        {"Preferences.xml", [] { return std::make_unique<PVNCommon::Preferences>(); },
         [](PVNCommon::SettingsFile& file, bool value) {
             static_cast<PVNCommon::Preferences&>(file).set_snap_to_grid(value);
         },
         [](const PVNCommon::SettingsFile& file) {
             return static_cast<const PVNCommon::Preferences&>(file).get_snap_to_grid();
         }},
        {"Options.xml", [] { return std::make_unique<PVNCommon::Options>(); },
         [](PVNCommon::SettingsFile& file, bool value) { static_cast<PVNCommon::Options&>(file).set_dither(value); },
         [](const PVNCommon::SettingsFile& file) { return static_cast<const PVNCommon::Options&>(file).get_dither(); }},
    };
}

struct Failure
{
    std::wstring file;
    std::wstring reason;
};

// Each pair of disk and kind gets its own mount: one object writes a good file, the disk then
// starts refusing, and a second object loads that file and tries to change it.
TEST(SettingsDiskFailure, AReadOnlyOrFullDiskKeepsTheFileAndTellsTheHandler)
{
    struct Disk
    {
        const char* name;
        // A plain function pointer, so the lambdas below can't capture anything.
        bool (*refuse)(ParvaneTest::ScratchMount&);
        const wchar_t* reason;
    };
    const Disk disks[] = {
        {"read-only", [](ParvaneTest::ScratchMount& mount) { return mount.make_read_only(); },
         L"the disk is read-only"},
        {"full",
         [](ParvaneTest::ScratchMount& mount) {
             mount.fill();
             return true;
         },
         L"the disk is full"},
    };
    for (const Disk& disk : disks)
        for (const SettingsKind& kind : kinds())
        {
            SCOPED_TRACE(std::string(disk.name) + " " + kind.file);
            ParvaneTest::ScratchMount mount(256 * 1024);
            // The skip returns from the whole test, so the remaining disks and kinds are not tried
            // either.
            if (!mount.mounted())
                GTEST_SKIP() << mount.reason();
            const fs::path path = mount.path() / kind.file;
            {
                std::unique_ptr<PVNCommon::SettingsFile> first = kind.make();
                first->set_file_name(Zelk::Strings::widen(path.string()));
                // Flipping the default makes the saved value differ from it. With a default of
                // false the file holds true.
                kind.set(*first, !kind.get(*first));
                first->release();
            }
            const std::string before = read_text(path);
            ASSERT_TRUE(disk.refuse(mount));

            std::unique_ptr<PVNCommon::SettingsFile> settings = kind.make();
            std::vector<Failure> failures;
            // Set before the file name, so that a failure during loading would be recorded too.
            // The lambda holds a reference to failures, which must outlive the release below.
            settings->set_save_failure_handler([&](const std::wstring& file, const Zelk::Exception& error) {
                failures.push_back({file, Zelk::describe_write_failure(error)});
            });
            settings->set_file_name(Zelk::Strings::widen(path.string()));
            const bool read = kind.get(*settings);
            // Continuing the example, read is true and the change to false can't reach the disk:
            // the object must answer false while the file still holds true.
            EXPECT_NO_THROW(kind.set(*settings, !read));
            EXPECT_EQ(kind.get(*settings), !read);
            EXPECT_NO_THROW(settings->release());
            // One change may be reported more than once, for example by the setter and again by
            // release, so only the first report is checked.
            ASSERT_GE(failures.size(), 1u);
            EXPECT_EQ(failures[0].file, Zelk::Strings::widen(path.string()));
            EXPECT_EQ(failures[0].reason, disk.reason);
            EXPECT_EQ(read_text(path), before);
            // No temporary file of the failed write is left beside it.
            std::vector<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(mount.path()))
                names.push_back(entry.path().filename().string());
            // Directory order is unspecified. Sorted, ".filler" comes before either settings file,
            // as '.' is lower than any letter.
            std::sort(names.begin(), names.end());
            // The std::wstring makes this compare text; two bare pointers would compare addresses.
            EXPECT_EQ(names,
                      (disk.reason == std::wstring(L"the disk is full") ? std::vector<std::string>{".filler", kind.file}
                                                                        : std::vector<std::string>{kind.file}));
        }
}

// A damaged file gives the defaults, is kept beside as ".bad" with its bytes, and the next change writes a whole
// new file.
TEST(SettingsDiskFailure, ADamagedFileIsKeptAndReplaced)
{
    for (const SettingsKind& kind : kinds())
    {
        SCOPED_TRACE(kind.file);
        // mkdtemp writes the final name over the X's, so it needs this writable buffer.
        std::string pattern = (fs::temp_directory_path() / "pvn-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        const fs::path folder = pattern;
        const fs::path path = folder / kind.file;
        // Cut off inside the first tag, so it is no well-formed XML for either kind.
        write_text(path, "<?xml version=\"1.0\"?><Prefe");
        std::unique_ptr<PVNCommon::SettingsFile> settings = kind.make();
        settings->set_file_name(Zelk::Strings::widen(path.string()));
        // Checked before any change or release, so the copy has to be made while the file is
        // loaded.
        EXPECT_EQ(read_text(folder / (std::string(kind.file) + ".bad")), "<?xml version=\"1.0\"?><Prefe");
        kind.set(*settings, !kind.get(*settings));
        const bool changed = kind.get(*settings);
        settings->release();

        std::unique_ptr<PVNCommon::SettingsFile> again = kind.make();
        again->set_file_name(Zelk::Strings::widen(path.string()));
        // Since changed is the opposite of the value after the damaged load, falling back to the
        // defaults again would fail here.
        EXPECT_EQ(kind.get(*again), changed);
        again->release();
        fs::remove_all(folder);
    }
}

} // namespace
