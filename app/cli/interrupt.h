// Ctrl-C, a hangup or a kill's polite SIGTERM: the hidden files being
// written are removed and a set of files being put in place is finished
// first, so that every old file stays as it was, or every new one is there.
#pragma once

namespace lexicard {

// Before any thread starts: from then on the signals wait for a thread of
// their own, which ends the process with 128 + the signal's number.
void CatchInterrupts();

}  // namespace lexicard
