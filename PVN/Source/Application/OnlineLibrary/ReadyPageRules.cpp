#include "Application/OnlineLibrary/ReadyPageRules.h"

namespace PVN
{

SubmissionIds get_submission_ids(bool new_filter, std::int32_t chosen_category_id, std::int32_t original_family_id,
                                 std::int32_t original_filter_type, std::int32_t filter_type)
{
    if (new_filter)
        return {chosen_category_id, 0};
    return {original_filter_type != filter_type ? chosen_category_id : 0, original_family_id};
}

} // namespace PVN
