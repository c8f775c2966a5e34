// What the filter editor's menu commands offer to the areas that open a help page: a topic over the window. The
// menu commands implement it. UI thread only.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

class EditorHelpTopics
{
public:
    virtual ~EditorHelpTopics() = default;

    // The texts fill the topic's placeholders (empty: none).
    virtual void show_help_topic(std::int32_t topic, const std::wstring& first, const std::wstring& second) = 0;
};

} // namespace PVN
