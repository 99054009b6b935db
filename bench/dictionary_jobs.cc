// The dictionary's heavy work as whole processes, to time against other
// tools on the same input:
//   dictionary_jobs scan TEXT WORDLIST      scan 2..50 and write the list
//   dictionary_jobs build WORDS PHRASES K   read both lists, prune to K kilobytes
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dictionary/dictionary.h"
#include "dictionary/native_dictionary.h"
#include "engine/record_store.h"
#include "text/list_files.h"
#include "text/text_scanner.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lexicard;
    std::string what = argc > 1 ? argv[1] : "";
    // argc counts the program's name too, hence 4 for scan's two arguments and 5 for build's
    // three.
    if (!((what == "scan" && argc == 4) || (what == "build" && argc == 5))) {
        std::fprintf(stderr,
                     "usage: dictionary_jobs scan TEXT WORDLIST\n"
                     "       dictionary_jobs build WORDS PHRASES KILOBYTES\n");
        return 2;
    }
    RecordStore store;
    // The order matters: the store is initialized, tempdb created, then opened to obtain the
    // handle in `db` that the dictionary attaches to.
    store.Initialize();
    CreateParams params{200, 0, 0};
    std::uint16_t db = 0, count = 0;
    store.CreateDatabase(DeviceMemory, 0, 0, "tempdb", &params);
    store.OpenDatabase(DeviceMemory, "tempdb", count, db);
    Dictionary dict(store);
    dict.AttachTo(db);

    // Started after the setup, so only the job itself is timed. Later readings all count from
    // here: a scan of 3.0 s and a write of 0.5 s print as 3.0 and 3.5.
    auto start = Clock::now();
    if (what == "scan") {
        std::uint32_t words = ScanText(dict, argv[2], 2, 50);
        double scanned = Since(start);
        if (!WriteWordList(dict, argv[3])) return 1;
        std::printf("%u words scanned in %.3f s, list written after %.3f s, dictionary %u bytes\n",
                    words, scanned, Since(start), dict.TotalSize());
        return 0;
    }
    // The phrase list is read only once the word list has succeeded; either failure exits with 1,
    // wrong usage with 2.
    if (!ReadWordList(dict, argv[2]) || !ReadPhraseList(dict, argv[3])) return 1;
    double read = Since(start);
    // Kept now because pruning changes what TotalSize() returns.
    std::uint32_t built = dict.TotalSize();
    // "100" becomes 102400 bytes; text without digits gives 0. The product is 32 bits wide, so the
    // argument must stay below 4194304.
    std::uint32_t limit = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10)) * 1024u;
    PruneToSize(dict, limit);
    std::printf("read %u bytes of dictionary in %.3f s; pruned to %u bytes, done after %.3f s\n",
                built, read, dict.TotalSize(), Since(start));
    return 0;
}
