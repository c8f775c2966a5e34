#include "ImageDifference.h"
#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace fs = std::filesystem;
using ParvaneTest::ImageRGBA;

namespace
{

ImageRGBA filled(int width, int height, float value)
{
    ImageRGBA image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 4; ++x)
            reinterpret_cast<float*>(image.get_row_data(y))[x] = value;
    return image;
}

float& sample(ImageRGBA& image, int x, int y, int channel)
{
    return reinterpret_cast<float*>(image.get_row_data(y))[4 * x + channel];
}

fs::path scratch_folder(const char* name)
{
    const fs::path folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

} // namespace

TEST(ImageDifferenceTest, ReportsTheLargestAndMeanDifferenceOfOneSample)
{
    struct Case
    {
        int x, y, channel;
        float value;
        double max;
    };
    const Case cases[] = {
        {0, 0, 0, 0.5f, 0.0},
        {3, 1, 1, 0.25f, 0.25},
        {7, 5, 3, 1.0f, 0.5},
        {2, 4, 2, 0.5f + 1.0f / 255, 1.0 / 255},
        {1, 1, 0, std::numeric_limits<float>::quiet_NaN(), HUGE_VAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x * 100 + c.y * 10 + c.channel);
        const ImageRGBA reference = filled(8, 6, 0.5f);
        ImageRGBA changed = filled(8, 6, 0.5f);
        sample(changed, c.x, c.y, c.channel) = c.value;
        const ParvaneTest::ImageDifference difference = ParvaneTest::compare_images(reference, changed);
        ASSERT_TRUE(difference.same_size);
        const auto near = [](double a, double b, double error) { return a == b || std::fabs(a - b) <= error; };
        EXPECT_PRED3(near, difference.max, c.max, 1e-7);
        EXPECT_PRED3(near, difference.mean, c.max / (8 * 6 * 4), 1e-9);
        if (c.max > 0.0)
        {
            EXPECT_EQ(difference.worst_x, c.x);
            EXPECT_EQ(difference.worst_y, c.y);
            EXPECT_EQ(difference.worst_channel, c.channel);
        }
        EXPECT_EQ(difference.within({2.0 / 255, 1.0}), c.max <= 2.0 / 255);
    }
}

TEST(ImageDifferenceTest, PicturesOfOtherSizesNeverMatchAndTheMeanHasItsOwnTolerance)
{
    EXPECT_FALSE(ParvaneTest::compare_images(filled(8, 6, 0.0f), filled(6, 8, 0.0f)).within({1.0, 1.0}));
    // One level off everywhere: within a tolerance of two levels at most, but not of a quarter level mean.
    const auto difference = ParvaneTest::compare_images(filled(4, 4, 0.5f), filled(4, 4, 0.5f + 1.0f / 255));
    EXPECT_FALSE(difference.within({}));
    EXPECT_TRUE(difference.within({2.0 / 255, 1.0 / 255 + 1e-7}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ParvaneTest::compare_images(filled(2, 2, nan), filled(2, 2, nan)).max, 0.0);
}

// Eight-bit pictures read back exactly as written; the difference picture shows the largest difference white.
TEST(ImageDifferenceTest, WrittenPicturesReadBackAndTheDifferencePictureIsStretched)
{
    const fs::path folder = scratch_folder("pvn-image-difference");
    ImageRGBA image = filled(5, 3, 0.0f);
    for (int x = 0; x < 5; ++x)
        for (int c = 0; c < 4; ++c)
            sample(image, x, 1, c) = static_cast<float>(x * 60 + c) / 255.0f;
    ParvaneTest::write_png_image(image, folder / "image.png");
    const ImageRGBA read = ParvaneTest::read_image(folder / "image.png");
    EXPECT_LT(ParvaneTest::compare_images(image, read).max, 1e-6);

    ImageRGBA changed(read);
    sample(changed, 2, 2, 1) += 4.0f / 255;
    sample(changed, 4, 0, 0) += 2.0f / 255;
    ParvaneTest::write_difference_image(read, changed, folder / "diff.png");
    ImageRGBA diff = ParvaneTest::read_image(folder / "diff.png");
    EXPECT_FLOAT_EQ(sample(diff, 2, 2, 1), 1.0f);
    EXPECT_NEAR(sample(diff, 4, 0, 0), 0.5f, 1.0 / 255);
    EXPECT_EQ(sample(diff, 0, 0, 0), 0.0f);
    EXPECT_EQ(sample(diff, 0, 0, 3), 1.0f);
    EXPECT_THROW(ParvaneTest::write_difference_image(read, filled(3, 5, 0.0f), folder / "none.png"),
                 Zelk::ArgumentError);
    if (!HasFailure())
        fs::remove_all(folder);
}

#ifdef PARVANE_REFERENCE_CHECK
// The reference check on the flat colour example against a wrong reference and without one: it fails, keeps
// its scratch folder with a difference picture, and says how to make a reference.
TEST(ReferenceCheckTest, AWrongReferenceFailsWithADifferencePictureAndAMissingOneNamesTheScript)
{
    const fs::path folder = scratch_folder("pvn-reference-check");
    fs::create_directories(folder / "references/flat_color");
    ImageRGBA wrong = filled(256, 256, 1.0f);
    ParvaneTest::write_png_image(wrong, folder / "references/flat_color/flat_color_FlatColor.png");
    const auto run = [&] {
        return ParvaneTest::run_in_folder(PARVANE_REFERENCE_CHECK,
                                          {"--renderer", PARVANE_CMDRENDERER, "--example-images",
                                           PARVANE_EXAMPLE_IMAGES, "--examples", PARVANE_EXAMPLES_DIR, "--references",
                                           (folder / "references").string(),
                                           std::string(PARVANE_EXAMPLES_DIR) + "/tasks/flat_color.xml"},
                                          folder);
    };
    const ParvaneTest::ProgramRun failed = run();
    EXPECT_EQ(failed.status, 1) << failed.output;
    const std::string marker = "difference picture: ";
    const std::size_t at = failed.output.find(marker);
    ASSERT_NE(at, std::string::npos) << failed.output;
    const std::size_t end = failed.output.find('\n', at);
    const fs::path diff = failed.output.substr(at + marker.size(), end - at - marker.size());
    EXPECT_TRUE(fs::is_regular_file(diff)) << diff;
    const std::string kept = "scratch folder kept: ";
    const std::size_t kept_at = failed.output.find(kept);
    ASSERT_NE(kept_at, std::string::npos);
    fs::remove_all(
        failed.output.substr(kept_at + kept.size(), failed.output.find('\n', kept_at) - kept_at - kept.size()));

    fs::remove(folder / "references/flat_color/flat_color_FlatColor.png");
    const ParvaneTest::ProgramRun missing = run();
    EXPECT_EQ(missing.status, 1) << missing.output;
    EXPECT_NE(missing.output.find("no reference"), std::string::npos) << missing.output;
    EXPECT_NE(missing.output.find("scripts/update-references.sh flat_color.xml"), std::string::npos);
    const std::size_t missing_kept = missing.output.find(kept);
    ASSERT_NE(missing_kept, std::string::npos);
    fs::remove_all(missing.output.substr(missing_kept + kept.size(),
                                         missing.output.find('\n', missing_kept) - missing_kept - kept.size()));
    if (!HasFailure())
        fs::remove_all(folder);
}
#endif
