// The answer to a format's request for changes of its options: the options form
// of the format, parented to the control the caller names at the time of the
// request, and on OK the caller's follow-up (the application saves its settings
// file). The binding owns its callbacks, so the options that hold it need
// nothing else alive.
#pragma once

#include "Zelk_Core/Events.h"

#include <functional>

namespace Controls
{
class Control;
} // namespace Controls

namespace PVNCommon
{
class BitmapFormatOptions;
class FileFormatOptions;
} // namespace PVNCommon

namespace PVN
{

class FormatOptionsRequest : public Zelk::Events::BaseEventInvokeAdapter
{
public:
    using Parent = std::function<Controls::Control*()>;
    using Accepted = std::function<void()>;

    explicit FormatOptionsRequest(Parent parent, Accepted accepted = {});

    // RequestChangesEventArgs: runs the form of the options' format and sets the
    // accepted flag; a format without a form (PFM) is accepted unchanged.
    void invoke(Zelk::Events::BaseEventArgs& arguments) const override;
    FormatOptionsRequest* clone() const override { return new FormatOptionsRequest(*this); }

    // Runs the form of the options' format; true when OK closed it.
    static bool run_form(Controls::Control* parent, PVNCommon::BitmapFormatOptions& options);

private:
    Parent m_parent;
    Accepted m_accepted;
};

// Binds a request of each of the six formats with a form (BMP, JPEG, TIFF, TGA,
// PNG and OpenEXR) of the options to these forms, replacing whatever was bound
// before.
void bind_format_options_forms(PVNCommon::FileFormatOptions& options, const FormatOptionsRequest::Parent& parent,
                               const FormatOptionsRequest::Accepted& accepted = {});
// Takes the six bindings away again.
void unbind_format_options_forms(PVNCommon::FileFormatOptions& options);

} // namespace PVN
