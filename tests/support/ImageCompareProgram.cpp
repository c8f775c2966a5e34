// pvn-imgcmp: compares two picture files with the reference tolerance, or a given one.
// Usage: pvn-imgcmp [--max X] [--mean X] [--diff FILE] first second
// Prints the maximum and mean difference; exit status 0 within the tolerance, 1 outside it (the difference
// picture written when --diff names one), 2 on a usage or reading error.
#include "ImageDifference.h"

#include "Zelk_Core/Exception.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace
{

int usage()
{
    std::fprintf(stderr, "Usage: pvn-imgcmp [--max X] [--mean X] [--diff FILE] first second\n");
    return 2;
}

bool read_number(const char* text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == '\0' && value >= 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    ParvaneTest::ImageTolerance tolerance;
    std::string diff_path;
    std::string files[2];
    int file_count = 0;
    for (int i = 1; i < argc; ++i)
    {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--max") == 0 && has_value)
        {
            if (!read_number(argv[++i], tolerance.max))
                return usage();
        }
        else if (std::strcmp(argv[i], "--mean") == 0 && has_value)
        {
            if (!read_number(argv[++i], tolerance.mean))
                return usage();
        }
        else if (std::strcmp(argv[i], "--diff") == 0 && has_value)
            diff_path = argv[++i];
        else if (argv[i][0] == '-' || file_count == 2)
            return usage();
        else
            files[file_count++] = argv[i];
    }
    if (file_count != 2)
        return usage();
    try
    {
        const ParvaneTest::ImageRGBA first = ParvaneTest::read_image(files[0]);
        const ParvaneTest::ImageRGBA second = ParvaneTest::read_image(files[1]);
        const ParvaneTest::ImageDifference difference = ParvaneTest::compare_images(first, second);
        const bool pass = difference.within(tolerance);
        std::printf("%s (tolerance max %.6g, mean %.6g): %s\n", difference.describe().c_str(), tolerance.max,
                    tolerance.mean, pass ? "PASS" : "FAIL");
        if (!pass && difference.same_size && !diff_path.empty())
        {
            ParvaneTest::write_difference_image(first, second, diff_path);
            std::printf("difference picture: %s\n", diff_path.c_str());
        }
        return pass ? 0 : 1;
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "pvn-imgcmp: %ls\n", error.get_message().c_str());
        return 2;
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "pvn-imgcmp: %s\n", error.what());
        return 2;
    }
}
