// How the options dialog's controls stand for the options: the "Multi-pass preview" items and the pass counts
// and modes of the options, the three-way choices, the proxy port as typed, and the start pages.
#pragma once

#include <cstdint>
#include <string>

namespace PVN
{

class OptionsMapping
{
public:
    // Items of "Multi-pass preview": "3 Passes", "4 Passes", "5 Passes", "Legacy", "Off".
    static constexpr std::int32_t PASSES_ITEMS = 5;
    // The pass count written for an item; -1 for none.
    static std::int32_t get_pass_count(std::int32_t item);
    // The item that shows a progressive mode (0 to 4); -1 for a mode above 4 (the combo box is left as it is).
    static std::int32_t get_passes_item(std::int32_t mode);

    // The number the port text writes: white space skipped, then the digits up to the first other character;
    // 0 without digits. The whole number, however long (saturated far above any port).
    static std::uint64_t read_port(const std::wstring& text);
    // The port written on OK: 8080 for 0, at most 65535.
    static std::uint32_t get_written_port(const std::wstring& text);
    // The check of OK with "Use proxy": empty when the host and port are acceptable, else the message.
    static std::wstring check_proxy(const std::wstring& host, const std::wstring& port);

    // Start pages: 0 Interface, 1 Filter Editor, 2 Scripts, 3 Gamma, 4 Rendering, 5 Online; the index of the
    // tab (in the order Interface, Filter Editor, Rendering, Scripts, Gamma, Online), or -1 for another page.
    static std::int32_t get_tab_of_page(std::uint32_t page);
    // The help link's text and topic of a tab.
    static const wchar_t* get_help_text(std::int32_t tab);
    static std::int32_t get_help_topic(std::int32_t tab);
};

} // namespace PVN
