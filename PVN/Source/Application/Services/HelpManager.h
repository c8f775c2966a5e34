// Help topics by number: a page of the local help installed with the program (the folder "Help" of the
// programs' Resources, written in resources/help of the source tree) or, with the preference UseWikiHelp, a page of the web help wiki, opened in the
// user's browser.
#pragma once

#include "Zelk_Core/Object.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Controls
{
class Control;
}

namespace PVN
{

class HelpManager : public Zelk::Object, public Zelk::Features::NonCopyable
{
public:
    // Shows the web help's prompt for the address over the parent; whether it is to be shown again.
    using Prompt = std::function<bool(Controls::Control* parent, const std::wstring& address)>;

    enum Source : std::int32_t
    {
        LOCAL_HELP = 0,
        WIKI_HELP = 1,
    };

    // The topics whose page the caller's two words name: a remapper's page by its two kinds, a component's page
    // by its name and its palette group.
    static constexpr std::int32_t REMAPPER_TOPIC = 9;
    static constexpr std::int32_t COMPONENT_TOPIC = 22;

    // The local help lies in "<folder>/Help" (the application gives its Resources folder); the wiki on the web
    // site's host.
    HelpManager(std::int32_t source, const std::wstring& folder, const std::wstring& site_host);
    ~HelpManager() override;
    void release() override;
    void dispose() override;

    std::int32_t get_source() const { return m_source; }

    // Opens the topic's page for the control's window. Topic 9 (a remapper) takes the two connection types,
    // topic 22 (a component) its name and category.
    void show_help(Controls::Control* parent, std::int32_t topic, const std::wstring& first,
                   const std::wstring& second);
    // ArgumentError "Invalid Topic Id %i." for a topic without a page.
    std::wstring get_help_address(std::int32_t topic, const std::wstring& first, const std::wstring& second) const;
    // Every topic id that has a page.
    static std::vector<std::int32_t> get_topics();
    // Installs the web help's prompt for every help manager (the program installs its dialog); without one the
    // page opens at once.
    static void install_prompt(Prompt prompt);
    // In wiki mode first the prompt (while the preference ShowBetaHelpStub asks for it); a local page that is
    // missing says "Parvane help file is missing or corrupt.\nPlease reinstall Parvane." and names the page.
    void open_help_address(Controls::Control* parent, const std::wstring& address);

private:
    std::int32_t m_source;
    std::wstring m_help_folder;
    std::wstring m_wiki_base;
};

} // namespace PVN
