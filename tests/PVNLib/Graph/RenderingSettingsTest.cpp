// Rendering settings: defaults, equality, the order and messages of the checks (non-finite values
// included), and the curve rendering settings.
#include "PVNLib/Graph/RenderingSettings.h"

#include "Zelk_Core/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

using namespace PVNLib;

namespace
{

// Turns the outcome of validate into text that a test can compare. Only a Zelk::ArgumentError is
// caught; an exception of another type leaves this function and fails the calling test, so a wrong
// error type cannot pass as a valid record.
std::wstring validation_message(const RenderingSettings& settings)
{
    try
    {
        settings.validate();
    }
    catch (const Zelk::ArgumentError& error)
    {
        return error.get_message();
    }
    return L"";
}

} // namespace

TEST(RenderingSettingsTest, DefaultsAreValid)
{
    RenderingSettings settings;
    EXPECT_EQ(settings.size, 1.0);
    EXPECT_EQ(settings.variation, 0);
    EXPECT_TRUE(settings.optimize_blurs);
    EXPECT_TRUE(settings.result_blending);
    EXPECT_EQ(settings.output_width, 1);
    EXPECT_EQ(settings.sampling_rate, 1.0);
    EXPECT_EQ(settings.supersampling_kernel, 0u);
    EXPECT_FALSE(settings.antialiasing_off);
    EXPECT_EQ(settings.channels, RenderingSettings::ChannelsSettings(0));
    EXPECT_EQ(validation_message(settings), L"");

    // The upper limits themselves are accepted. 1000000000 instructions, a jitter of 1.0 and
    // kernel 8 pass here, while 1000000001, 1.5 and 9 are refused in
    // ChecksInOrderWithTheirMessages.
    settings.lua_instructions_limit = 1000000000;
    settings.jitter_amount = 1.0;
    settings.supersampling_kernel = 8;
    // The cache preservation size has no upper bound.
    settings.cache_preservation_megapixels = std::numeric_limits<double>::infinity();
    EXPECT_EQ(validation_message(settings), L"");
}

TEST(RenderingSettingsTest, ChecksInOrderWithTheirMessages)
{
    // NaN needs cases of its own because every ordered comparison with it is false: a check
    // written as "size <= 0" would let it through. Infinity is refused for the size but accepted
    // for the cache preservation size.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        // A std::function lets the lambdas that capture nan or inf and those that capture nothing
        // share one array.
        std::function<void(RenderingSettings&)> change;
        std::wstring message;
    };
    const Case cases[] = {
        {[](RenderingSettings& s) {
             // Two fields are wrong at once. The expected message names the size, which pins that
             // the size is checked before the output size.
             s.size = 0;
             s.output_width = 0;
         },
         L"Invalid size 0."},
        {[&](RenderingSettings& s) { s.size = nan; }, L"Invalid size nan."},
        {[&](RenderingSettings& s) { s.size = inf; }, L"Invalid size inf."},
        {[](RenderingSettings& s) {
             // Only the width is invalid. The height of 100 shows that the message prints both
             // numbers, width first: 0x100.
             s.output_width = 0;
             s.output_height = 100;
         },
         L"Invalid output size 0x100."},
        {[](RenderingSettings& s) { s.sampling_rate = -1; }, L"Invalid sampling rate -1."},
        {[&](RenderingSettings& s) { s.sampling_rate = nan; }, L"Invalid sampling rate nan."},
        {[](RenderingSettings& s) { s.jitter_amount = 1.5; }, L"Invalid jitter amount 1.5."},
        {[&](RenderingSettings& s) { s.jitter_amount = nan; }, L"Invalid jitter amount nan."},
        {[](RenderingSettings& s) { s.lua_instructions_limit = 1000000001; },
         L"Invalid Lua instructions limit 1000000001 (greater than max allowed value = 1000000000)"},
        {[](RenderingSettings& s) { s.cache_preservation_megapixels = -0.5; },
         L"Invalid max image size for cache preservation -0.5."},
        {[&](RenderingSettings& s) { s.cache_preservation_megapixels = nan; },
         L"Invalid max image size for cache preservation nan."},
        {[](RenderingSettings& s) { s.supersampling_kernel = 9; }, L"Invalid supersampling kernel 9."},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh default record. A bad value left over from an earlier case
        // could trip an earlier check and hide the one under test.
        RenderingSettings settings;
        c.change(settings);
        EXPECT_EQ(validation_message(settings), c.message);
    }
}

TEST(RenderingSettingsTest, EqualityComparesEveryFieldAndTheChannels)
{
    RenderingSettings a;
    RenderingSettings b;
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a == b);
    b.channels.variant = 1;
    EXPECT_FALSE(a == b);
    // Copying a back into b undoes the previous change, so the two records differ in just one
    // field at each comparison that follows.
    b = a;
    b.antialiasing_off = true;
    EXPECT_FALSE(a == b);
    // The two flags that only some readers use are part of the record all the same.
    EXPECT_FALSE(a.supersample_explicit_inputs);
    EXPECT_FALSE(a.high_precision_bitmap);
    b = a;
    b.supersample_explicit_inputs = true;
    EXPECT_FALSE(a == b);
    b = a;
    b.high_precision_bitmap = true;
    EXPECT_FALSE(a == b);
}

