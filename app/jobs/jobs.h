// The jobs, each from its fields to its last message: a front end fills the
// fields (a dialog, the options of a command) and calls one. Every outcome
// is told through the services; nothing is returned.
//
// A job works in the memory database "tempdb" of the store it is given and
// deletes it before it returns. The caller chooses the store; jobs on two
// stores never meet. The outputs of make, build, export and scan are written
// through the store's file system; every other file a job reads or writes
// goes through FileSystem::Default() and ReadOnly(), which the platform
// linked defines.
#pragma once

#include <string_view>

#include "app/jobs/job_fields.h"
#include "app/jobs/job_services.h"

namespace lexicard {

class RecordStore;

// A dictionary file out as a word list and a phrase list.
void RunPdbToLists(const PdbToListsFields& fields, JobServices& services, RecordStore& store);
// Lists into a dictionary file, pruned to the size limit.
void RunListsToPdb(const ListsToPdbFields& fields, JobServices& services, RecordStore& store);
// Texts into a word list with counted frequencies.
void RunScanText(const ScanTextFields& fields, JobServices& services, RecordStore& store);
// A .pdb to a .wde file or back, as `fields.m_direction` says; nothing for
// another direction.
void RunChangeFormat(const FormatFields& fields, JobServices& services, RecordStore& store);
// The dictionary that saves the most keystrokes for its size.
void RunMake(const MakeFields& fields, JobServices& services, RecordStore& store);
// An empty dictionary file.
void RunNewDictionary(const NewDictionaryFields& fields, JobServices& services, RecordStore& store);

// The C library's atoi, with values beyond int clamped to its limits.
int ParseNumber(std::string_view text);

}  // namespace lexicard
