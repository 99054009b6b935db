// The OK handler of the main dialog: one press runs one job from start to
// end on a fresh working database, and reports every outcome.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/jobs/job_services.h"
#include "app/jobs/same_file.h"
#include "dictionary/native_dictionary.h"
#include "pdb/pdb_image.h"

namespace lexicard {

class OperationsDriver {
  public:
    explicit OperationsDriver(JobServices& services) : services_(services) {}

    // One press of OK: creates tempdb, runs the checked job, deletes tempdb.
    void OnOk();
    // Writes an empty dictionary file (no dialog: `fields` come filled in).
    void NewDictionary(const NewDictionaryFields& fields);
    // Makes a dictionary to measure, on a fresh working database as OnOk.
    void MakeDictionary();

  private:
    void PdbToLists();
    // The reference's header for the output, under the name when it fits,
    // and a fresh dictionary in tempdb; false once the error is shown.
    bool TakeReference(const std::string& path, const std::string& dbName, PdbImage& image,
                       Dictionary& dict);
    void ListsToPdb();
    void WritePrunedLists(const ListsToPdbFields& f,
                          const std::vector<NativeDictionary::PrunedEntry>& removed);
    void ScanText();
    // The lengths of a text's words to take; false once the error is shown.
    bool LengthsUsable(int minimum, int maximum);
    void ChangeFormat();
    void Make();
    void PalmToWindows(const FormatFields& fields);
    void WindowsToPalm(const FormatFields& fields);
    // False once refused: an output that is one of the inputs, or named twice.
    // dictionary replaces its reference only when the user says so.
    bool WritesNoInput(const std::vector<RoleFile>& outputs, const std::vector<RoleFile>& inputs);
    // `reason`, when given, goes to the front end ahead of the message.
    void Error(std::string_view text, std::string_view reason = {});
    void Inform(std::string_view text, std::string_view caption);

    JobServices& services_;
    std::uint16_t handle_ = 0;  // the working handle of tempdb
    std::uint16_t recordCount_ = 0;
};

// The C library's atoi, with values beyond int clamped to its limits.
int ParseNumber(std::string_view text);

}  // namespace lexicard
