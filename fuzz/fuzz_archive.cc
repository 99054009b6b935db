// Outside bytes as a corpus: whatever they claim to be (gzip, bzip2, xz,
// zstd, tar, zip or plain text), the reading ends, in bounded memory, with
// the same bytes however the reader takes them, and a text that claims
// nothing is exactly itself.
#include <string>

#include "fuzz_support.h"
#include "text/text_source.h"

namespace {

using lexicard::TextReadResult;
using lexicard::TextSource;

// A read stops here: a small input may unpack to far more.
constexpr std::size_t kMostRead = std::size_t{1} << 24;

struct Outcome {
    std::string bytes;
    TextReadResult result;
    std::string failure;
};

Outcome ReadAll(const std::string& path, std::size_t piece) {
    TextSource source({path});
    Outcome out;
    std::string buffer(piece, '\0');
    std::size_t got;
    while (out.bytes.size() < kMostRead &&
           (got = source.Read(reinterpret_cast<std::uint8_t*>(buffer.data()), piece)) > 0) {
        if (got > piece) lexicard::fuzz::Broken("more bytes than asked for");
        out.bytes.append(buffer.data(), got);
    }
    out.result = source.result();
    if (out.result != TextReadResult::kRead) out.failure = source.Failure();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = lexicard::fuzz::PutFile("corpus", data, size);
    const Outcome whole = ReadAll(path, 1 << 16);
    if (whole.result != TextReadResult::kRead && whole.result != TextReadResult::kReadError)
        lexicard::fuzz::Broken("a file that is there cannot be opened");
    if (whole.result == TextReadResult::kReadError && whole.failure.find(path) == std::string::npos)
        lexicard::fuzz::Broken("a fault that does not name the file");
    if (!lexicard::ReadAsPacked(std::string_view(reinterpret_cast<const char*>(data), size)) &&
        (whole.result != TextReadResult::kRead ||
         whole.bytes != std::string(reinterpret_cast<const char*>(data), size))) {
        lexicard::fuzz::Broken("a plain text read as other than itself");
    }
    // Read again in small pieces: the same end, and the same bytes when it
    // is a good one (a fault may drop what its piece held).
    const std::size_t piece = size == 0 ? 1 : 1 + data[size - 1] % 61;
    const Outcome pieces = ReadAll(path, piece);
    if (whole.bytes.size() < kMostRead && pieces.bytes.size() < kMostRead &&
        (pieces.result != whole.result || pieces.failure != whole.failure ||
         (whole.result == TextReadResult::kRead && pieces.bytes != whole.bytes))) {
        lexicard::fuzz::Broken("the outcome depends on how the bytes are read");
    }
    return 0;
}
