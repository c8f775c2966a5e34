// The manifest of the factory library (resources/FactoryLibrary/Manifest.txt): its groups, categories and filters,
// read and checked. Shared by the tool that writes the library and by the tests that load it.
#pragma once

#include "PVNLib/Core/Version.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace FactoryManifest
{

namespace fs = std::filesystem;
using Zelk::Strings::format;

// Reads the factory library's manifest into plain records and checks them against the example
// files on disk. read_manifest turns the text into a Manifest of groups, categories and filter
// entries, looking at one line at a time. check_manifest must run after it, because only there are
// ids compared, references resolved and each entry given its category from its folder. Both report
// a problem by throwing through fail, so a caller gets no partial manifest from read_manifest,
// while check_manifest may already have filled in some categories when it throws.
struct Group
{
    std::int32_t id = 0;
    std::uint32_t type = PVNLib::FilterType::TEXTURE;
    std::int32_t order = 0;
    std::wstring name;
};

// A category belongs to one group by id and owns one family folder. The folder text must equal
// what family_folder returns for its filters, so a category for files at the top of the examples
// is written with the folder ".".
struct Category
{
    std::int32_t id = 0;
    std::int32_t group = 0;
    std::string folder;
    std::wstring name;
};

struct Entry
{
    std::int32_t id = 0;
    std::string file;
    // No manifest line sets this. It stays 0 after read_manifest, and check_manifest fills it from
    // the first folder of the file.
    std::int32_t category = 0;
    std::wstring name;
    std::wstring keywords;
    std::wstring description;
    // The line of the "filter" key, kept so that check_manifest can still point at the place in
    // the manifest after the text is gone.
    int line = 0;
};

struct Manifest
{
    std::vector<Group> groups;
    std::vector<Category> categories;
    std::vector<Entry> entries;
};

[[noreturn]] inline void fail(const std::wstring& message)
{
    throw Zelk::RuntimeError(message);
}

// Accepts a whole text that is a number from 1 to 2147483647. "12a" fails because stol uses only
// two of its three characters, and "0" fails because ids start at 1. The group's order goes
// through here too, so it also starts at 1.
inline std::int32_t parse_id(const std::string& text, int line)
{
    std::size_t used = 0;
    long value = 0;
    try
    {
        value = std::stol(text, &used);
    }
    catch (const std::exception&)
    {
        // A text without digits or beyond the range of long leaves value at 0, so the test below
        // rejects it with the same message as other bad numbers. This also covers an empty text,
        // where used equals the size.
        used = 0;
    }
    if (used != text.size() || value <= 0 || value > 0x7FFFFFFF)
        fail(format(L"Manifest line %i: \"%ls\" is no positive number.", line, Zelk::Strings::from_utf8(text).c_str()));
    return static_cast<std::int32_t>(value);
}

// The family folder of a filter file: its first path component, "." for a file at the top.
inline std::string family_folder(const std::string& file)
{
    const std::size_t slash = file.find('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

inline Manifest read_manifest(const fs::path& path)
{
    std::ifstream stream(path);
    if (!stream)
        fail(format(L"Could not open the manifest \"%ls\".", path.wstring().c_str()));
    Manifest manifest;
    std::string text;
    int line = 0;
    // Cuts leading words at blanks and keeps the remainder of the line whole, so that names may
    // hold blanks: "3 texture 1 Wood and Stone" with a count of 3 gives "3", "texture", "1" and
    // "Wood and Stone".
    const auto words = [](const std::string& rest, std::size_t count) {
        std::istringstream in(rest);
        std::vector<std::string> parts;
        std::string word;
        while (parts.size() < count && in >> word)
            parts.push_back(word);
        std::string tail;
        std::getline(in >> std::ws, tail);
        parts.push_back(tail);
        return parts;
    };
    while (std::getline(stream, text))
    {
        ++line;
        // A file with Windows line ends read without translation keeps the "\r", which would
        // otherwise end up in the last name or file of the line.
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        const std::size_t start = text.find_first_not_of(" \t");
        if (start == std::string::npos || text[start] == '#')
            continue;
        const std::size_t space = text.find_first_of(" \t", start);
        const std::string key = text.substr(start, space == std::string::npos ? std::string::npos : space - start);
        const std::string rest = space == std::string::npos ? std::string() : text.substr(space + 1);
        if (key == "group")
        {
            const std::vector<std::string> parts = words(rest, 3);
            if (parts[3].empty() || (parts[1] != "texture" && parts[1] != "effect"))
                fail(format(L"Manifest line %i: a group is \"group <id> <texture|effect> <order> <name>\".", line));
            manifest.groups.push_back({parse_id(parts[0], line),
                                       parts[1] == "texture" ? PVNLib::FilterType::TEXTURE : PVNLib::FilterType::EFFECT,
                                       parse_id(parts[2], line), Zelk::Strings::from_utf8(parts[3])});
        }
        else if (key == "category")
        {
            const std::vector<std::string> parts = words(rest, 3);
            if (parts[3].empty())
                fail(format(L"Manifest line %i: a category is \"category <id> <group> <folder> <name>\".", line));
            manifest.categories.push_back(
                {parse_id(parts[0], line), parse_id(parts[1], line), parts[2], Zelk::Strings::from_utf8(parts[3])});
        }
        else if (key == "filter")
        {
            const std::vector<std::string> parts = words(rest, 1);
            // The file must be relative, as it is later appended to the examples folder. The
            // search for ".." looks at the whole text, so a name such as "a..b" is refused as
            // well.
            if (parts[1].empty() || parts[1].find("..") != std::string::npos || parts[1].front() == '/')
                fail(format(L"Manifest line %i: a filter is \"filter <id> <file below the examples>\".", line));
            Entry entry;
            entry.id = parse_id(parts[0], line);
            entry.file = parts[1];
            entry.line = line;
            manifest.entries.push_back(entry);
        }
        else if (key == "name" || key == "keywords" || key == "description")
        {
            if (manifest.entries.empty())
                fail(format(L"Manifest line %i: \"%hs\" before the first filter.", line, key.c_str()));
            std::wstring value = Zelk::Strings::from_utf8(rest);
            const std::size_t first = value.find_first_not_of(L" \t");
            value = first == std::wstring::npos ? std::wstring() : value.substr(first);
            // These keys describe the latest "filter" line, so their order among themselves is
            // free but they must follow their filter. A repeated key replaces the earlier text,
            // and an empty one is stored here and refused by check_manifest.
            Entry& entry = manifest.entries.back();
            (key == "name" ? entry.name : key == "keywords" ? entry.keywords : entry.description) = value;
        }
        else
            fail(format(L"Manifest line %i: unknown key \"%hs\".", line, key.c_str()));
    }
    return manifest;
}

// Every id unique, every reference known, every text given, every family folder a category with a filter.
inline void check_manifest(Manifest& manifest, const fs::path& examples)
{
    std::set<std::int32_t> groups;
    for (const Group& group : manifest.groups)
        if (!groups.insert(group.id).second)
            fail(format(L"Manifest: group %i is listed twice.", group.id));
    // Maps each folder to its category, which is how entries find theirs below. A second category
    // for a folder would make that choice ambiguous, so emplace refusing the key is an error.
    std::map<std::string, std::int32_t> category_of_folder;
    std::set<std::int32_t> categories;
    for (const Category& category : manifest.categories)
    {
        if (!categories.insert(category.id).second)
            fail(format(L"Manifest: category %i is listed twice.", category.id));
        if (groups.count(category.group) == 0)
            fail(format(L"Manifest: category %i names the unknown group %i.", category.id, category.group));
        if (!category_of_folder.emplace(category.folder, category.id).second)
            fail(format(L"Manifest: the folder \"%hs\" has two categories.", category.folder.c_str()));
    }
    std::set<std::int32_t> ids;
    std::set<std::string> files;
    std::set<std::int32_t> used_categories;
    for (Entry& entry : manifest.entries)
    {
        if (!ids.insert(entry.id).second)
            fail(format(L"Manifest line %i: the library id %i is used twice.", entry.line, entry.id));
        if (!files.insert(entry.file).second)
            fail(format(L"Manifest line %i: \"%hs\" is listed twice.", entry.line, entry.file.c_str()));
        if (entry.name.empty() || entry.keywords.empty() || entry.description.empty())
            fail(format(L"Manifest line %i: \"%hs\" needs a name, keywords and a description.", entry.line,
                        entry.file.c_str()));
        if (!fs::is_regular_file(examples / entry.file))
            fail(format(L"Manifest line %i: no file \"%hs\" among the examples.", entry.line, entry.file.c_str()));
        const auto category = category_of_folder.find(family_folder(entry.file));
        if (category == category_of_folder.end())
            fail(format(L"Manifest line %i: no category for the folder of \"%hs\".", entry.line, entry.file.c_str()));
        // The one change made to the manifest. For "Wood/Oak.x" the folder is "Wood", and the
        // entry takes the id of the category listed with that folder.
        entry.category = category->second;
        used_categories.insert(entry.category);
    }
    // The opposite direction of the entry loop: a folder on disk that no listed filter uses is
    // found here. Only the direct subfolders of the examples count, since a category is chosen by
    // the first path component.
    for (const fs::directory_entry& folder : fs::directory_iterator(examples))
        if (folder.is_directory())
        {
            const auto category = category_of_folder.find(folder.path().filename().string());
            if (category == category_of_folder.end() || used_categories.count(category->second) == 0)
                fail(format(L"Manifest: the family folder \"%ls\" has no category with a filter.",
                            folder.path().filename().wstring().c_str()));
        }
    // Catches categories the folder loop can't see, such as one for "." or for a folder that does
    // not exist.
    for (const Category& category : manifest.categories)
        if (used_categories.count(category.id) == 0)
            fail(format(L"Manifest: category %i has no filter.", category.id));
}

} // namespace FactoryManifest
