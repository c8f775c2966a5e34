// Runs a program of the build as a child process, as a user would, and collects its console output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ParvaneTest
{

struct ProgramRun
{
    bool exited = false; // ended by exit, not by a signal
    int status = -1;     // the exit status, -1 when it did not exit
    int signal = 0;      // the signal that ended it, 0 when it exited
    std::string output;  // standard output; standard error is dropped
    long peak_kib = 0;   // the child's largest resident size
};

struct ProgramSetting
{
    std::filesystem::path working_folder;
    std::filesystem::path home; // HOME: user data and settings
    std::filesystem::path temp; // TMPDIR: scratch files and logs
    bool clear_xdg_data_home = false;
    // An alarm ends a child that blocks, so that a hang fails the test instead of stalling it.
    unsigned alarm_seconds = 60;
    // Above 0: the child's address-space limit in bytes (RLIMIT_AS).
    std::uint64_t address_space_limit = 0;
};

// How the run ended, for a test's failure message: "exit status N" or "signal N (NAME)".
std::string describe_end(const ProgramRun& run);

ProgramRun run_program(const std::string& program, const std::vector<std::string>& arguments,
                       const ProgramSetting& setting);

// Runs the program in the folder with HOME and TMPDIR in its subfolders "home" and "tmp" (created), so that
// everything the program writes stays in the folder; the alarm as in ProgramSetting.
ProgramRun run_in_folder(const std::string& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& folder, unsigned alarm_seconds = ProgramSetting{}.alarm_seconds);

} // namespace ParvaneTest
