#include "Application/OnlineLibrary/NewUpdatePageRules.h"

namespace PVN
{

bool is_updatable_submission(const PVNLib::Version& submission, const PVNLib::Version& program)
{
    return submission.get_major() < program.get_major() ||
           (submission.get_major() == program.get_major() && submission.get_minor() <= program.get_minor());
}

UpdateOption find_update_option(const std::vector<PVNLib::UserFilterRecord>& submissions, const std::wstring& name,
                                const PVNLib::Version& program)
{
    UpdateOption option;
    option.has_submissions = !submissions.empty();
    for (const PVNLib::UserFilterRecord& submission : submissions)
    {
        if (!is_updatable_submission(submission.m_client_version, program))
            continue;
        option.available = true;
        if (submission.m_name == name)
        {
            option.same_name = true;
            break;
        }
    }
    return option;
}

} // namespace PVN
