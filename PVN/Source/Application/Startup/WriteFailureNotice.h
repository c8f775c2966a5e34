// What the user learns when the disk of the user's data refuses writes (read-only, full): one message per run
// in words, naming the folder and the reason; every later failure only goes to the log. Nothing already on
// disk is touched: the files are written through temporary files, so a failed write leaves the old one.
#pragma once

#include <functional>
#include <string>

namespace Zelk
{
class Exception;
}

namespace PVN
{

class WriteFailureNotice
{
public:
    // Shows a message (the text) to the user; the application's shows a message box.
    using Presenter = std::function<void(const std::wstring& text)>;
    explicit WriteFailureNotice(Presenter presenter) : m_presenter(std::move(presenter)) {}

    // "Parvane cannot save its settings and filters in <folder>: <reason>. Nothing already saved there was
    // lost; what you change now is kept until Parvane ends."
    static std::wstring make_message(const std::wstring& folder, const std::wstring& reason);

    // Whether a file can be made in the folder: a probe file is made and removed at once. False with the
    // reason in words.
    static bool can_write_in(const std::wstring& folder, std::wstring& reason);

    // A settings file that could not be saved: logged, and told the first time only.
    void report_file(const std::wstring& file, const Zelk::Exception& error);
    // Something in the folder that could not be saved (the library's records at the end): the same.
    void report(const std::wstring& folder, const Zelk::Exception& error);
    // Tells the text unless a notice was shown already in this run (then it is only logged).
    void tell(const std::wstring& text);
    // Another part told the user of the same failure in its own words (the library of its records).
    void mark_told() { m_shown = true; }
    bool was_shown() const { return m_shown; }

private:
    Presenter m_presenter;
    bool m_shown = false;
};

} // namespace PVN
