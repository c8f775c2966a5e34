// What the new-or-update page of the submission wizard decides without a window: which earlier submissions this
// program may update and whether the update option is offered.
#pragma once

#include "PVNLib/Core/Version.h"
#include "PVNLib/Online/DownloadCategory.h"

#include <string>
#include <vector>

namespace PVN
{

// A submission made with a program no newer than this one (major below, or equal with a minor not above).
bool is_updatable_submission(const PVNLib::Version& submission, const PVNLib::Version& program);

struct UpdateOption
{
    // Some earlier submission may be updated.
    bool available = false;
    // The first updatable submission of exactly the filter's name: the update is preselected.
    bool same_name = false;
    // The account holds submissions, even if none is updatable (the reason shown differs).
    bool has_submissions = false;
};

UpdateOption find_update_option(const std::vector<PVNLib::UserFilterRecord>& submissions, const std::wstring& name,
                                const PVNLib::Version& program);

} // namespace PVN
