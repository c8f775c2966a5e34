// A small filter library made of example filters (their frozen copies in tests/data/FrozenExamples), written into
// a data folder the way the shipped library is laid out ("System/LibraryStructure.xml",
// "System/Library/Library_<id>-<version>.pvxml"): two groups, three categories, five filters with English names,
// descriptions and keywords, stamped with this program's version so that the shipped library does not replace it.
// The window's tests run on it: small, and its contents fixed.
#pragma once

#include "PVNLib/Filters/FilterInfo.h"
#include "PVNLib/Filters/LibraryFilterInfo.h"
#include "PVNLib/Core/Version.h"
#include "PVNLib/Library/LibraryStructure.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Languages.h"
#include "Zelk_IO/Utils.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ParvaneTest
{

struct FixtureFilter
{
    std::int32_t id;
    std::int32_t category;
    const wchar_t* example;
    const wchar_t* name;
    const wchar_t* description;
    const wchar_t* keywords;
};

inline const std::vector<FixtureFilter>& fixture_filters()
{
    static const std::vector<FixtureFilter> filters = {
        {101, 10, L"gradients/FreeGradientLinear.pvxml", L"Linear Sunset", L"A straight blend between two colours.",
         L"gradient blend linear"},
        {102, 10, L"gradients/FreeGradientRadial.pvxml", L"Radial Glow", L"Colours spreading from a centre point.",
         L"gradient radial circle"},
        {103, 10, L"gradients/ThreeColorGradient.pvxml", L"Three Colour Bands", L"Three colours in even bands.",
         L"gradient bands"},
        {201, 20, L"noises/Cells.pvxml", L"Cell Mosaic", L"Irregular cells like dried mud or stone tiles.",
         L"cells noise mosaic stone"},
        {301, 30, L"patterns/CheckerDefault.pvxml", L"Chequer Board", L"A regular board of two colours.",
         L"checker pattern tiles"},
    };
    return filters;
}

struct FixtureCategory
{
    std::int32_t id;
    std::int32_t group;
    const wchar_t* name;
};

inline const std::vector<FixtureCategory>& fixture_categories()
{
    static const std::vector<FixtureCategory> categories = {
        {10, 1, L"Gradients"}, {20, 1, L"Noises"}, {30, 2, L"Patterns"}};
    return categories;
}

// Writes the library into the data folder (which is created); the examples folder holds "filters".
inline void write_fixture_library(const std::wstring& data_folder, const std::wstring& examples_folder)
{
    const std::wstring system = Zelk::IO::combine_path(data_folder, L"System");
    const std::wstring library = Zelk::IO::combine_path(system, L"Library");
    std::filesystem::create_directories(std::filesystem::path(library));
    PVNLib::LibraryStructure structure(Zelk::IO::combine_path(system, L"LibraryStructure.xml"),
                                       Zelk::IO::combine_path(system, L"Library.xml"));
    structure.put_group({Zelk::LocalizedString(L"Textures"), 1, PVNLib::FilterType(PVNLib::FilterType::TEXTURE), 1});
    structure.put_group({Zelk::LocalizedString(L"Patterns"), 2, PVNLib::FilterType(PVNLib::FilterType::TEXTURE), 2});
    for (const FixtureCategory& category : fixture_categories())
        structure.put_category({Zelk::LocalizedString(category.name), category.id, category.group});
    for (const FixtureFilter& entry : fixture_filters())
    {
        PVNLib::FilterInfo filter;
        PVNLib::Version version;
        const std::wstring path = examples_folder + L"/filters/" + entry.example;
        if (filter.load(path, version) != PVNLib::FILTER_READ_OK)
            throw Zelk::StateError(L"The example filter " + path + L" did not load.");
        filter.set_localized_name(Zelk::LocalizedString(entry.name));
        filter.set_description(Zelk::LocalizedString(entry.description));
        filter.set_keywords(Zelk::LocalizedString(entry.keywords));
        filter.set_author(L"Parvane");
        PVNLib::LibraryFilterInfo::save_as_library_file(filter, entry.id, 1, library);
        structure.set_filter_info(entry.id, 1, 10, Zelk::LocalizedString(entry.name), L"Parvane", entry.category);
    }
    structure.save_structure();
    structure.save_library();
    // The version stamp of this program: the shipped library does not replace the fixture.
    const PVNLib::Version& version = PVNLib::get_application_version();
    std::uint8_t stamp[8];
    for (int i = 0; i < 4; ++i)
    {
        stamp[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(version.get_major()) >> (8 * i));
        stamp[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(version.get_minor()) >> (8 * i));
    }
    Zelk::IO::replace_file_contents(Zelk::IO::combine_path(system, L"Version"), stamp, sizeof stamp);
}

} // namespace ParvaneTest
