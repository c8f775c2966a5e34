#include "CmdRenderer/StreamedSave.h"

#include "PVNCommon/FileFormatOptions.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/Imaging/ResultBitmapCache.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/ReplacementFile.h"
#include "Zelk_IO/Utils.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace PVN_CmdRenderer
{

namespace
{

void delete_options(PVNCommon::BitmapFormatOptions* options)
{
    if (options == nullptr)
        return;
    Zelk::DeferredException deferred;
    deferred.run([&] { options->release(); });
    delete options;
}

} // namespace

StreamedSave::StreamedSave(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache)
    : m_exchange(exchange), m_cache(cache), m_result(cache, strips_ahead), m_options(nullptr, &delete_options)
{
}

std::unique_ptr<StreamedSave> StreamedSave::start(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache,
                                                  const std::wstring& result_path,
                                                  PVNCommon::BitmapFormatOptions* options, bool gamma_correction)
{
    std::unique_ptr<StreamedSave> save(new StreamedSave(exchange, cache));
    save->m_options.reset(options);
    save->m_gamma_correction = gamma_correction;
    if (result_path.empty())
        return nullptr;
    // Only a missing path or a regular file of this user with one link is replaced by a new file that keeps its
    // permissions: anything else (a link, a device, a shared file) is left to the plain save after the render.
    struct stat status
    {
    };
    if (::lstat(Zelk::IO::to_native_path(result_path).c_str(), &status) == 0)
    {
        if (!S_ISREG(status.st_mode) || status.st_nlink != 1 || status.st_uid != ::geteuid())
            return nullptr;
    }
    else if (errno != ENOENT)
        return nullptr;
    try
    {
        save->m_file = std::make_unique<Zelk::IO::ReplacementFile>(
            result_path, Zelk::IO::ReplacementRule{Zelk::IO::ReplacementPermissions::kept_or_owner_only});
        save->m_thread = Zelk::Threading::create_thread(&StreamedSave::thread_procedure, save.get(), 2, "Saving");
        save->m_started = true;
    }
    catch (const Zelk::Exception&)
    {
        return nullptr;
    }
    return save;
}

StreamedSave::~StreamedSave()
{
    m_result.stop();
    m_result.end_render(false);
    join();
    remove_file();
}

void StreamedSave::thread_procedure(void* parameter)
{
    static_cast<StreamedSave*>(parameter)->write();
}

void StreamedSave::write_image(void* save, Zelk::Graphics::BitmapBase& bitmap)
{
    auto& self = *static_cast<StreamedSave*>(save);
    Zelk::Graphics::ImageMetaDataPtr metadata;
    // Only JPEG files carry the source's metadata, known once the source is read whole.
    if (dynamic_cast<const PVNCommon::JPEGOptionsType*>(self.m_options.get()) != nullptr)
    {
        self.m_exchange.finish_image_read();
        metadata = self.m_exchange.copy_image_metadata();
    }
    self.m_options->save_bitmap(bitmap, *self.m_file, metadata, self.m_gamma_correction);
}

void StreamedSave::write()
{
    try
    {
        m_exchange.write_result(m_cache, &StreamedSave::write_image, this, nullptr, nullptr, &m_result);
    }
    catch (...)
    {
        m_error = std::current_exception();
    }
    // Workers waiting for the save wait no more, whatever happened.
    m_result.stop();
}

void StreamedSave::join()
{
    if (!m_started)
        return;
    m_started = false;
    Zelk::Threading::wait_thread(m_thread);
}

void StreamedSave::remove_file()
{
    if (m_file == nullptr)
        return;
    Zelk::DeferredException deferred;
    deferred.run([&] { m_file->release(); });
    m_file.reset();
}

void StreamedSave::finish()
{
    m_result.end_render(true);
    join();
    if (m_error)
    {
        remove_file();
        std::rethrow_exception(m_error);
    }
    try
    {
        // On the disk before it takes the result's place, as the plain save's file is; what was put at the path
        // during the render is refused as in the plain save.
        m_file->commit();
        m_file->release();
        m_file.reset();
    }
    catch (...)
    {
        remove_file();
        throw;
    }
}

} // namespace PVN_CmdRenderer
