// Replacing a file without ever leaving it half written: the new content goes into a temporary file beside the
// target, is flushed to disk and takes the target's place with one rename; until then the old file is intact,
// and a failed or abandoned replacement removes the temporary file.
#pragma once

#include <string>

namespace PVN
{

class SafeFileReplace
{
public:
    // Creates the temporary file (mode 0600) beside the target.
    explicit SafeFileReplace(const std::wstring& target);
    // Removes the temporary file unless the replacement was committed.
    ~SafeFileReplace();
    SafeFileReplace(const SafeFileReplace&) = delete;
    SafeFileReplace& operator=(const SafeFileReplace&) = delete;

    const std::wstring& get_temporary_path() const { return m_temporary; }
    const std::wstring& get_target() const { return m_target; }
    // Flushes the written temporary file, gives it the target's permissions (those of an existing target,
    // else 0666 less the process's umask) and renames it over the target.
    void commit();
    // Removes the temporary file; the target stays as it was.
    void discard();

    // A new empty file with a unique name "<prefix>XXXXXX" in the folder (mkstemp); its path.
    static std::wstring create_temporary_file(const std::wstring& folder, const std::wstring& prefix);
    // Copies the source's bytes over the target through a replacement.
    static void copy_over(const std::wstring& source, const std::wstring& target);

private:
    std::wstring m_target;
    std::wstring m_temporary;
    bool m_committed = false;
};

} // namespace PVN
