// The numbered problems that keep a filter from being submitted to the online library, and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace PVNLib
{

using SubmissionProblem = uint32_t;

enum : SubmissionProblem
{
    SUBMISSION_IMPORTED_ENVIRONMENTS = 0,
    SUBMISSION_NO_CONTROLS = 1,
    SUBMISSION_TOO_MANY_CONTROLS = 2,
    SUBMISSION_UNTITLED_CONTROLS = 3,
    SUBMISSION_UNCONNECTED_REQUIRED_INPUTS = 4,
    SUBMISSION_CONNECTION_WARNINGS = 5,
    SUBMISSION_NON_FINAL_CHANNEL = 6,
    SUBMISSION_DUPLICATE_PRESETS = 7,
    SUBMISSION_TOO_MANY_PRESETS = 8,
    SUBMISSION_DUPLICATE_CONTROL_NAMES = 9,
    SUBMISSION_TWO_POSITION_INT_SLIDER = 10,
    SUBMISSION_UNSAFE_SCRIPTS = 11,
    SUBMISSION_EXTERNAL_IMAGES = 12,
    SUBMISSION_PARTICLE_ADAPTER_WARNINGS = 13,
    SUBMISSION_PARTICLE_CROPPING = 14,
    SUBMISSION_INT_SLIDER_RANGE_WARNINGS = 15,
    SUBMISSION_DIRECT_SLAVE_CONNECTIONS = 16,
    SUBMISSION_MISSING_REQUIRED_SLAVES = 17,
    SUBMISSION_METADATA_SUPPRESSORS = 18,
    SUBMISSION_SLAVE_IN_ACCUMULATING_LOOP = 19,
    SUBMISSION_TOO_MANY_LOCKED_CONTROLS = 20,
};

constexpr uint32_t SUBMISSION_MAX_CONTROLS = 100;
constexpr uint32_t SUBMISSION_MAX_PRESETS = 20;
constexpr uint32_t SUBMISSION_MAX_LOCKED_PERCENT = 30;

// The line the submit wizard shows for a problem; empty for a number without a text.
std::wstring get_submission_problem_text(SubmissionProblem problem);

} // namespace PVNLib
