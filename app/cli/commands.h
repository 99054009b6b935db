// The commands of `lexicard`, one entry each in a table: its name, what it
// does, and a definition that adds its own options to its subcommand, bound
// to state of its own, and gives back how it runs. A new command is one more
// entry.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli/command_line_services.h"

namespace lexicard {

// What every command shares: the job services and --quiet.
struct CommandLine {
    CommandLineServices services;
};

// Runs a parsed command; its exit status.
using RunCommand = std::function<int(CommandLine&)>;

struct Command {
    const char* name;
    const char* summary;
    std::function<RunCommand(CLI::App& command)> define;
};

// In the order `--help` lists them.
const std::vector<Command>& Commands();

bool IsCommand(std::string_view name);
// The command a mistyped name most likely meant: the closest by letters
// added, removed, changed or swapped, if close enough; empty otherwise.
std::string NearestCommand(std::string_view name);
// The same for a mistyped option of a command ("--limti"): the nearest of
// its long options, or empty.
std::string NearestOption(const CLI::App& command, std::string_view option);

}  // namespace lexicard
