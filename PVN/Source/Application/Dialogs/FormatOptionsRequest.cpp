#include "Application/Dialogs/FormatOptionsRequest.h"

#include "Application/Dialogs/BmpOptionsForm.h"
#include "Application/Dialogs/ExrOptionsForm.h"
#include "Application/Dialogs/JpgOptionsForm.h"
#include "Application/Dialogs/PngOptionsForm.h"
#include "Application/Dialogs/TgaOptionsForm.h"
#include "Application/Dialogs/TifOptionsForm.h"

#include "PVNCommon/FileFormatOptions.h"

#include "Zelk_Core/Exception.h"

namespace PVN
{

namespace
{

template <class Form, class Options>
bool run_typed(Controls::Control* parent, Options& options, bool (Form::*run)())
{
    Form form(parent, options);
    bool accepted = false;
    try
    {
        accepted = (form.*run)();
    }
    catch (...)
    {
        form.release();
        throw;
    }
    form.release();
    return accepted;
}

std::vector<PVNCommon::BitmapFormatOptions*> formats_with_forms(PVNCommon::FileFormatOptions& options)
{
    return {&options.get_bmp_options(), &options.get_jpeg_options(), &options.get_tiff_options(),
            &options.get_tga_options(), &options.get_png_options(),  &options.get_exr_options()};
}

} // namespace

FormatOptionsRequest::FormatOptionsRequest(Parent parent, Accepted accepted)
    : m_parent(std::move(parent)), m_accepted(std::move(accepted))
{
}

bool FormatOptionsRequest::run_form(Controls::Control* parent, PVNCommon::BitmapFormatOptions& options)
{
    if (auto* bmp = dynamic_cast<PVNCommon::BMPOptionsType*>(&options))
        return run_typed(parent, *bmp, &BmpOptionsForm::execute);
    if (auto* jpeg = dynamic_cast<PVNCommon::JPEGOptionsType*>(&options))
        return run_typed(parent, *jpeg, &JpgOptionsForm::execute);
    if (auto* exr = dynamic_cast<PVNCommon::EXROptionsType*>(&options))
        return run_typed(parent, *exr, &ExrOptionsForm::execute);
    if (auto* png = dynamic_cast<PVNCommon::PNGOptionsType*>(&options))
        return run_typed(parent, *png, &PngOptionsForm::run);
    if (auto* tga = dynamic_cast<PVNCommon::TGAOptionsType*>(&options))
        return run_typed(parent, *tga, &TgaOptionsForm::run);
    if (auto* tiff = dynamic_cast<PVNCommon::TIFFOptionsType*>(&options))
        return run_typed(parent, *tiff, &TifOptionsForm::run);
    return true;
}

void FormatOptionsRequest::invoke(Zelk::Events::BaseEventArgs& arguments) const
{
    auto* request = dynamic_cast<PVNCommon::BitmapFormatOptions::RequestChangesEventArgs*>(&arguments);
    if (request == nullptr)
        Zelk::raise_type_cast_error(&arguments, "PVNCommon::BitmapFormatOptions::RequestChangesEventArgs");
    request->accepted = run_form(m_parent ? m_parent() : nullptr, request->options);
    if (request->accepted && m_accepted)
        m_accepted();
}

void bind_format_options_forms(PVNCommon::FileFormatOptions& options, const FormatOptionsRequest::Parent& parent,
                               const FormatOptionsRequest::Accepted& accepted)
{
    for (PVNCommon::BitmapFormatOptions* format : formats_with_forms(options))
        format->set_request_changes_handler(new FormatOptionsRequest(parent, accepted));
}

void unbind_format_options_forms(PVNCommon::FileFormatOptions& options)
{
    for (PVNCommon::BitmapFormatOptions* format : formats_with_forms(options))
        format->set_request_changes_handler(nullptr);
}

} // namespace PVN
