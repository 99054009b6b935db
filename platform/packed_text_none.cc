// Where no library for compressed files and archives was found: each is
// refused by name, the way a damaged one is.
#include "text/packed_text.h"

namespace lexicard {
namespace {

class Refused final : public PackedText {
  public:
    bool NextText(std::string& member) override {
        member.clear();
        return false;
    }
    std::ptrdiff_t Read(std::uint8_t*, std::size_t) override { return -1; }
    std::uint64_t Consumed() const override { return 0; }
    const std::string& why() const override { return why_; }

  private:
#if defined(__EMSCRIPTEN__)
    // The page unpacks .gz itself, through the browser, before the core reads.
    const std::string why_ =
        "it is a compressed file or an archive, which the page cannot read (it reads plain "
        "texts and .gz files; the desktop lexicard reads the others)";
#else
    const std::string why_ = "it is a compressed file or an archive, which this build cannot read";
#endif
};

}  // namespace

std::unique_ptr<PackedText> OpenPackedText(std::unique_ptr<ReadStream>, std::vector<std::uint8_t>,
                                           Packing) {
    return std::make_unique<Refused>();
}

}  // namespace lexicard
