/*
 * Swaps the request handlers of the formats for as long as the object lives. The constructor takes
 * each installed handler out and puts in an adapter to one shared Requests object; the destructor
 * hands the kept ones back under the same index. A request is accepted with the options left
 * unchanged.
 */
#include "Application/Editor/EditorFormatHandlers.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Events.h"
#include "Zelk_Core/Log.h"

namespace PVN
{

// The editor's answer to a format's request for other options.
struct EditorFormatHandlers::Requests
{
    void on_request(PVNCommon::BitmapFormatOptions::RequestChangesEventArgs& arguments)
    {
        arguments.accepted = true;
        Zelk::Kernel::log_message(L"Filter editor: the image format keeps its current options.\n");
    }
};

EditorFormatHandlers::EditorFormatHandlers(PVNCommon::FileFormatOptions& options)
    : m_formats{&options.get_bmp_options(), &options.get_jpeg_options(), &options.get_tiff_options(),
                &options.get_tga_options(),  &options.get_png_options(),  &options.get_exr_options()},
      m_requests(std::make_unique<Requests>())
{
    for (std::size_t index = 0; index < FORMAT_COUNT; ++index)
    {
        m_kept[index] = m_formats[index]->take_request_changes_handler();
        m_formats[index]->set_request_changes_handler(
            Zelk::Events::make_invoke_adapter(m_requests.get(), &Requests::on_request));
    }
}

EditorFormatHandlers::~EditorFormatHandlers()
{
    for (std::size_t index = 0; index < FORMAT_COUNT; ++index)
    {
        // release() gives the handler's ownership back to the format, so m_kept no longer deletes
        // it.
        m_formats[index]->set_request_changes_handler(m_kept[index].release());
        m_formats[index]->set_handler_disabled(false);
    }
}

} // namespace PVN
