// The ids a submission carries: a new filter its chosen category and family 0; an update the original's family
// and, only when the filter type changed, the newly chosen category (else 0).
#pragma once

#include <cstdint>

namespace PVN
{

struct SubmissionIds
{
    std::int32_t category_id = 0;
    std::int32_t family_id = 0;
};

SubmissionIds get_submission_ids(bool new_filter, std::int32_t chosen_category_id, std::int32_t original_family_id,
                                 std::int32_t original_filter_type, std::int32_t filter_type);

} // namespace PVN
