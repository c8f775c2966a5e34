#include "Application/Browser/FilterEditorLauncher.h"

#include "Zelk_Core/Exception.h"

#include <utility>

namespace PVN
{

namespace
{

FilterEditorLauncher::Launch& installed()
{
    static FilterEditorLauncher::Launch launch;
    return launch;
}

} // namespace

void FilterEditorLauncher::install(Launch launch)
{
    installed() = std::move(launch);
}

bool FilterEditorLauncher::edit_filter(Controls::Control* parent, ServicesHost& services, DocumentServices& documents,
                                       PVNLib::FilterInfo*& filter, std::int32_t mode, PVNLib::FilterCategory* category,
                                       bool& use_transparency)
{
    const Launch& launch = installed();
    if (!launch)
        throw Zelk::StateError(L"No filter editor is installed.");
    return launch(parent, services, documents, filter, mode, category, use_transparency);
}

} // namespace PVN
