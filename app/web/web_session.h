// The page's way into the core: one request at a time, each a job, a
// looking command or an edit of the dictionary the page has open, answered
// with one JSON object. The request names its files as the desktop does; the
// page has put them in the file system beforehand and takes the written
// ones out afterwards.
//
// A request is its action on the first line, then KEY=VALUE a line, with the
// command line's option names as keys; a key given once for each of its
// values (text=a.txt, text=b.txt). Values hold no line break.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/file.h"

namespace lexicard {

class WebSession {
  public:
    // A long step has done `done` of `total`, reading `file` (or none).
    using Progress = std::function<void(std::string_view step, std::uint64_t done,
                                        std::uint64_t total, std::string_view file)>;

    // Writes and reads through `files`, which the jobs must also reach as
    // FileSystem::Default().
    explicit WebSession(FileSystem& files);
    ~WebSession();
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    void OnProgress(Progress progress) { progress_ = std::move(progress); }

    // Jobs ("export", "build", "scan", "convert", "make", "new"):
    //   {"ok": B, "messages": [{"kind": "information"|"error"|"warning",
    //    "caption": S, "text": S, "reason": S}]}
    // Looking commands ("info", "check", "predict", "diff", "evaluate",
    // "sweep"): {"exit": N, "output": S, "error": S}, what the command line
    // prints and the status it exits with.
    // The open dictionary ("open", "entries", "offers", "add", "remove",
    // "set", "undo", "redo", "save"): {"ok": B, "message": S, ...} with the
    // document's state, or its entries or offers.
    std::string Handle(std::string_view request);

  private:
    struct Document;

    FileSystem& files_;
    Progress progress_;
    std::unique_ptr<Document> document_;
};

}  // namespace lexicard
