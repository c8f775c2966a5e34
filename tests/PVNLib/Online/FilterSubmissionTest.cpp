#include "PVNLib/Online/FilterSubmissionParameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

using PVNLib::SubmitParams;

TEST(FilterSubmission, KeepsEveryFieldAsGiven)
{
    const std::uint8_t image[] = {1, 2, 3};
    const SubmitParams::RenderedImages images = {{image, image + 3}};
    const auto* info = reinterpret_cast<const PVNLib::FilterInfo*>(&images);

    // A new filter: family 0. Sizes above 2^31 - 1 widen without sign extension. The string set is a
    // copy: the caller's set may change or go once the request is queued.
    std::set<std::wstring> strings = {L"glow", L"blur"};
    const SubmitParams params(info, 12, 0, &images, 0xDEADBEEFu, 3000000000u, 7u, 4294967295u, strings);
    strings.insert(L"later");
    EXPECT_EQ(params.get_filter_info(), info);
    EXPECT_EQ(params.get_category_id(), 12);
    EXPECT_EQ(params.get_family_id(), 0);
    ASSERT_EQ(params.get_rendered_images(), &images);
    EXPECT_EQ((*params.get_rendered_images())[0].second - (*params.get_rendered_images())[0].first, 3);
    EXPECT_EQ(params.get_main_image_checksum(), 0xDEADBEEFu);
    EXPECT_EQ(static_cast<std::uint64_t>(params.get_main_image_size()), 3000000000ull);
    EXPECT_EQ(params.get_mask_image_checksum(), 7u);
    EXPECT_EQ(static_cast<std::uint64_t>(params.get_mask_image_size()), 4294967295ull);
    EXPECT_EQ(params.get_strings(), (std::set<std::wstring>{L"blur", L"glow"}));
}
