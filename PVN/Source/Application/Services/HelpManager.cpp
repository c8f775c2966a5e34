#include "Application/Services/HelpManager.h"

#include "Application/Services/MessageBoxes.h"
#include "Application/Services/UserInterfaceHelpers.h"
#include "Application/Services/ServicesHost.h"

#include "Controls/Control.h"

#include "PVNCommon/Preferences/Preferences.h"

#include "Zelk_Core/CallErrors.h"
#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_IO/Utils.h"

#include <cwchar>
#include <map>
#include <utility>

namespace PVN
{

namespace
{

struct Topic
{
    const wchar_t* local_page;
    // Null: the topic has no wiki page.
    const wchar_t* wiki_page;
};

const std::map<std::int32_t, Topic>& topics()
{
    static const std::map<std::int32_t, Topic> table = {
        {0, {L"/index.html", L""}},
        {1, {L"/FilterControls/Presets.html", L"Presets"}},
        {2, {L"/FilterControls/Settings.html", L"Settings"}},
        {3, {L"/FilterControls/Lighting.html", L"Lighting"}},
        {4, {L"/FilterControls/About.html", L"About"}},
        {5, {L"/FilterControls/RandomizerSettings.html", L"Randomizer_Settings"}},
        {6, {L"/Library/FilterLibraryBrowser.html", L"Filter_Library_Browser"}},
        {7, {L"/Editor/FilterEditor.html", L"Filter_Editor"}},
        {8, {L"/Components/Components.html", L"Components"}},
        {HelpManager::REMAPPER_TOPIC, {L"/Components/Remappers/Remapper%lsTo%ls.html", L"Remapper_%ls_to_%ls"}},
        {10, {L"/FilterControls/FilterControls.html", L"Filter_Controls"}},
        {11, {L"/Editor/FilterInfo.html", L"Filter_Info"}},
        {12, {L"/Library/SubmitWizard.html", L"Submit_Wizard"}},
        {13, {L"/Miscellaneous/FixingFilterProblems.html", L"Fixing_Filter_Problems"}},
        {14, {L"/MainWindow/HDRIImport.html", L"HDRI_Import"}},
        {15, {L"/Options/InterfaceOptions.html", L"Interface_Options"}},
        {16, {L"/Options/FilterEditorOptions.html", L"Filter_Editor_Options"}},
        {17, {L"/Options/RenderingOptions.html", L"Rendering_Options"}},
        {18, {L"/Options/ScriptsOptions.html", L"Scripts_Options"}},
        {19, {L"/Options/GammaOptions.html", L"Gamma_Options"}},
        {20, {L"/Options/OnlineOptions.html", L"Online_Options"}},
        {21, {L"/Miscellaneous/DiscreteFilters.html", L"Discrete_Filters"}},
        {HelpManager::COMPONENT_TOPIC, {L"/Components/%ls/%ls.html", L"%ls"}},
        {23, {L"/Components/ConnectionWarning.html", L"Control_Warning"}},
        {24, {L"/MainWindow/NewImage.html", L"New_Image"}},
        {25, {L"/Editor/OrderOfControls.html", L"Order_of_Controls"}},
        {26, {L"/MainWindow/ConfigureChannelsDialog.html", L"Configure_Channels"}},
        {27, {L"/MainWindow/Export.html", L"Export_Channels"}},
        {28, {L"/Editor/OrderOfInputs.html", nullptr}},
        {29, {L"/Editor/Overrides.html", L"Overrides"}},
        {30, {L"/Library/FilterUpdates.html", L"Filter_Updates"}},
        {33, {L"/Scripting/InputEditor.html", L"Input_Editor.html"}},
        {34, {L"/Scripting/ScriptSettings.html", L"Script_Settings"}},
        {35, {L"/Editor/InputCacheSettings.html", L"Input_Cache_Settings"}},
        {36, {L"/Miscellaneous/Non-SeamlessComponents.html", L"NonSeamless_Components"}},
        {37, {L"/Scripting/UnsafeScripts.html", L"Unsafe_Scripts"}},
        {38, {L"/MainWindow/AntiAliasingMenu.html", L"Anti_Aliasing_Menu"}},
        {39, {L"/FilterControls/OcclusionSettings.html", L"Occlusion_Settings"}},
        {40, {L"/Miscellaneous/ColorPicker.html", L"Color_Picker"}},
        {41, {L"/Miscellaneous/OcclusionAdjustments.html", L"Occlusion_Adjustments"}},
        {42, {L"/Miscellaneous/CurveEditor.html", L"Curve_Editor"}},
        {43, {L"/Editor/Groups.html", nullptr}},
        {44, {L"/Components/ConnectionWarning.html", L"Group_Warning"}},
        {45, {L"/Editor/Instances.html", L"Group_Instance"}},
        {46, {L"/MainWindow/ImportedImages.html", L"Imported_Images"}},
        {47, {L"/MainWindow/Projects.html", L"Projects"}},
        {48, {L"/MainWindow/ArtboardProperties.html", L"Artboard_Properties"}},
        {49, {L"/MainWindow/ImportFiltersINtoProject.html", L"Import_Filters_Into_Project"}},
    };
    return table;
}

const wchar_t* const LOCAL_PREFIX = L"file://";
const wchar_t* const MISSING_PAGE_MESSAGE = L"Parvane help file is missing or corrupt.\nPlease reinstall Parvane.";

HelpManager::Prompt& installed_prompt()
{
    static HelpManager::Prompt prompt;
    return prompt;
}

std::wstring without_spaces(std::wstring text)
{
    std::erase(text, L' ');
    return text;
}

} // namespace

HelpManager::HelpManager(std::int32_t source, const std::wstring& folder, const std::wstring& site_host)
    : m_source(source), m_help_folder(Zelk::IO::combine_path(folder, L"Help"))
{
    std::wstring host = site_host;
    while (!host.empty() && host.back() == L'/')
        host.pop_back();
    // Over TLS: the pages open in the user's browser.
    m_wiki_base = L"https://" + host + L"/helpwiki/index.php/";
}

HelpManager::~HelpManager()
{
    prepare_destruction();
}

void HelpManager::release()
{
    Zelk::Object::release();
}

void HelpManager::dispose()
{
}

std::wstring HelpManager::get_help_address(std::int32_t topic, const std::wstring& first,
                                           const std::wstring& second) const
{
    const auto found = topics().find(topic);
    if (found == topics().end() || (m_source == WIKI_HELP && found->second.wiki_page == nullptr))
        throw Zelk::ArgumentError(Zelk::Strings::format(L"Invalid Topic Id %i.", topic));
    if (m_source == WIKI_HELP)
    {
        if (topic == REMAPPER_TOPIC)
            return m_wiki_base + Zelk::Strings::format(found->second.wiki_page, first.c_str(), second.c_str());
        if (topic == COMPONENT_TOPIC)
            return m_wiki_base + first;
        return m_wiki_base + found->second.wiki_page;
    }
    std::wstring page = found->second.local_page;
    if (topic == REMAPPER_TOPIC)
        page = Zelk::Strings::format(found->second.local_page, first.c_str(), second.c_str());
    else if (topic == COMPONENT_TOPIC)
        page = Zelk::Strings::format(found->second.local_page, without_spaces(second).c_str(), first.c_str());
    return LOCAL_PREFIX + m_help_folder + page;
}

void HelpManager::install_prompt(Prompt prompt)
{
    installed_prompt() = std::move(prompt);
}

std::vector<std::int32_t> HelpManager::get_topics()
{
    std::vector<std::int32_t> result;
    for (const auto& [topic, pages] : topics())
        result.push_back(topic);
    return result;
}

void HelpManager::show_help(Controls::Control* parent, std::int32_t topic, const std::wstring& first,
                            const std::wstring& second)
{
    open_help_address(parent, get_help_address(topic, first, second));
}

void HelpManager::open_help_address(Controls::Control* parent, const std::wstring& address)
{
    const Controls::NativeHandle handle = get_window_handle(parent);
    if (m_source == WIKI_HELP)
    {
        PVNCommon::Preferences& preferences = ServicesHost::get().get_preferences();
        if (preferences.get_show_beta_help_stub() && installed_prompt())
            preferences.set_show_beta_help_stub(installed_prompt()(parent, address));
        else
            open_url(address, handle, true);
        return;
    }
    // A local page is a file of the installation: a missing one, or one the desktop refuses as an address, means a
    // damaged installation.
    const auto tell_missing = [&] {
        show_message_box(handle, MISSING_PAGE_MESSAGE, MESSAGE_BUTTONS_OK, MESSAGE_ICON_FAILURE, MESSAGE_NO_FLAGS,
                         MESSAGE_DEFAULT_FIRST);
    };
    if (!Zelk::IO::file_exists(address.substr(std::wcslen(LOCAL_PREFIX))))
        return tell_missing();
    try
    {
        open_url(address, handle, true);
    }
    catch (const Zelk::CarbonCallError&)
    {
        tell_missing();
    }
}

} // namespace PVN
