#include "Application/Services/SettingsBackupManager.h"

#include "Application/Services/FolderTree.h"

#include "PVNLib/Core/Version.h"
#include "PVNLib/Core/Zipper.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Log.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/MemoryStream.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN
{

using Zelk::Strings::format;

namespace
{

const wchar_t* const VERSION_ENTRY = L"System/Version";

// The files of the data folder a backup leaves out, so a restore never writes them either: a file of that
// name directly in that folder, or (no name) every file directly in it. The list of custom storages names
// places outside the data folder and stays the user's own. The filters of "My Filters" are all kept: a restore
// replaces the whole data folder, so a filter left out of the backup would be gone after it.
struct LeftOut
{
    const wchar_t* folder;
    const wchar_t* name;
};
constexpr LeftOut LEFT_OUT[] = {
    {L"System", L"UserStorages.xml"},
    {L"Updates", nullptr},
};
// Skipped entries named in the completion text; the rest are counted.
constexpr std::size_t MAX_NAMED_SKIPPED = 10;

// Passes the bytes of one entry on and fails once they exceed what the archive declared for it.
class BoundedStream : public Zelk::IO::Stream
{
public:
    BoundedStream(Zelk::IO::Stream& target, std::uint64_t limit, const std::wstring& entry)
        : m_target(target), m_limit(limit), m_entry(entry)
    {
    }
    ~BoundedStream() override { prepare_destruction(); }

    std::wstring get_description() const override { return m_target.get_description(); }
    void read(std::uint64_t, void*) override { throw Zelk::StateError(L"The entry stream cannot be read."); }
    void write(std::uint64_t size, const void* data) override
    {
        if (size > m_limit - m_written)
            throw PVNLib::Utils::ZipOperationError(
                format(L"The entry '%ls' holds more data than the archive declares.", m_entry.c_str()));
        m_target.write(size, data);
        m_written += size;
    }
    std::uint64_t get_size() const override { return m_written; }
    std::int64_t get_position() const override { return static_cast<std::int64_t>(m_written); }
    std::int64_t seek(std::int64_t, int) override { throw Zelk::StateError(L"The entry stream cannot seek."); }

private:
    Zelk::IO::Stream& m_target;
    std::uint64_t m_limit;
    std::uint64_t m_written = 0;
    std::wstring m_entry;
};

// The entries of an archive, refused beyond the cap.
std::vector<PVNLib::Utils::ZipEntry> read_entries(PVNLib::Utils::Unzipper& archive)
{
    archive.read_directory();
    const std::vector<PVNLib::Utils::ZipEntry>& entries = archive.get_entries();
    if (entries.size() > SettingsBackupManager::MAX_ENTRIES)
        throw PVNLib::Utils::ZipOperationError(format(L"The backup holds %zu entries, more than %zu.", entries.size(),
                                                      SettingsBackupManager::MAX_ENTRIES));
    return entries;
}

std::wstring entry_name(const PVNLib::Utils::ZipEntry& entry)
{
    return Zelk::IO::to_forward_slashes(Zelk::Strings::from_utf8(entry.name));
}

std::int32_t read_little_endian(const std::uint8_t* bytes)
{
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

// A new folder of this user only; SystemCallError when the name is taken.
void make_private_folder(const std::wstring& path)
{
    if (::mkdir(Zelk::IO::to_native_path(path).c_str(), 0700) != 0)
        throw Zelk::SystemCallError(format(L"::mkdir(path '%ls')", path.c_str()), errno);
}

} // namespace

SettingsBackupManager::SettingsBackupManager(const std::wstring& data_folder) : m_data_folder(data_folder)
{
    while (m_data_folder.size() > 1 && m_data_folder.back() == L'/')
        m_data_folder.pop_back();
}

bool SettingsBackupManager::is_backed_up(const std::wstring& relative_folder, const std::wstring& name)
{
    for (const LeftOut& left_out : LEFT_OUT)
        if (relative_folder == left_out.folder && (left_out.name == nullptr || name == left_out.name))
            return false;
    return true;
}

std::wstring SettingsBackupManager::describe_skipped(const std::vector<std::wstring>& skipped)
{
    if (skipped.empty())
        return std::wstring();
    std::wstring names;
    for (std::size_t i = 0; i < skipped.size() && i < MAX_NAMED_SKIPPED; ++i)
        names += (i == 0 ? L"'" : L", '") + skipped[i] + L"'";
    if (skipped.size() > MAX_NAMED_SKIPPED)
        names += format(L" and %zu more", skipped.size() - MAX_NAMED_SKIPPED);
    return format(L"%zu %ls of the backup %ls not restored: %ls.", skipped.size(),
                  skipped.size() == 1 ? L"entry" : L"entries", skipped.size() == 1 ? L"was" : L"were", names.c_str());
}

bool SettingsBackupManager::is_restorable_name(const std::string& utf8_name)
{
    if (utf8_name.empty() || utf8_name.size() > MAX_NAME_BYTES || utf8_name.find('\0') != std::string::npos)
        return false;
    return PVNLib::Utils::is_safe_entry_name(Zelk::Strings::from_utf8(utf8_name));
}

std::vector<std::wstring> SettingsBackupManager::perform_operation(const std::wstring& backup_path, OperationType type,
                                                                   const ProgressCallback& progress,
                                                                   const BlockCallback& block)
{
    if (type == OperationType::Restore)
        return restore(backup_path, progress, block);
    backup(backup_path, progress, block);
    return {};
}

void SettingsBackupManager::backup(const std::wstring& backup_path, const ProgressCallback& progress,
                                   const BlockCallback& block) const
{
    // Written beside its place under a new name and renamed when complete: a failure or a cancel leaves an
    // earlier backup of that name as it was, and no half-written one.
    Zelk::IO::ReplacementFile replacement(backup_path);
    Zelk::IO::StreamCloser closer(replacement);
    PVNLib::Utils::Zipper zipper(replacement.get_temporary_path());
    zipper.zip_folder(
        m_data_folder, &SettingsBackupManager::is_backed_up,
        [&](unsigned current, unsigned total) {
            if (progress)
                progress(current, total);
        },
        block);
    zipper.close();
    replacement.commit_unflushed();
    closer.close();
}

std::vector<std::wstring> SettingsBackupManager::restore(const std::wstring& backup_path,
                                                         const ProgressCallback& progress,
                                                         const BlockCallback& block) const
{
    const std::wstring target = get_restore_folder();
    // What an earlier restore left is never written into, links included.
    std::wstring error;
    if (!FolderTree::remove(target, error))
        throw Zelk::RuntimeError(format(L"'%ls' cannot be removed: %ls", target.c_str(), error.c_str()));
    PVNLib::Utils::Unzipper archive(backup_path);
    std::wstring parent;
    std::wstring name;
    Zelk::IO::split_path(target, parent, name);
    Zelk::IO::create_directories(parent);
    make_private_folder(target);
    std::vector<std::wstring> skipped;
    try
    {
        const std::vector<PVNLib::Utils::ZipEntry> entries = read_entries(archive);
        // Entries are extracted by name: a second entry of a name would be restored with the first one's data.
        std::set<std::wstring> names;
        std::set<std::string> stored_names;
        for (const PVNLib::Utils::ZipEntry& entry : entries)
            if (!names.insert(entry_name(entry)).second || !stored_names.insert(entry.name).second)
                throw PVNLib::Utils::ZipOperationError(
                    format(L"The backup holds the entry '%ls' more than once.", entry_name(entry).c_str()));
        const unsigned total = static_cast<unsigned>(entries.size());
        unsigned index = 0;
        for (const PVNLib::Utils::ZipEntry& entry : entries)
        {
            ++index;
            const std::wstring name = entry_name(entry);
            const std::string normalised = Zelk::Strings::to_utf8(name);
            const std::size_t slash = name.rfind(L'/');
            const bool folder_entry = !name.empty() && name.back() == L'/';
            const bool written_by_backups =
                folder_entry ||
                (slash == std::wstring::npos ? is_backed_up(L"", name)
                                             : is_backed_up(name.substr(0, slash), name.substr(slash + 1)));
            if (!is_restorable_name(entry.name) || !is_restorable_name(normalised) || entry.is_symbolic_link() ||
                !written_by_backups)
            {
                Zelk::Kernel::log_message(format(L"Restore: the entry '%ls' is not written.\n", name.c_str()));
                skipped.push_back(name);
            }
            else if (folder_entry)
                Zelk::IO::create_directories(Zelk::IO::combine_path(target, name));
            else
            {
                const std::wstring path = Zelk::IO::combine_path(target, name);
                std::wstring folder;
                std::wstring file_name;
                Zelk::IO::split_path(path, folder, file_name);
                Zelk::IO::create_directories(folder);
                Zelk::IO::File file(path, Zelk::IO::File::mode_create);
                Zelk::IO::StreamCloser closer(file);
                BoundedStream bounded(file, entry.uncompressed_size, name);
                Zelk::IO::StreamCloser bounded_closer(bounded);
                archive.extract(entry.name, bounded, [&](std::uint64_t done, std::uint64_t size) {
                    if (block)
                        block(index, total, done, size);
                });
                bounded_closer.close();
                closer.close();
            }
            if (progress)
                progress(index, total);
        }
        archive.close();
    }
    catch (...)
    {
        FolderTree::remove(target);
        throw;
    }
    return skipped;
}

std::int32_t SettingsBackupManager::check_backup(const std::wstring& backup_path) const
{
    const PVNLib::Version& version = PVNLib::get_application_version();
    return check_backup(backup_path, version.get_major(), version.get_minor());
}

std::int32_t SettingsBackupManager::check_backup(const std::wstring& backup_path, std::int32_t major,
                                                 std::int32_t minor) const
{
    // Without a readable version entry the backup counts as written by a later version.
    std::int32_t backup_major = major + 1;
    std::int32_t backup_minor = minor + 1;
    std::uint64_t total = 0;
    try
    {
        PVNLib::Utils::Unzipper archive(backup_path);
        const std::vector<PVNLib::Utils::ZipEntry> entries = read_entries(archive);
        for (const PVNLib::Utils::ZipEntry& entry : entries)
            total = entry.uncompressed_size > std::numeric_limits<std::uint64_t>::max() - total
                        ? std::numeric_limits<std::uint64_t>::max()
                        : total + entry.uncompressed_size;
        for (const PVNLib::Utils::ZipEntry& entry : entries)
        {
            if (entry_name(entry) != VERSION_ENTRY)
                continue;
            if (entry.uncompressed_size == 8)
            {
                Zelk::IO::MemoryStream memory;
                Zelk::IO::StreamCloser closer(memory);
                BoundedStream bounded(memory, 8, VERSION_ENTRY);
                Zelk::IO::StreamCloser bounded_closer(bounded);
                archive.extract(entry.name, bounded);
                bounded_closer.close();
                if (memory.get_size() == 8)
                {
                    backup_major = read_little_endian(memory.get_data());
                    backup_minor = read_little_endian(memory.get_data() + 4);
                }
                closer.close();
            }
            break;
        }
        archive.close();
    }
    catch (const Zelk::Exception&)
    {
        return BACKUP_UNREADABLE;
    }
    if (major < backup_major || (major == backup_major && minor < backup_minor))
        return BACKUP_NEWER_VERSION;
    try
    {
        if (Zelk::IO::get_free_space(Zelk::IO::get_application_support_directory()) < total)
            return BACKUP_NO_SPACE;
    }
    catch (const Zelk::Exception&)
    {
        return BACKUP_UNREADABLE;
    }
    return BACKUP_OK;
}

} // namespace PVN
