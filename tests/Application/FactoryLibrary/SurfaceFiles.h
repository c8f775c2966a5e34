// Reading and changing a factory filter's file as text: the filter type its root holds, and its presets' map
// type (the channel a preset exports).
#pragma once

#include <string>

namespace FactorySurfaceFiles
{

// The filter type the root of the filter file holds, -1 where the file names none.
inline int filter_type(const std::string& text)
{
    const std::string tag = "<FilterType value=\"";
    const std::size_t at = text.find(tag);
    if (at == std::string::npos)
        return -1;
    std::size_t end = at + tag.size();
    if (end < text.size() && text[end] == '-')
        ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    if (text.compare(end, 3, "\"/>") != 0 || end == at + tag.size())
        return -1;
    return std::stoi(text.substr(at + tag.size(), end - at - tag.size()));
}

// The text with every map_type="<digits>" attribute set to the given number.
inline std::string with_map_type(std::string text, int map_type)
{
    const std::string name = "map_type=\"";
    for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
    {
        std::size_t end = at + name.size();
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        if (end == at + name.size() || end >= text.size() || text[end] != '"')
            continue;
        text.replace(at + name.size(), end - at - name.size(), std::to_string(map_type));
    }
    return text;
}

} // namespace FactorySurfaceFiles
