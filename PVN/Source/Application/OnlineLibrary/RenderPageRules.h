// What the render page of the submission wizard renders, without a window: the nine images as factory presets
// and randomized variations of them, and where each channel image goes among the submitted images.
#pragma once

#include <cstdint>
#include <vector>

namespace PVN
{

struct SubmissionImage
{
    std::uint32_t preset = 0;
    // -1: the preset as it is; 1: randomized with the seed.
    std::int32_t randomization_level = -1;
    std::uint32_t seed = 0;
};

constexpr std::uint32_t SUBMISSION_IMAGE_COUNT = 9;

// The presets first, then variations of preset (i - 1) mod n with the seed i * 5011. StateError for a filter
// without presets: it has nothing to show and is refused before anything is rendered.
std::vector<SubmissionImage> get_submission_images(std::uint32_t preset_count);
// The slot of a channel image of image 0 among the submitted images: the colour slots are 0 to 8, slot 9 stays
// empty, the surface channels of the lit types follow from 10; other channels share the colour slot (0).
std::uint32_t get_submission_slot_offset(std::int32_t channels_type, std::uint64_t channel_bit);
// 9 plus the channels of the type's default set, each of which has its slot: 10, 18 or 17 for the types 0, 1 and 2.
std::uint32_t get_submission_slot_count(std::int32_t channels_type);

} // namespace PVN
