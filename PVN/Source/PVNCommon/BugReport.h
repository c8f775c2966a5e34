// The bug report offered when an error reaches the application's last handler: an alert that offers to
// generate the report, and the report itself, an HTML page with the machine's description and the process
// log, written to the user's private folder and opened in the web browser, from which the user may send it
// to the support team. The page holds nothing but what it shows.
#pragma once

#include "Zelk_Platform/SystemFacts.h"

#include <cstdint>
#include <string>

namespace PVNCommon::BugReport
{

// Most log text copied into a report: the end of the log, where the error is.
constexpr std::size_t MAX_LOG_BYTES = 10u << 20;

// The processor's description, filled once when built.
class ProcessorInfo
{
public:
    // The running machine's processor.
    ProcessorInfo();
    explicit ProcessorInfo(const Zelk::Platform::ProcessorFacts& facts);

    const std::string& get_vendor() const { return m_facts.vendor; }
    const std::string& get_name() const { return m_name; }
    uint32_t get_clock() const { return m_facts.clock_mhz; }
    const Zelk::Platform::ProcessorFacts& get_facts() const { return m_facts; }

private:
    Zelk::Platform::ProcessorFacts m_facts;
    std::string m_name;
};

// The name: the brand string (trimmed) of an Intel or AMD processor when it has one, else the vendor's
// table of families and models; "Cyrix", "Centaur", or the vendor text itself for others.
std::string get_processor_name(const ProcessorInfo& info);
std::string get_processor_brand_string(const ProcessorInfo& info);

// Every occurrence of `from` replaced by `to`, going on after each inserted text.
std::string replace_all(const std::string& text, const std::string& from, const std::string& to);
// The text for an HTML page: "&", then "<", then ">" as character references.
std::string escape_html(const std::string& text);

// The report text (machine lines, then the log as stored), escaped for the page.
std::string build_report_text(const ProcessorInfo& processor, const std::string& log);
// The whole page for a title (its 8-bit form, not escaped).
std::string build_report_page(const std::wstring& title, const std::string& report_text);
// The end of the process log, at most MAX_LOG_BYTES; empty when there is no log.
std::string read_log_tail(const std::wstring& path);

// Writes the report into `folder` (created exclusively, 0600; an earlier report is replaced) and answers its
// path. The owner is not used on this system.
std::wstring write_bug_report(const wchar_t* title, const std::wstring& folder);
// Writes the report into the user's private folder and opens it in the browser; "Could not open a web
// browser." in a message box when no browser starts.
void generate_bug_report(const wchar_t* title, void* owner);
// Shows the error (its first 500 characters) with "Generate Bug Report..." and "Close"; generates the report
// when the user asks for it.
void show_internal_error_alert(const std::wstring& message, const wchar_t* title);

} // namespace PVNCommon::BugReport
