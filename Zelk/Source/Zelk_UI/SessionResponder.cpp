/*
 * Feeds scripted answers to panels and message boxes. The constructor parses the script into a
 * queue; m_next walks it forward and is shared by both kinds of dialog, so the script must follow
 * the order in which the program opens them. A panel request may first look at the head through
 * shows_panel; answer_panel and answer_message each take one answer through next and report the
 * outcome.
 */
#include "Zelk_UI/SessionResponder.h"

#include "Zelk_Core/Strings.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace Zelk
{

namespace
{

std::string narrow(const std::wstring& text)
{
    return Strings::to_utf8(text);
}

} // namespace

void SessionResponder::report(const std::string& text)
{
    std::fprintf(stderr, "session responder: %s\n", text.c_str());
    std::fflush(stderr);
}

SessionResponder* SessionResponder::instance()
{
    // The initializer runs once, at the first call, so later changes of the environment have no
    // effect; a null result is kept as well.
    static std::unique_ptr<SessionResponder> responder = []() -> std::unique_ptr<SessionResponder> {
        const char* path = std::getenv("PARVANE_SESSION_RESPONSES");
        if (path == nullptr || *path == '\0')
            return nullptr;
        std::ifstream file(path);
        if (!file)
        {
            report(std::string("cannot read the script '") + path + "'; every dialog gets the safe answer");
            // An empty script still gives a responder, not null, so dialogs are answered with
            // their defaults instead of opening.
            return std::make_unique<SessionResponder>(std::string());
        }
        std::stringstream text;
        text << file.rdbuf();
        return std::make_unique<SessionResponder>(text.str());
    }();
    return responder.get();
}

SessionResponder::SessionResponder(const std::string& script)
{
    std::istringstream lines(script);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        Answer answer;
        // The extraction fails on a blank line; when it succeeds the word has at least one
        // character, so front() is valid.
        if (!(words >> answer.kind) || answer.kind.front() == '#')
            continue;
        if (answer.kind == "button")
        {
            std::string title;
            // The title is the rest of the line, inner spaces included: "button Save As" gives the
            // one value "Save As".
            std::getline(words >> std::ws, title);
            answer.values.push_back(title);
        }
        else
        {
            for (std::string word; words >> word;)
                answer.values.push_back(word);
        }
        m_answers.push_back(std::move(answer));
    }
}

std::optional<SessionResponder::Answer> SessionResponder::next(const char* kind, const std::wstring& request)
{
    if (m_next >= m_answers.size())
    {
        report("no answer left for " + narrow(request));
        return std::nullopt;
    }
    // The answer is used up even when its kind does not fit, so the next request reads the line
    // after it.
    Answer answer = m_answers[m_next++];
    const bool fits = std::string(kind) == "panel"
                          ? answer.kind == "file" || answer.kind == "files" || answer.kind == "cancel"
                          : answer.kind == "button";
    if (!fits)
    {
        report("the answer '" + answer.kind + "' does not fit " + narrow(request));
        return std::nullopt;
    }
    return answer;
}

bool SessionResponder::shows_panel(const std::wstring& title)
{
    // Any other head stays in the queue for answer_panel.
    if (m_next >= m_answers.size() || m_answers[m_next].kind != "show")
        return false;
    ++m_next;
    report("panel '" + narrow(title) + "': shown");
    return true;
}

std::vector<std::wstring> SessionResponder::answer_panel(const std::wstring& title, bool several)
{
    const std::optional<Answer> answer = next("panel", L"the panel '" + title + L"'");
    std::vector<std::wstring> paths;
    // Without several only the first path is kept; a cancel line or a missing answer leaves paths
    // empty.
    if (answer)
        for (const std::string& value : answer->values)
            if (paths.empty() || several)
                paths.push_back(Strings::from_utf8(value));
    std::string told = "panel '" + narrow(title) + "':";
    for (const std::wstring& path : paths)
        told += " " + narrow(path);
    report(told + (paths.empty() ? " cancelled" : ""));
    return paths;
}

std::size_t SessionResponder::answer_message(const std::wstring& message, const std::vector<std::wstring>& buttons,
                                             std::size_t default_button)
{
    const std::optional<Answer> answer = next("button", L"the message '" + message + L"'");
    std::size_t chosen = default_button;
    if (answer)
    {
        const std::wstring title = Strings::from_utf8(answer->values.empty() ? std::string() : answer->values.front());
        bool found = false;
        // Titles must match exactly and the first match wins: "Cancel" among Save and Cancel gives
        // 1. Without a match default_button stands.
        for (std::size_t i = 0; i < buttons.size() && !found; ++i)
            if (buttons[i] == title)
            {
                chosen = i;
                found = true;
            }
        if (!found)
            report("the message '" + narrow(message) + "' has no button '" + narrow(title) + "'");
    }
    report("message '" + narrow(message) + "': button " + std::to_string(chosen));
    return chosen;
}

} // namespace Zelk
