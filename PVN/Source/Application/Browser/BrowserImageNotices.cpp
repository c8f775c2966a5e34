// The notices around the source image: a pasted image that cannot replace the host's picture, and whether the
// last load or save was gamma-corrected.
#include "Application/Browser/FilterBrowserForm.h"
#include "Application/Browser/BrowserFormParts.h"

#include "Application/Browser/Logic/ClipboardImageRules.h"
#include "Application/Documents/Model/Document.h"
#include "Application/Documents/Views/DocumentView.h"
#include "Application/Documents/Views/DocumentsViewControl.h"
#include "Application/Documents/Views/NotifyInterfaces.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Widgets/ScriptBasedControl.h"

#include "PVNCommon/Preferences/Options.h"

#include "PVNLib/DataExchange/DataExchange.h"
#include "PVNLib/HostExchange/HostXIClient.h"

#include "Zelk_Core/Strings.h"
#include "Zelk_Graphics/ImageFile.h"
#include "Zelk_IO/File.h"

#include <cmath>

namespace PVN
{

void FilterBrowserForm::show_paste_notice(const std::wstring& heading, const std::wstring& text)
{
    DocumentView* view = active_view();
    INotifyManager* notices = view != nullptr ? view->get_notify_manager() : nullptr;
    if (notices == nullptr)
        return;
    const std::wstring id = L"PastingIncorrectImage";
    if (notices->has_message(id))
        notices->remove_message(id);
    notices->add_message(Zelk::Strings::format(Controls::ScriptBasedControl::get_format(2), heading.c_str()) +
                             Controls::ScriptBasedControl::get_format(0) + ClipboardImageRules::cut_notice_text(text),
                         id, 30000);
}

bool FilterBrowserForm::pasted_image_fits(const std::wstring& path)
{
    // The pasted data must be a picture whose size can be read; for a host, whose picture is replaced in place,
    // only an image of its size can take its place.
    int width = 0;
    int height = 0;
    try
    {
        Zelk::IO::File file(path, Zelk::IO::File::mode_read);
        Zelk::IO::StreamCloser closer(file);
        const Zelk::Graphics::BitmapMetadata metadata(file, 0);
        closer.close();
        width = metadata.get_width();
        height = metadata.get_height();
    }
    catch (const Zelk::Exception& error)
    {
        show_paste_notice(L"Could not paste the image due to an error:", error.get_message());
        return false;
    }
    if (m_standalone)
        return true;
    std::int32_t source_width = 0;
    std::int32_t source_height = 0;
    m_documents.active->get_data_exchange()->get_image_size(source_width, source_height);
    if (width == source_width && height == source_height)
        return true;
    show_paste_notice(L"Couldn't paste: image size mismatch.",
                      L"You can only paste images that match the dimensions of the current source image.");
    return false;
}

void FilterBrowserForm::update_gamma_notice(std::int32_t kind)
{
    if (m_documents.no_documents || m_documents.active == nullptr)
        return;
    const PVNCommon::Options& options = m_services.get_options();
    if (options.get_gamma_correction_notification() && m_images.hdr_colour_output && !m_external.shows_artboard())
        m_documents.documents_view->show_gamma_notice(options.get_gamma_correction(), kind, options.get_gamma());
    else
        m_documents.documents_view->hide_gamma_notice();
}

namespace
{

// Gammas closer than this are the same.
constexpr double HOST_GAMMA_TOLERANCE = 1e-6;

} // namespace

void FilterBrowserForm::show_host_gamma_notice()
{
    // The host editor's picture comes with its own gamma: when it is not the one the program corrects with, the user
    // is told how the picture was taken.
    if (m_standalone || m_documents.no_documents || m_documents.active == nullptr || m_external.shows_artboard())
        return;
    PVNLib::DataExchange* exchange = m_documents.active->get_data_exchange();
    if (exchange == nullptr || exchange->is_local())
        return;
    const PVNCommon::Options& options = m_services.get_options();
    // A host that tells no gamma (0) gives its picture as it is: nothing was corrected to tell of.
    const double host_gamma = exchange->get_host_client().get_host_info().gamma;
    if (host_gamma > 0 && std::fabs(host_gamma - exchange->get_gamma()) > HOST_GAMMA_TOLERANCE &&
        options.get_gamma_correction_notification())
        m_documents.documents_view->show_gamma_notice(options.get_gamma_correction(), 0, options.get_gamma());
}

} // namespace PVN
