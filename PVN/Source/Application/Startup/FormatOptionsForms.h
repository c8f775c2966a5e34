// What answers the formats' requests for changes of the application's file format options with their options
// forms: the dialogs' binding, installed by the program, so that the application object names no dialog.
#pragma once

#include <functional>

namespace Controls
{
class Control;
}

namespace PVNCommon
{
class FileFormatOptions;
}

namespace PVN
{

class FormatOptionsForms
{
public:
    // The control the forms are parented to at the time of a request; what follows an OK.
    using Parent = std::function<Controls::Control*()>;
    using Accepted = std::function<void()>;
    using Bind =
        std::function<void(PVNCommon::FileFormatOptions& options, const Parent& parent, const Accepted& accepted)>;

    // Installs the binding (empty removes it).
    static void install(Bind bind);
    // Binds the options through the installed binding; without one the requests stay unanswered.
    static void bind(PVNCommon::FileFormatOptions& options, const Parent& parent, const Accepted& accepted);
};

} // namespace PVN
