// Backup and restore of the user's data folder. A backup is a zip archive (".pvbak") of the folder's files,
// without the list of custom storages (System/UserStorages.xml) and the files directly in "Updates"; it is
// written beside its place and renamed there once complete. A restore unpacks a backup
// into the data folder's sibling "<data folder>_new", which the end of the run swaps in. It writes only what
// a backup writes (the same rule, `is_backed_up`), nothing outside that folder, and refuses entries that
// could (absolute names, "..", links, NUL, over-long names); an archive that names an entry twice is refused
// whole; it caps the number of entries and stops an entry that inflates past its declared size. The entries
// it leaves out are returned so that the user can be told. A failed or cancelled restore leaves no "_new"
// folder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace PVN
{

class SettingsBackupManager
{
public:
    enum class OperationType
    {
        Backup = 0,
        Restore = 1,
    };

    // Check results.
    enum : std::int32_t
    {
        BACKUP_OK = 0,
        BACKUP_UNREADABLE = 1,
        BACKUP_NEWER_VERSION = 2,
        BACKUP_NO_SPACE = 3,
    };

    // Most entries a restore or a check reads.
    static constexpr std::size_t MAX_ENTRIES = 200000;
    // Longest entry name, in bytes.
    static constexpr std::size_t MAX_NAME_BYTES = 255;

    // Called after each file or entry with (1-based index, total); it may throw to cancel, and the exception
    // leaves the operation unchanged.
    using ProgressCallback = std::function<void(unsigned current, unsigned total)>;
    // Called within the current file or entry after each block of at most 8192 bytes, with (its 1-based index,
    // total, bytes copied, its size), so that a large file can be cancelled before it is done: it may throw to
    // cancel like the progress callback.
    using BlockCallback = std::function<void(unsigned current, unsigned total, std::uint64_t done, std::uint64_t size)>;

    // How far into a file the bytes done are, 0 to 100.
    static std::uint64_t percent_of(std::uint64_t done, std::uint64_t size)
    {
        return size == 0 ? 100 : (done >= size ? 100 : done * 100 / size);
    }

    // Over the application's data folder.
    explicit SettingsBackupManager(const std::wstring& data_folder);

    // The names of the entries a restore left out, in the archive's order (none for a backup).
    std::vector<std::wstring> perform_operation(const std::wstring& backup_path, OperationType type,
                                                const ProgressCallback& progress, const BlockCallback& block = {});
    // The completion text that names the entries a restore left out; empty when it left out none.
    static std::wstring describe_skipped(const std::vector<std::wstring>& skipped);
    // 0 usable, 1 unreadable, 2 written by a later version (or without a usable version entry), 3 not enough
    // free space for its content. Never throws a framework exception.
    std::int32_t check_backup(const std::wstring& backup_path) const;
    // The same for a program of the given version.
    std::int32_t check_backup(const std::wstring& backup_path, std::int32_t major, std::int32_t minor) const;

    // Whether a file of the data folder goes into a backup, and so whether a restore writes an entry.
    static bool is_backed_up(const std::wstring& relative_folder, const std::wstring& name);
    // Whether an entry name (slashes already normalised) may be written below the restore folder.
    static bool is_restorable_name(const std::string& utf8_name);

    const std::wstring& get_data_folder() const { return m_data_folder; }
    std::wstring get_restore_folder() const { return m_data_folder + L"_new"; }

private:
    void backup(const std::wstring& backup_path, const ProgressCallback& progress, const BlockCallback& block) const;
    std::vector<std::wstring> restore(const std::wstring& backup_path, const ProgressCallback& progress,
                                      const BlockCallback& block) const;

    std::wstring m_data_folder;
};

} // namespace PVN
