// The save of a task's result while it renders: the writer of the result's format runs on a thread of its own
// from the start of the render and writes the rows as their strips are rendered (PVNLib::StreamedResult) into
// a replacement of the result path (a new file beside it, created exclusively) that takes the place of the result
// once the save is complete with the permissions of the file it replaces (a new one keeps 0600), and is
// removed when the render or the save fails, so that a failed task leaves the result path as it was.
#pragma once

#include "PVNLib/DataExchange/StreamedResult.h"

#include "Zelk_Core/Object.h"
#include "Zelk_Core/Threading.h"

#include <exception>
#include <memory>
#include <string>

namespace PVNCommon
{
class BitmapFormatOptions;
}

namespace PVNLib
{
class DataExchange;
class ResultBitmapCache;
} // namespace PVNLib

namespace Zelk::IO
{
class ReplacementFile;
}

namespace PVN_CmdRenderer
{

class StreamedSave : public Zelk::Features::NonCopyable
{
public:
    // Strips of cells that may render beyond the first strip the save still needs.
    static constexpr int strips_ahead = 2;

    // Null when the result cannot be saved this way (the plain save after the render then does it, and
    // reports what fails): the path is empty or names something else than a regular file of this user with one
    // link, or no file can be made beside it. Takes the options (released and deleted by the save).
    static std::unique_ptr<StreamedSave> start(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache,
                                               const std::wstring& result_path, PVNCommon::BitmapFormatOptions* options,
                                               bool gamma_correction);
    // Abandons a save that did not finish: its thread ends and its file goes.
    ~StreamedSave();

    PVNLib::StreamedResult& get_result() { return m_result; }
    // The render ended whole: waits for the writer and puts the file in place of the result; raises the save's
    // failure (the file removed).
    void finish();

private:
    StreamedSave(PVNLib::DataExchange& exchange, PVNLib::ResultBitmapCache& cache);
    static void thread_procedure(void* parameter);
    static void write_image(void* save, Zelk::Graphics::BitmapBase& bitmap);
    void write();
    // Waits for the writer's thread; once.
    void join();
    void remove_file();

    PVNLib::DataExchange& m_exchange;
    PVNLib::ResultBitmapCache& m_cache;
    PVNLib::StreamedResult m_result;
    std::unique_ptr<PVNCommon::BitmapFormatOptions, void (*)(PVNCommon::BitmapFormatOptions*)> m_options;
    bool m_gamma_correction = false;
    std::unique_ptr<Zelk::IO::ReplacementFile> m_file;
    Zelk::Threading::ThreadHandle m_thread{};
    bool m_started = false;
    std::exception_ptr m_error;
};

} // namespace PVN_CmdRenderer
