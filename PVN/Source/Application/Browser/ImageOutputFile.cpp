#include "Application/Browser/ImageOutputFile.h"

#include "Application/Documents/Model/SafeFileReplace.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/File.h"
#include "Zelk_IO/ReplacementFile.h"

namespace PVN
{

ImageOutputFile::ImageOutputFile(const std::wstring& path) : m_path(path)
{
    Zelk::IO::ReplacementFile::check_replaceable(path);
    m_replacement = std::make_unique<SafeFileReplace>(path);
    try
    {
        m_file = std::make_unique<Zelk::IO::File>(m_replacement->get_temporary_path(), Zelk::IO::File::mode_create);
    }
    catch (Zelk::Exception& error)
    {
        m_replacement->name_target_in(error);
        throw;
    }
}

ImageOutputFile::~ImageOutputFile()
{
    discard();
}

Zelk::IO::Stream& ImageOutputFile::get_stream()
{
    if (m_file == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"The output file '%ls' is closed.", m_path.c_str()));
    return *m_file;
}

void ImageOutputFile::close()
{
    if (m_file == nullptr)
        return;
    std::unique_ptr<Zelk::IO::File> file = std::move(m_file);
    try
    {
        file->release();
    }
    catch (Zelk::Exception& error)
    {
        name_target_in(error);
        throw;
    }
}

void ImageOutputFile::commit()
{
    close();
    if (m_replacement == nullptr)
        throw Zelk::StateError(Zelk::Strings::format(L"The replacement of '%ls' has ended.", m_path.c_str()));
    std::unique_ptr<SafeFileReplace> replacement = std::move(m_replacement);
    try
    {
        replacement->commit();
    }
    catch (Zelk::Exception& error)
    {
        replacement->name_target_in(error);
        throw;
    }
}

std::unique_ptr<Zelk::Exception> ImageOutputFile::commit_or_failure()
{
    try
    {
        commit();
    }
    catch (const Zelk::Exception& failure)
    {
        return std::make_unique<Zelk::Exception>(failure);
    }
    return nullptr;
}

void ImageOutputFile::discard() noexcept
{
    try
    {
        close();
    }
    catch (...)
    {
        // The file is given up: a failure to close it is no longer of use.
    }
    if (m_replacement != nullptr)
    {
        try
        {
            m_replacement->discard();
        }
        catch (...)
        {
            // Deleting the temporary file is all that is left to try; the file at the path is untouched.
        }
        m_replacement.reset();
    }
}

void ImageOutputFile::name_target_in(Zelk::Exception& error) const
{
    if (m_replacement != nullptr)
        m_replacement->name_target_in(error);
}

} // namespace PVN
