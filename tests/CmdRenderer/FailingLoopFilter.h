// A filter text whose every sample fails, made from the example flat colour filter: a loop whose accumulated
// slave takes another accumulated slave of the same loop as its initial value.
#pragma once

#include <cstddef>
#include <string>

namespace ParvaneTest
{

inline std::string failing_loop_filter(const std::string& flat_color)
{
    std::string filter = flat_color;
    const std::size_t begin = filter.find("\t\t\t<PBRAlbedo");
    const std::string type = "<FilterType value=\"2\"/>";
    const std::size_t end = filter.find(type) + type.size();
    filter.replace(begin, end - begin, "\t\t\t<Source source=\"loop\"/>\n\t\t\t<FilterType value=\"0\"/>");
    const std::string components = "\t\t<Loop id=\"loop\">\n\t\t\t<Accumulator source=\"first\"/>\n"
                                   "\t\t\t<Iterations value=\"2\"/>\n\t\t</Loop>\n"
                                   "\t\t<LoopAccumulated id=\"first\" master=\"loop\">\n"
                                   "\t\t\t<Initial source=\"second\" red=\"0\" green=\"0\" blue=\"0\" alpha=\"1\"/>\n"
                                   "\t\t\t<IterationPreview value=\"2\"/>\n"
                                   "\t\t</LoopAccumulated>\n"
                                   "\t\t<LoopAccumulated id=\"second\" master=\"loop\">\n"
                                   "\t\t\t<Initial red=\"0\" green=\"0\" blue=\"0\" alpha=\"1\"/>\n"
                                   "\t\t\t<IterationPreview value=\"2\"/>\n\t\t</LoopAccumulated>\n";
    filter.insert(filter.find("\t</Components>"), components);
    const std::string map_type = "map_type=\"10\"";
    filter.replace(filter.find(map_type), map_type.size(), "map_type=\"1\"");
    return filter;
}

} // namespace ParvaneTest
