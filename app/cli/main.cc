// lexicard: the four jobs, a fresh dictionary, a dictionary made to measure
// and the commands that look at one, from the command line. Each job option
// is a dialog field, with the dialog's default when left out; each message
// box becomes one line.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "app/cli/commands.h"
#include "app/cli/interrupt.h"

int main(int argc, char** argv) {
    using namespace lexicard;
    CommandLine line;
    CLI::App app{
        "Builds and converts the dictionary of a predictive-text input method for Palm OS "
        "handhelds.",
        "lexicard"};
    app.set_version_flag("--version", std::string("lexicard ") + LEXICARD_VERSION);
    app.require_subcommand(1);
    // Options of the program, -q above all, may follow the command too.
    app.fallthrough();
    app.add_flag("-q,--quiet", line.services.quiet,
                 "Print errors and warnings only: no progress, no success lines");
    std::vector<std::pair<CLI::App*, RunCommand>> runs;
    for (const Command& command : Commands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.summary);
        runs.emplace_back(sub, command.define(*sub));
    }

    // The first word that is not an option names the command.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') continue;
        if (IsCommand(word)) break;
        // A command's option and its value before the command.
        const std::string before = argv[i - 1];
        if (i > 1 && before.rfind("--", 0) == 0 && app.get_option_no_throw(before) == nullptr) {
            for (int j = i + 1; j < argc; ++j) {
                if (!IsCommand(argv[j])) continue;
                std::cerr << "Error: " << before << " goes after the command: lexicard " << argv[j]
                          << " " << before << " " << word << "\n";
                return 2;
            }
        }
        const std::string nearest = NearestCommand(word);
        std::cerr << "Error: unknown command \"" << word << "\""
                  << (nearest.empty() ? std::string("; lexicard --help lists the commands")
                                      : "; did you mean \"" + nearest + "\"?")
                  << "\n";
        return 2;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "Error: " << e.what() << "\n";
        std::string command;
        for (auto& [sub, run] : runs) {
            if (!*sub) continue;
            command = sub->get_name() + " ";
            // A mistyped option gets the nearest of its command's.
            for (int i = 1; i < argc; ++i) {
                std::string word = argv[i];
                if (word.rfind("--", 0) != 0) continue;
                word = word.substr(0, word.find('='));
                if (sub->get_option_no_throw(word) != nullptr ||
                    app.get_option_no_throw(word) != nullptr)
                    continue;
                const std::string nearest = NearestOption(*sub, word);
                if (!nearest.empty())
                    std::cerr << "Unknown option " << word << "; did you mean " << nearest << "?\n";
            }
        }
        std::cerr << "lexicard " << command << "--help lists the options.\n";
        return 2;
    }
    CatchInterrupts();
    for (auto& [sub, run] : runs) {
        if (*sub) return run(line);
    }
    return 2;  // require_subcommand leaves no way here
}
