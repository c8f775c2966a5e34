#include "Application/Dialogs/WindowFormatHandlers.h"

#include "Application/Dialogs/FormatOptionsRequest.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Events.h"

namespace PVN
{

WindowFormatHandlers::WindowFormatHandlers(PVNCommon::FileFormatOptions& options, Controls::Control& window,
                                           std::function<void()> accepted)
    : m_formats{&options.get_bmp_options(), &options.get_jpeg_options(), &options.get_tiff_options(),
                &options.get_tga_options(), &options.get_png_options(),  &options.get_exr_options()}
{
    Controls::Control* owner = &window;
    for (std::size_t index = 0; index < FORMAT_COUNT; ++index)
    {
        m_kept[index] = m_formats[index]->take_request_changes_handler();
        m_formats[index]->set_request_changes_handler(new FormatOptionsRequest([owner] { return owner; }, accepted));
    }
}

WindowFormatHandlers::~WindowFormatHandlers()
{
    for (std::size_t index = 0; index < FORMAT_COUNT; ++index)
    {
        m_formats[index]->set_request_changes_handler(m_kept[index].release());
        m_formats[index]->set_handler_disabled(false);
    }
}

} // namespace PVN
