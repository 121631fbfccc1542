#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

#include "file_names.h"

namespace zolfcli {

// Exit statuses of the command.
constexpr int exitSuccess = 0;
constexpr int exitBadInput = 1;
constexpr int exitBadUsage = 2;

// A failure the user can read: one line, and the status the command ends with.
class CliError : public std::runtime_error {
public:
    CliError(int exitStatus, const std::string& message) : std::runtime_error(message), status(exitStatus) {}
    int exitStatus() const { return status; }

private:
    int status;
};

// The input file (or the output place) is wrong.
inline CliError inputError(const std::string& message) { return CliError(exitBadInput, message); }
// The command line asks for something that cannot be done.
inline CliError usageError(const std::string& message) { return CliError(exitBadUsage, message); }

// Runs `choose` and puts the file's name before the message of a failure.
template <typename Choice>
auto withFileName(const std::filesystem::path& file, Choice choose)
{
    try {
        return choose();
    } catch (const CliError& error) {
        throw CliError(error.exitStatus(), utf8Name(file) + ": " + error.what());
    }
}

} // namespace zolfcli
