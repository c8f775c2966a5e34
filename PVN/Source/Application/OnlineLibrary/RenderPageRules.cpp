#include "Application/OnlineLibrary/RenderPageRules.h"

#include "Zelk_Core/Exception.h"

#include <array>
#include <utility>

namespace PVN
{

namespace
{

using SlotTable = std::array<std::pair<std::uint64_t, std::uint32_t>, 8>;

constexpr SlotTable LIT_SLOTS = {
    {{8192, 10}, {4, 11}, {2, 12}, {4096, 13}, {128, 14}, {16384, 15}, {512, 16}, {256, 17}}};
constexpr SlotTable PHYSICAL_SLOTS = {
    {{1024, 10}, {2048, 11}, {4096, 12}, {128, 13}, {32768, 14}, {65536, 15}, {131072, 16}, {0, 0}}};

} // namespace

std::vector<SubmissionImage> get_submission_images(std::uint32_t preset_count)
{
    if (preset_count == 0)
        throw Zelk::StateError(L"This filter has no presets. Please add a preset to it before submitting it.");
    std::vector<SubmissionImage> images;
    for (std::uint32_t i = 0; i < SUBMISSION_IMAGE_COUNT; ++i)
    {
        if (i < preset_count)
            images.push_back({i, -1, 0});
        else
            images.push_back({(i - 1) % preset_count, 1, i * 5011});
    }
    return images;
}

std::uint32_t get_submission_slot_offset(std::int32_t channels_type, std::uint64_t channel_bit)
{
    const SlotTable* table = channels_type == 1 ? &LIT_SLOTS : channels_type == 2 ? &PHYSICAL_SLOTS : nullptr;
    if (table == nullptr || channel_bit == 0)
        return 0;
    for (const auto& [bit, slot] : *table)
        if (bit == channel_bit)
            return slot;
    return 0;
}

std::uint32_t get_submission_slot_count(std::int32_t channels_type)
{
    if (channels_type == 1)
        return 18;
    if (channels_type == 2)
        return 17;
    return 10;
}

} // namespace PVN
