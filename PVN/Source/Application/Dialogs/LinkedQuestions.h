// The questions and notices of the application's own message box that carry a help link under their text: the
// HDR clipping question before saving, and the question and refusal of a filter with unsafe scripts. Each is
// shown with its kind's buttons, its link text and the help topic the link opens.
#pragma once

#include <cstdint>

namespace Controls
{
class Control;
}

namespace PVN
{

struct LinkedQuestion
{
    // A MessageBoxKinds kind.
    std::int32_t kind;
    const wchar_t* message;
    const wchar_t* link_text;
    std::int32_t help_topic;
    // Return presses the negative button: where the affirmative answer lets something unsafe in.
    bool negative_default = false;
};

namespace LinkedQuestions
{

// Saving to an HDR file format while HDR clipping is on (the browser and the filter editor): Yes saves.
extern const LinkedQuestion HDR_CLIPPING;
// Opening a filter with unsafe scripts while the option asks first: Yes opens, Return answers No.
extern const LinkedQuestion UNSAFE_SCRIPTS;
// Opening such a filter while the option refuses them: OK alone.
extern const LinkedQuestion UNSAFE_SCRIPTS_REFUSED;
// All of them, for those who list them.
extern const LinkedQuestion* const ALL[3];

// Runs the box over the parent; its result code (MessageBoxKinds).
std::int32_t ask(Controls::Control* parent, const LinkedQuestion& question);

} // namespace LinkedQuestions

} // namespace PVN
