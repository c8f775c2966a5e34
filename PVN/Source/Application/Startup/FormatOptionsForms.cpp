#include "Application/Startup/FormatOptionsForms.h"

#include <utility>

namespace PVN
{

namespace
{

FormatOptionsForms::Bind& installed()
{
    static FormatOptionsForms::Bind bind;
    return bind;
}

} // namespace

void FormatOptionsForms::install(Bind bind)
{
    installed() = std::move(bind);
}

void FormatOptionsForms::bind(PVNCommon::FileFormatOptions& options, const Parent& parent, const Accepted& accepted)
{
    if (const Bind& bind = installed())
        bind(options, parent, accepted);
}

} // namespace PVN
