// Texts of the submission problems and the checks of a filter's presets and locks.
#include "PVNLib/Online/SubmissionProblems.h"

#include "PVNLib/Core/Serialization.h"
#include "PVNLib/DataExchange/EnvironmentStorage.h"
#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/Preset.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

namespace PVNLib
{

std::wstring get_submission_problem_text(SubmissionProblem problem)
{
    using Zelk::Strings::format;
    switch (problem)
    {
    case SUBMISSION_IMPORTED_ENVIRONMENTS:
        return L"Imported lighting environments used";
    case SUBMISSION_NO_CONTROLS:
        return L"No control components";
    case SUBMISSION_TOO_MANY_CONTROLS:
        return format(L"Too many control components (%u is maximum)", SUBMISSION_MAX_CONTROLS);
    case SUBMISSION_UNTITLED_CONTROLS:
        return L"Untitled control components (marked with red)";
    case SUBMISSION_UNCONNECTED_REQUIRED_INPUTS:
        return L"Unconnected required inputs (marked with red)";
    case SUBMISSION_CONNECTION_WARNINGS:
        return L"Connection warnings (red warning signs near controlled inputs)";
    case SUBMISSION_NON_FINAL_CHANNEL:
        return L"The channel must be set to Final for every preset";
    case SUBMISSION_DUPLICATE_PRESETS:
        return L"Duplicate presets found";
    case SUBMISSION_TOO_MANY_PRESETS:
        return format(L"Too many presets (%u is maximum)", SUBMISSION_MAX_PRESETS);
    case SUBMISSION_DUPLICATE_CONTROL_NAMES:
        return L"Duplicate control names found (unique names required)";
    case SUBMISSION_TWO_POSITION_INT_SLIDER:
        return L"Two-position IntSlider control found (replace it with a Checkbox)";
    case SUBMISSION_UNSAFE_SCRIPTS:
        return L"Filters with unsafe scripts cannot be submitted";
    case SUBMISSION_EXTERNAL_IMAGES:
        return L"Filters that reference external images cannot be submitted";
    case SUBMISSION_PARTICLE_ADAPTER_WARNINGS:
        return L"Filters with Particle Adapter warnings cannot be submitted";
    case SUBMISSION_PARTICLE_CROPPING:
        return L"Filters with potential particle cropping cannot be submitted";
    case SUBMISSION_INT_SLIDER_RANGE_WARNINGS:
        return L"Filters with IntSlider range warnings cannot be submitted";
    case SUBMISSION_TOO_MANY_LOCKED_CONTROLS:
        return format(L"Too many locked controls (over %d%%) on the Settings tab",
                      static_cast<int>(SUBMISSION_MAX_LOCKED_PERCENT));
    default:
        return std::wstring();
    }
}

namespace
{

bool uses_imported_environment(const Preset& preset, EnvironmentStorage& environments)
{
    const std::wstring& name = preset.get_lighting().m_environment.m_name;
    if (name.empty())
        return false;
    return !environments.has_environment(name) || !environments.get_environment(name).m_factory;
}

bool uses_external_image(const Preset& preset, const std::set<std::wstring>& standard_images)
{
    for (const Serialization::DataItem& control : preset.get_controls().get_items())
    {
        if (!control.has_item(L"InputImage"))
            continue;
        if (standard_images.count(control.get_item(L"InputImage").get_parameter(L"value").get_id()) == 0)
            return true;
    }
    return false;
}

} // namespace

std::vector<SubmissionProblem> FilterInfo::get_submission_problems(EnvironmentStorage& environments,
                                                                   const std::set<std::wstring>& standard_images) const
{
    std::vector<SubmissionProblem> problems;
    const uint32_t count = get_presets_count();
    for (uint32_t number = 0; number < count; ++number)
        if (uses_imported_environment(get_preset(number), environments))
        {
            problems.push_back(SUBMISSION_IMPORTED_ENVIRONMENTS);
            break;
        }
    for (uint32_t number = 0; number < count; ++number)
        if (uses_external_image(get_preset(number), standard_images))
        {
            problems.push_back(SUBMISSION_EXTERNAL_IMAGES);
            break;
        }
    // Map types 0 and 1 both name the final image (files of earlier versions store 1).
    for (uint32_t number = 0; number < count; ++number)
        if (get_preset(number).get_settings().m_map_type > 1)
        {
            problems.push_back(SUBMISSION_NON_FINAL_CHANNEL);
            break;
        }
    const LocksInfo& locks = get_locks();
    const auto controls = static_cast<uint32_t>(locks.get_control_locks().size());
    if (controls != 0 && locks.count_locked_controls() * 100u / controls > SUBMISSION_MAX_LOCKED_PERCENT)
        problems.push_back(SUBMISSION_TOO_MANY_LOCKED_CONTROLS);
    bool duplicate = false;
    for (uint32_t first = 0; first < count && !duplicate; ++first)
        for (uint32_t second = first + 1; second < count && !duplicate; ++second)
            duplicate = get_preset(first) == get_preset(second);
    if (duplicate)
        problems.push_back(SUBMISSION_DUPLICATE_PRESETS);
    if (count > SUBMISSION_MAX_PRESETS)
        problems.push_back(SUBMISSION_TOO_MANY_PRESETS);
    return problems;
}

} // namespace PVNLib
