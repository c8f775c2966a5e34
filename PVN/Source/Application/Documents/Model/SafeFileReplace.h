// Replacing a file without ever leaving it half written: the new content goes into a temporary file beside the
// target, is flushed to disk and takes the target's place with one rename; until then the old file is intact,
// and a failed or abandoned replacement removes the temporary file.
#pragma once

#include "Zelk_IO/ReplacementFile.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Zelk
{
class Exception;
}

namespace PVN
{

class SafeFileReplace
{
public:
    // The replacement of a picture, a project or an export: the temporary file ".<name>.XXXXXX" (mode 0600)
    // beside the target, locked until the replacement ends; on commit it takes the permissions of the file it
    // replaces (else 0666 less the umask) and the folder is flushed after the rename.
    static constexpr Zelk::IO::ReplacementRule rule{Zelk::IO::ReplacementPermissions::kept_or_user_mask,
                                                    Zelk::IO::ReplacementTemporary::hidden_locked, true};

    // Creates the temporary file by the rule above; leftovers of earlier replacements in the folder go first.
    explicit SafeFileReplace(const std::wstring& target);
    // Removes the temporary file unless the replacement was committed.
    ~SafeFileReplace();
    SafeFileReplace(const SafeFileReplace&) = delete;
    SafeFileReplace& operator=(const SafeFileReplace&) = delete;

    const std::wstring& get_temporary_path() const { return m_temporary; }
    const std::wstring& get_target() const { return m_target; }
    // Gives the written temporary file the target's permissions, flushes it and renames it over the target.
    void commit();
    // Removes the temporary file; the target stays as it was.
    void discard();
    // A failure of the replacement names the file the user chose: the temporary file's path in the failure's
    // message becomes the target's.
    void name_target_in(Zelk::Exception& error) const;

    // A new empty file with a unique name "<prefix>XXXXXX" in the folder (mkstemp); its path.
    static std::wstring create_temporary_file(const std::wstring& folder, const std::wstring& prefix);
    // Copies the source's bytes over the target through a replacement.
    static void copy_over(const std::wstring& source, const std::wstring& target);
    // Removes the folder's temporary files of replacements that ended without a commit or a discard (a program
    // killed while it wrote): hidden files ".<name>.XXXXXX" of this user, mode 0600, of a picture or project
    // name, that no process holds locked. Their number; a folder that cannot be read has none.
    static std::size_t remove_leftovers(const std::wstring& folder);

private:
    std::wstring m_target;
    std::wstring m_temporary;
    // Open (and so locked) while the replacement runs; null once it ended.
    std::unique_ptr<Zelk::IO::ReplacementFile> m_file;
};

} // namespace PVN
