// Answers the program's modal dialogs from a script while a session test drives it, so that no
// session waits on a dialog nobody can see. Active only when the environment variable
// PARVANE_SESSION_RESPONSES names the script, a text file of one answer per line, used in order:
//   file <path>        an open or save panel chooses the path (an open panel takes more per line:
//                      "files <path> <path> ..."; paths hold no spaces); a save panel's type list then
//                      takes the type of the path's extension, as after a person's choice
//   cancel             a panel is cancelled
//   show               a panel shows as it would to a person (the session answers it with real input); it
//                      tells its title, folder and type list on standard error
//   button <title>     a message box presses the button with the title
// Blank lines and lines starting with "#" are skipped. Every request and its answer are written to
// standard error; a request the script does not answer (none left, or an answer of the other
// kind) is reported there too and gets the safe answer: a cancelled panel, the message box's
// default button.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Zelk
{

class SessionResponder
{
public:
    // The responder of the process: null unless the environment names a script (read once).
    static SessionResponder* instance();
    // A responder over the script's text (tests).
    explicit SessionResponder(const std::string& script);

    // Whether the panel titled title is to show: the next answer is "show", which it takes.
    bool shows_panel(const std::wstring& title);
    // The paths an open (several = true) or save panel titled title answers; empty for cancel.
    std::vector<std::wstring> answer_panel(const std::wstring& title, bool several);
    // A line on standard error, as every request and answer is told.
    static void report(const std::string& text);
    // The index of the button a message box presses; default_button when unanswered.
    std::size_t answer_message(const std::wstring& message, const std::vector<std::wstring>& buttons,
                               std::size_t default_button);

private:
    struct Answer
    {
        std::string kind;
        std::vector<std::string> values;
    };
    std::optional<Answer> next(const char* kind, const std::wstring& request);

    std::vector<Answer> m_answers;
    std::size_t m_next = 0;
};

} // namespace Zelk
