// The file a save writes, open for writing from the moment the save starts: its bytes go to a temporary file beside
// the chosen one, which takes the chosen file's place only on commit. Without a commit (a discard, or the end of
// the record) the temporary file is deleted and the file at the path stays as it was, so that a failed or
// cancelled save loses nothing that was there.
#pragma once

#include "Zelk_Core/Object.h"

#include <memory>
#include <string>

namespace Zelk
{
class Exception;
}

namespace Zelk::IO
{
class File;
class Stream;
} // namespace Zelk::IO

namespace PVN
{

class SafeFileReplace;

class ImageOutputFile : public Zelk::Features::NonCopyable
{
public:
    // NotRegularFile when something at the path is neither a regular file, a link nor nothing (a folder, a
    // device); a temporary file that cannot be made fails with its message, which names the path.
    explicit ImageOutputFile(const std::wstring& path);
    ~ImageOutputFile();

    const std::wstring& get_path() const { return m_path; }
    // StateError "The output file '%ls' is closed." once closed.
    Zelk::IO::Stream& get_stream();
    // Closes the stream; a file that cannot be closed was not written whole: its failure names the path.
    void close();
    // Closes the stream when it is open, then the written file takes the path's place.
    void commit();
    // As commit, with its failure given back as a copy instead of raised (null when the file took the path's place).
    std::unique_ptr<Zelk::Exception> commit_or_failure();
    // Closes the stream and deletes the temporary file; the file at the path stays as it was. Never fails.
    void discard() noexcept;
    // A failure of the write names the chosen file: the temporary file's path in its message becomes the path.
    void name_target_in(Zelk::Exception& error) const;

private:
    std::wstring m_path;
    std::unique_ptr<SafeFileReplace> m_replacement;
    std::unique_ptr<Zelk::IO::File> m_file;
};

} // namespace PVN
