#include "Application/Dialogs/LinkedQuestions.h"

#include "Application/Dialogs/MessageBoxForm.h"
#include "Application/Dialogs/MessageBoxKinds.h"

#include "Controls/Widgets/PushButton.h"

namespace PVN::LinkedQuestions
{

namespace
{

constexpr std::int32_t ANTI_ALIASING_TOPIC = 38;
constexpr std::int32_t UNSAFE_SCRIPTS_TOPIC = 37;

} // namespace

const LinkedQuestion HDR_CLIPPING = {
    MessageBoxKinds::KIND_YES_NO,
    L"You are saving to an HDR file format, but the RGB channels of the image are clipped into the range of 0...1 "
    L"because HDR clipping is turned on in the Filter > Anti-Aliasing menu. Proceed with saving?",
    L"Help: Anti-Aliasing", ANTI_ALIASING_TOPIC};

const LinkedQuestion UNSAFE_SCRIPTS = {
    MessageBoxKinds::KIND_YES_NO,
    L"The filter you are trying to open contains unsafe scripts that may potentially harm your computer. Open this "
    L"filter?",
    L"Help: Unsafe Scripts", UNSAFE_SCRIPTS_TOPIC, true};

const LinkedQuestion UNSAFE_SCRIPTS_REFUSED = {
    MessageBoxKinds::KIND_OK,
    L"The filter you are trying to open contains unsafe scripts. Parvane is currently configured not to open such "
    L"filters. You can change this in Tools > Options > Scripts.",
    L"Help: Unsafe Scripts", UNSAFE_SCRIPTS_TOPIC};

const LinkedQuestion* const ALL[3] = {&HDR_CLIPPING, &UNSAFE_SCRIPTS, &UNSAFE_SCRIPTS_REFUSED};

std::int32_t ask(Controls::Control* parent, const LinkedQuestion& question)
{
    MessageBoxForm box(parent, question.kind);
    Zelk::ReleaseGuard guard(box);
    if (question.negative_default && box.get_cancel_button() != nullptr)
        box.get_form().set_default_button(box.get_cancel_button());
    const std::int32_t code = box.execute(question.message, question.link_text, question.help_topic);
    guard.release();
    return code;
}

} // namespace PVN::LinkedQuestions
