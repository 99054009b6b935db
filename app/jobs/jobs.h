// The jobs, each from its fields to its last message: a front end fills the
// fields (a dialog, the options of a command) and calls one. Every outcome
// is told through the services; nothing is returned.
#pragma once

#include <string_view>

#include "app/jobs/job_fields.h"
#include "app/jobs/job_services.h"

namespace lexicard {

// A dictionary file out as a word list and a phrase list.
void RunPdbToLists(const PdbToListsFields& fields, JobServices& services);
// Lists into a dictionary file, pruned to the size limit.
void RunListsToPdb(const ListsToPdbFields& fields, JobServices& services);
// Texts into a word list with counted frequencies.
void RunScanText(const ScanTextFields& fields, JobServices& services);
// A .pdb to a .wde file or back, as `fields.m_direction` says; nothing for
// another direction.
void RunChangeFormat(const FormatFields& fields, JobServices& services);
// The dictionary that saves the most keystrokes for its size.
void RunMake(const MakeFields& fields, JobServices& services);
// An empty dictionary file.
void RunNewDictionary(const NewDictionaryFields& fields, JobServices& services);

// The C library's atoi, with values beyond int clamped to its limits.
int ParseNumber(std::string_view text);

}  // namespace lexicard