TEST(RenderingSettingsTest, ARecordEqualsItselfEvenWithASizeThatIsNotANumber)
{
    RenderingSettings a;
    a.size = std::numeric_limits<double>::quiet_NaN();
    // The reference names the same object as a. Comparing field by field would give false, since
    // NaN is not equal to itself, so this holds only if the comparison treats one and the same
    // object as equal first.
    const RenderingSettings& same = a;
    EXPECT_TRUE(a == same);
    // The copy holds the same values at another address. Its NaN size makes it unequal, whichever
    // side it stands on.
    const RenderingSettings copy = a;
    EXPECT_FALSE(a == copy);
    EXPECT_FALSE(copy == a);
}

// Each field on its own makes two records unequal, so a field left out of the comparison shows here.
TEST(RenderingSettingsTest, EveryFieldOnItsOwnMakesRecordsUnequal)
{
    // Flags are flipped rather than set, so those entries work whatever the default is; the
    // numbers must differ from their defaults, as size 2.0 does from 1.0. The fields
    // channels.variant, antialiasing_off, supersample_explicit_inputs and high_precision_bitmap
    // are covered by EqualityComparesEveryFieldAndTheChannels instead. A field added to the record
    // needs an entry in one of the two tests.
    const std::vector<std::pair<const char*, std::function<void(RenderingSettings&)>>> changes = {
        {"size", [](RenderingSettings& s) { s.size = 2.0; }},
        {"variation", [](RenderingSettings& s) { s.variation = 1; }},
        {"seamless", [](RenderingSettings& s) { s.seamless = !s.seamless; }},
        {"optimize_blurs", [](RenderingSettings& s) { s.optimize_blurs = !s.optimize_blurs; }},
        {"output_width", [](RenderingSettings& s) { s.output_width = 2; }},
        {"output_height", [](RenderingSettings& s) { s.output_height = 2; }},
        {"sampling_rate", [](RenderingSettings& s) { s.sampling_rate = 2.0; }},
        {"supersampling_kernel", [](RenderingSettings& s) { s.supersampling_kernel = 2; }},
        {"jitter_amount", [](RenderingSettings& s) { s.jitter_amount = 0.5; }},
        {"full_antialiasing", [](RenderingSettings& s) { s.full_antialiasing = !s.full_antialiasing; }},
        {"clip_hdr_for_result", [](RenderingSettings& s) { s.clip_hdr_for_result = !s.clip_hdr_for_result; }},
        {"result_blending", [](RenderingSettings& s) { s.result_blending = !s.result_blending; }},
        {"unsafe_scripts_enabled", [](RenderingSettings& s) { s.unsafe_scripts_enabled = !s.unsafe_scripts_enabled; }},
        {"lua_instructions_limit", [](RenderingSettings& s) { s.lua_instructions_limit = 7; }},
        {"use_cache_preservation", [](RenderingSettings& s) { s.use_cache_preservation = !s.use_cache_preservation; }},
        {"cache_preservation_megapixels", [](RenderingSettings& s) { s.cache_preservation_megapixels = 3.0; }},
        {"size_override", [](RenderingSettings& s) { s.size_override = 1; }},
        {"variation_override", [](RenderingSettings& s) { s.variation_override = 1; }},
        {"seamless_override", [](RenderingSettings& s) { s.seamless_override = 1; }},
        {"result_blending_override",
         [](RenderingSettings& s) { s.result_blending_override = ResultBlendingMode::unweighted; }},
        {"channels.type", [](RenderingSettings& s) { s.channels.type = 1; }},
        {"channels.set", [](RenderingSettings& s) { s.channels.set = 1; }},
    };
    for (const auto& [name, change] : changes)
    {
        RenderingSettings changed;
        change(changed);
        // The field name goes into the failure text, because the line number is the same for every
        // entry.
        EXPECT_FALSE(RenderingSettings() == changed) << name;
    }
}

TEST(CurveRenderingSettingsTest, DefaultsAndChecks)
{
    CurveRenderingSettings settings;
    EXPECT_EQ(settings.samples, 1u);
    EXPECT_EQ(settings.first_color[3], 1.0f);
    EXPECT_EQ(settings.second_color[0], 1.0f);
    EXPECT_NO_THROW(settings.validate());

    // The counterpart of validation_message for the curve record, which is a separate type with
    // its own validate.
    auto message = [](const CurveRenderingSettings& s) -> std::wstring {
        try
        {
            s.validate();
        }
        catch (const Zelk::ArgumentError& error)
        {
            return error.get_message();
        }
        return L"";
    };
    // A valid 16 by 16 output leaves the zero sample count as the only fault.
    settings.output_width = 16;
    settings.output_height = 16;
    settings.samples = 0;
    EXPECT_EQ(message(settings), L"Invalid curve samples value 0.");
    // The sample count is still 0 here, yet the message is about the size, so the output size is
    // checked before the samples.
    settings.output_width = 0;
    EXPECT_EQ(message(settings), L"Invalid curve output size 0x16.");

    CurveRenderingSettings other;
    EXPECT_TRUE(other == CurveRenderingSettings());
    // Changing a single component of one colour is enough, so equality has to look inside the
    // colour arrays.
    other.second_color[2] = 0.5f;
    EXPECT_FALSE(other == CurveRenderingSettings());
}
