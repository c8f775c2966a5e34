#include "Application/Browser/ImageFileWriter.h"

#include "Application/Documents/Model/SafeFileReplace.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"

namespace PVN
{

void write_image_file(const std::wstring& path, const std::function<void(Zelk::IO::Stream& stream)>& write,
                      const std::function<void()>& before_commit)
{
    Zelk::IO::ReplacementFile::check_replaceable(path);
    SafeFileReplace replacement(path);
    try
    {
        Zelk::IO::File file(replacement.get_temporary_path(), Zelk::IO::File::mode_create);
        Zelk::IO::StreamCloser closer(file);
        write(file);
        // A file that cannot be closed was not written whole.
        closer.close();
    }
    catch (Zelk::Exception& error)
    {
        replacement.name_target_in(error);
        throw;
    }
    if (before_commit)
        before_commit();
    replacement.commit();
}

} // namespace PVN
