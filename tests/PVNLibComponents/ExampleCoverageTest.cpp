// Every component class a filter file can hold appears in at least one example filter that an example task
// list renders and whose result has its reference picture (which the gallery then shows). The test lists the
// classes no such example uses.
#include "PVNLibComponents/ComponentBench.h"
#include "PVNLibComponents/TestProgramClasses.h"

#include "PVNLib/Graph/ClassInfo.h"
#include "PVNLib/Graph/ComponentRegistry.h"
#include "PVNLib/Graph/FilterFileSchema.h"
#include "PVNLib/Core/Serialization.h"

#include "Zelk_IO/File.h"

#include "support/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{

using ParvaneTests::narrow;

// Adds the names of the components (and custom classes) an item holds, at any depth: the filter's own
// components, those of its groups and the group and script classes it defines.
void collect_classes(const PVNLib::Serialization::DataItem& item, std::set<std::wstring>& used)
{
    const bool lists_classes = item.get_name() == L"Components" || item.get_name() == L"CustomClasses";
    for (const PVNLib::Serialization::DataItem& child : item.get_items())
    {
        if (lists_classes)
            used.insert(child.get_name());
        collect_classes(child, used);
    }
    for (const auto& [name, child] : item.get_unique_items())
    {
        if (lists_classes)
            used.insert(name);
        collect_classes(child, used);
    }
}

// The value of the first attribute `name="..."` in the text from `from` to `to`; empty when there is none.
std::string attribute(const std::string& text, std::size_t from, std::size_t to, const std::string& name)
{
    const std::size_t at = text.find(name + "=\"", from);
    if (at == std::string::npos || at >= to)
        return std::string();
    const std::size_t begin = at + name.size() + 2;
    return text.substr(begin, text.find('"', begin) - begin);
}

// The example filters a task list renders into a result that has its reference picture.
std::set<std::string> filters_with_references()
{
    const std::filesystem::path examples = PARVANE_EXAMPLES_DIR;
    std::set<std::string> filters;
    for (const auto& entry : std::filesystem::directory_iterator(examples / "tasks"))
    {
        const std::string text = ParvaneTest::read_text(entry.path());
        for (std::size_t task = text.find("<Task>"); task != std::string::npos; task = text.find("<Task>", task + 1))
        {
            const std::size_t end = text.find("</Task>", task);
            const std::string result = attribute(text, text.find("<Result ", task), end, "path");
            const std::string filter = attribute(text, text.find("<Filter ", task), end, "value");
            const std::filesystem::path reference = examples.parent_path() / "tests/data/references" /
                                                    entry.path().stem() / std::filesystem::path(result).filename();
            if (!result.empty() && !filter.empty() && std::filesystem::is_regular_file(reference))
                filters.insert((examples.parent_path() / filter).lexically_normal().string());
        }
    }
    return filters;
}

// The class names of the components the rendered example filters hold, read through the filter schema.
std::set<std::wstring> classes_used_by_examples()
{
    std::set<std::wstring> used;
    for (const std::string& path : filters_with_references())
    {
        SCOPED_TRACE(path);
        Zelk::IO::File file(Zelk::Strings::from_utf8(path), Zelk::IO::File::mode_read);
        PVNLib::Serialization::XMLSerializer serializer(PVNLib::get_filter_schema());
        const std::unique_ptr<PVNLib::Serialization::DataItem> filter = serializer.read(file, false);
        file.release();
        collect_classes(*filter, used);
    }
    return used;
}

TEST(ExampleCoverage, EveryStorableClassHasAnExampleFilter)
{
    const std::set<std::wstring> used = classes_used_by_examples();
    std::string missing;
    const auto check = [&](const std::wstring& name, const PVNLib::ClassInfo* info) {
        // Classes a filter file cannot hold (the engine's own service components) need no example.
        if ((info != nullptr && info->get_serialization_kind() == 0) || ParvaneTests::is_test_program_class(name))
            return;
        if (used.count(name) == 0)
            missing += narrow(name) + "\n";
    };
    for (const auto& [name, functions] : PVNLib::get_component_class_registry().get_entries())
        check(name, &functions.get_class_info_static());
    for (const auto& [name, functions] : PVNLib::get_nonrenderable_class_registry().get_entries())
        check(name, &functions.get_class_info_static());
    for (const auto& entry : PVNLib::get_custom_component_class_registry().get_entries())
        check(entry.first, nullptr);
    EXPECT_EQ(missing, "") << "classes that no example filter uses";
}

} // namespace
