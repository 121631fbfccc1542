#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace zolfcli {

// Every command takes its thread count the same way, within one limit.
inline void addThreadsOption(CLI::App& command, unsigned& threads, const std::string& purpose = "Decoding threads")
{
    command.add_option("-j,--threads", threads, purpose + ", 1 to 256 (default: one per core)")
        ->check(CLI::Range(1u, 256u));
}

} // namespace zolfcli
