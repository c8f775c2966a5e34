#include "Application/Browser/ImageFileWriter.h"

#include "Application/Browser/ImageOutputFile.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

void write_image_file(const std::wstring& path, const std::function<void(Zelk::IO::Stream& stream)>& write,
                      const std::function<void()>& before_commit)
{
    ImageOutputFile output(path);
    try
    {
        write(output.get_stream());
        // A file that cannot be closed was not written whole.
        output.close();
    }
    catch (Zelk::Exception& error)
    {
        output.name_target_in(error);
        throw;
    }
    if (before_commit)
        before_commit();
    output.commit();
}

} // namespace PVN
