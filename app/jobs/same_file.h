// A job never writes over a file it reads: each output is held against each
// input by what the file is (device and inode, links followed), not by the
// name it was given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/file.h"

namespace lexicard {

// A file of a job and what it is to the job ("word list file").
struct RoleFile {
    const char* role;
    std::string path;
};

struct SameFilePair {
    RoleFile output;
    RoleFile input;  // or another output, with `bothOutputs`
    bool bothOutputs = false;

    // "Cannot write word list file notes.txt: it is the same file as text
    // file notes.txt", or "...: it is also the output database file a.pdb"
    std::string Text() const;
};

// True when both name one existing file. Standard input ("-") and names
// that do not exist are never the same file.
bool SameFile(const std::string& a, const std::string& b,
              FileSystem& files = *FileSystem::Default());

// True when both name one file, existing or to be made: the same file, or
// the same path once made absolute, links in folders followed.
bool SameTarget(const std::string& a, const std::string& b,
                FileSystem& files = *FileSystem::Default());

// The first output named twice among the outputs: the later would replace
// the earlier.
std::optional<SameFilePair> FindOutputNamedTwice(const std::vector<RoleFile>& outputs,
                                                 FileSystem& files = *FileSystem::Default());

// Every output (empty names skipped) that is one of the inputs, with the
// input, outputs in order: a folder among the inputs stands for each file a
// text source reads of it, so an output inside a folder of texts is one of
// them. A folder that cannot be walked adds none; reading it fails later.
std::vector<SameFilePair> SameFilePairs(const std::vector<RoleFile>& outputs,
                                        const std::vector<RoleFile>& inputs,
                                        FileSystem& files = *FileSystem::Default());

// The first of SameFilePairs.
std::optional<SameFilePair> FindSameFile(const std::vector<RoleFile>& outputs,
                                         const std::vector<RoleFile>& inputs,
                                         FileSystem& files = *FileSystem::Default());

}  // namespace lexicard
