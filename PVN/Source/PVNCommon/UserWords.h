// A message as the user reads it. The engine's messages fill an object into "%ls" in the framework's debug form
// ("'blend6 01'(<PVNLib::Blend6>@0x556c6830dea0)", "memory stream 0x7f0a.../0x55e8...") and a pasted picture as
// the private file it is read from; what the user sees names a component by the name its box shows, a file by
// the user's own file, and the pasted picture as such. The message's own text stays as it is; the log keeps the
// debug form.
#pragma once

#include <string>

namespace PVNCommon
{

struct UserWordsContext
{
    // The private file a pasted picture is read from; with pasted, it and any memory stream are "the pasted
    // picture".
    std::wstring pasted_file;
    bool pasted = false;
};

// The message with each object filled in as the user knows it:
//   'name'(<Class>@address)        'name'
//   <Namespace::Class>@address     Class
//   memory stream a/b              the pasted picture (pasted), else the picture in memory; quotes around it go
//   the pasted file                the pasted picture, quotes around it go
//   an address (0x and 6 or more hexadecimal digits, "(nil)") after an object's kind: left out
//   ::open(file '/a/b.bmp') failed with error code 13: Permission denied.
//                                  'b.bmp' could not be read: permission is denied.
std::wstring in_users_words(const std::wstring& message, const UserWordsContext& context = {});

// The message in the user's words; when that differs, the message as it was goes to the process log first.
std::wstring in_users_words_logged(const std::wstring& message, const UserWordsContext& context = {});

} // namespace PVNCommon
