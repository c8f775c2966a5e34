// Fuzz target: a ".pvbak" backup of the user's data folder, checked before a restore and then restored as the
// restore command restores it. Afterwards nothing may lie beside the data folder but the restored folder, and
// the restored folder may hold nothing a backup never writes (the list of custom storages, files directly in
// "Updates" or "My Filters").
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Application/Services/SettingsBackupManager.h"
#include "FuzzSupport.h"
#include "Zelk_Core/Strings.h"

namespace
{

namespace fs = std::filesystem;

[[noreturn]] void fault(const std::string& text)
{
    std::fprintf(stderr, "backup_reader: %s\n", text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ParvaneFuzz::clear_scratch_folder();
    const fs::path root = ParvaneFuzz::scratch_folder();
    const std::wstring backup = ParvaneFuzz::write_scratch_file("settings.pvbak", data, size);
    const fs::path data_folder = root / "data" / "Parvane 10";
    fs::create_directories(data_folder);
    const PVN::SettingsBackupManager manager(Zelk::Strings::from_utf8(data_folder.string()));
    manager.check_backup(backup, 10, 8);
    ParvaneFuzz::expect_clear_error([&] {
        PVN::SettingsBackupManager(Zelk::Strings::from_utf8(data_folder.string()))
            .perform_operation(backup, PVN::SettingsBackupManager::OperationType::Restore, {});
    });
    for (const auto& entry : fs::directory_iterator(root / "data"))
        if (entry.path() != data_folder && entry.path().filename() != "Parvane 10_new")
            fault("written beside the data folder: " + entry.path().string());
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename() != "data" && entry.path().filename() != "settings.pvbak")
            fault("written outside the data folder: " + entry.path().string());
    const fs::path restored = root / "data" / "Parvane 10_new";
    if (fs::exists(restored))
        for (const auto& entry : fs::recursive_directory_iterator(restored))
        {
            if (entry.is_directory() || entry.is_symlink())
            {
                if (entry.is_symlink())
                    fault("a link was restored: " + entry.path().string());
                continue;
            }
            const fs::path relative = fs::relative(entry.path(), restored);
            if (!PVN::SettingsBackupManager::is_backed_up(Zelk::Strings::from_utf8(relative.parent_path().string()),
                                                          Zelk::Strings::from_utf8(relative.filename().string())))
                fault("restored what a backup never writes: " + relative.string());
        }
    return 0;
}
