// The edits made to a document, undone and redone in order, and where the
// file on disk stands among them. Each step holds the records it changed,
// before and after, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lexicard {

class EditHistory {
  public:
    using Records = std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>;
    struct Step {
        std::string name;  // "add déjà vu", UTF-8
        Records before;
        Records after;
    };

    // An edit just made: what was undone before it can no longer be redone.
    void Push(Step step);
    // The step to take back (restore its `before`), or null; one back.
    const Step* Undo();
    // The step to make again (restore its `after`), or null; one on.
    const Step* Redo();

    bool CanUndo() const { return done_ > 0; }
    bool CanRedo() const { return done_ < steps_.size(); }
    const std::string& UndoName() const;
    const std::string& RedoName() const;
    std::size_t count() const { return steps_.size(); }

    // Whether the records are as the file on disk holds them: at the point
    // last marked, which an edit made after undoing past it loses for good.
    bool IsClean() const { return clean_ == done_; }
    void MarkClean() { clean_ = done_; }
    // No steps, and clean: a document read afresh.
    void Clear();

  private:
    std::vector<Step> steps_;
    std::size_t done_ = 0;                  // steps in effect
    std::optional<std::size_t> clean_ = 0;  // none once lost
};

}  // namespace lexicard
