// The files one piece of work writes, put in place together: each is
// written beside its target, and none replaces its target until every one
// is written and on the disk. They are then moved over their targets in the
// order they were added, the last one (a dictionary) last, while an
// interrupt waits.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/replacing_file.h"

namespace lexicard {

class OutputSet {
  public:
    explicit OutputSet(FileSystem& files) : files_(files) {}
    OutputSet(const OutputSet&) = delete;
    OutputSet& operator=(const OutputSet&) = delete;

    // A file beside `target`, made now, so that a place that cannot be
    // written is known before the work that fills it.
    ReplacingFile& Add(const std::string& target);
    // False once a file cannot be made or written; failed() names it.
    bool ok() const;
    // Puts every file in place, or none when one cannot be written (every
    // target is as it was then).
    bool Commit();
    // The first file that failed, or null.
    const ReplacingFile* failed() const;
    std::size_t size() const { return outputs_.size(); }

  private:
    // False, `output` named as the one that failed, every other file gone.
    bool Failing(ReplacingFile& output);

    FileSystem& files_;
    ReplacingFile* failed_ = nullptr;
    std::vector<std::unique_ptr<ReplacingFile>> outputs_;
};

}  // namespace lexicard
