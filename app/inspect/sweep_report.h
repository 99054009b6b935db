// `lexicard sweep`: savings against size as a table, CSV or JSON, from one
// sweep (make/sweep.h) run in a scratch folder of its own.
#pragma once

#include <string>

#include "app/inspect/inspect_report.h"
#include "engine/file.h"
#include "make/sweep.h"

namespace lexicard {

std::string SweepText(const Swept& swept, const SweepInputs& inputs);
std::string SweepJson(const Swept& swept, std::size_t count);
std::string SweepCsv(const Swept& swept);

// What to do when there is no text to type: the command line and the page
// name one; the application's chart only holds a part of the texts out.
inline constexpr char kNameHeldOut[] = "name a text to type with --held-out";
inline constexpr char kLongerTexts[] = "give a text of more than 360 lines";

// A line for the user on a sweep that did not finish, and the exit code the
// command line gives it (2 for a file that cannot be read).
std::string SweepError(SweepResult result, const Swept& swept, const std::string& scratch,
                       int& exitCode, const char* noHeldOut = kNameHeldOut);

// On a store of its own. Writes the CSV to `csvPath` when named; the
// scratch folder and the CSV through `files`.
CommandResult RunSweep(SweepInputs inputs, bool json, const std::string& csvPath,
                       FileSystem& files = *FileSystem::Default());

}  // namespace lexicard
