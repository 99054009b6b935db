// The module the page's worker loads: its files go in and out of the memory
// file system by these calls, and each request is answered by the session.
// One request at a time; what a call returns lives until the next call.
#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "app/web/web_session.h"
#include "platform/memory_file_system.h"

namespace lexicard {
namespace {

// Posts progress to the page, from inside the worker.
EM_JS(void, PostProgress, (const char* step, double done, double total, const char* file), {
    postMessage({
        kind : "progress",
        step : UTF8ToString(step),
        done : done,
        total : total,
        file : UTF8ToString(file)
    });
});

MemoryFileSystem& Files() {
    return *static_cast<MemoryFileSystem*>(FileSystem::Default());
}

WebSession& Session() {
    static WebSession session(Files());
    return session;
}

std::string& Returned() {
    static std::string returned;
    return returned;
}

}  // namespace
}  // namespace lexicard

using namespace lexicard;

extern "C" {

// A file the page is given, `size` bytes long: where to write them, at once.
EMSCRIPTEN_KEEPALIVE char* lx_room(const char* path, std::size_t size) {
    return Files().Room(path, size);
}

// The bytes of a file the jobs wrote: where they are; lx_size says how many.
EMSCRIPTEN_KEEPALIVE const char* lx_get(const char* path) {
    Returned() = Files().Get(path).value_or(std::string());
    return Returned().data();
}

EMSCRIPTEN_KEEPALIVE std::size_t lx_size() {
    return Returned().size();
}

EMSCRIPTEN_KEEPALIVE int lx_remove(const char* path) {
    return Files().Delete(path) ? 1 : 0;
}

// Every file there is, a line each: its path, a tab, and a stamp that
// changes whenever it is written.
EMSCRIPTEN_KEEPALIVE const char* lx_paths() {
    Returned().clear();
    for (const std::string& path : Files().Paths())
        Returned() += path + "\t" + std::to_string(Files().Status(path).modifiedNs) + "\n";
    return Returned().c_str();
}

EMSCRIPTEN_KEEPALIVE const char* lx_request(const char* request) {
    double last = 0;
    Session().OnProgress([&last](std::string_view step, std::uint64_t done, std::uint64_t total,
                                 std::string_view file) {
        // A few redraws a second are enough, and posting costs.
        const double now = emscripten_get_now();
        if (now - last < 100 && done != total) return;
        last = now;
        PostProgress(std::string(step).c_str(), static_cast<double>(done),
                     static_cast<double>(total), std::string(file).c_str());
    });
    Returned() = Session().Handle(request);
    return Returned().c_str();
}

// The page's SOURCE_DATE_EPOCH: files dated as the desktop dates them with it.
EMSCRIPTEN_KEEPALIVE void lx_set_epoch(const char* seconds) {
    ::setenv("SOURCE_DATE_EPOCH", seconds, 1);
}

// Bytes the WebAssembly memory holds now, grown as the work needed.
EMSCRIPTEN_KEEPALIVE double lx_heap() {
    return static_cast<double>(__builtin_wasm_memory_size(0)) * 65536.0;
}
}
