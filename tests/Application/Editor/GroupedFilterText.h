// The grouped example filter with its group class instanced three times, as the editor tests load it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace ParvaneApplicationTest
{

// The grouped example (its frozen copy, without the controls the factory library gave it) with its group class
// instanced three times ("g1" .. "g3"); each instance holds a noise ("cool 1" .. "cool 3") and its group result.
inline std::string three_instance_filter()
{
    std::ifstream file(std::filesystem::path(PARVANE_TEST_DATA_DIR) /
                       "FrozenExamples/filters/groups/GroupedBlend.pvxml");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string instances;
    std::string names;
    for (const char* index : {"1", "2", "3"})
    {
        instances += std::string("<MapGroup01 id=\"g") + index + "\"/>";
        names += std::string("<Group id=\"g") + index + "\"><Components><Component name=\"cool " + index +
                 "\" group_id=\"groupped_perlinnoise2_01\"/><Component name=\"group result " + index +
                 "\" group_id=\"groupped_mapgroupresult_01\"/></Components></Group>";
    }
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
    };
    replace("<MapGroup01 id=\"tinted noise\"/>", instances);
    replace("source=\"tinted noise\"", "source=\"g1\"");
    const std::size_t first = text.find("<GroupNames>");
    const std::size_t last = text.find("</GroupNames>");
    EXPECT_TRUE(first != std::string::npos && last != std::string::npos);
    text.replace(first, last - first, "<GroupNames>" + names);
    return text;
}

} // namespace ParvaneApplicationTest
