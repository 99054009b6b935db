/*
 * Works out the date and name a new database gets, and judges whether a typed name fits a header.
 * CreationStamp picks the time and leaves the arithmetic to PalmStampOf. DatabaseNameProblem walks
 * a name with the decoder ToWindows1252 uses, so its count agrees with the bytes a header would be
 * given.
 */
#include "pdb/database_stamp.h"

#include <cstdlib>
#include <ctime>

#include "pdb/name_encoding.h"
#include "pdb/pdb_image.h"

namespace lexicard {

namespace {
// 1904-01-01 to 1970-01-01: 66 years, 17 of them leap years.
constexpr std::int64_t kSecondsTo1970 = (66LL * 365 + 17) * 86400;
}  // namespace

std::uint32_t PalmStampOf(std::int64_t unixSeconds) {
    // Unix time 0 gives 2082844800; 2212122496 reaches 2^32 and wraps to 0.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(unixSeconds + kSecondsTo1970));
}

std::uint32_t CreationStamp() {
    std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        now = std::strtoll(epoch, nullptr, 10);
    }
    return PalmStampOf(now);
}

std::string DatabaseNameOf(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    // Without a dot, `dot` is npos and substr keeps the whole name.
    std::string_view stem = fileName.substr(0, dot);
    // '/' separates folders here as well as '\'.
    std::size_t slash = stem.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? stem : stem.substr(slash + 1));
}

std::string DatabaseNameProblem(std::string_view nameUtf8) {
    std::size_t bytes = 0;
    for (std::string_view rest = nameUtf8; !rest.empty();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(rest, c);
        if (length > 0 && Windows1252Of(c) < 0) {
            return "holds \"" + std::string(rest.substr(0, length)) +
                   "\", which Windows-1252 lacks";
        }
        // An undecodable byte counts as one, since ToWindows1252 copies it unchanged.
        rest.remove_prefix(length == 0 ? 1 : length);
        ++bytes;
    }
    // The field's 32nd byte is the terminating NUL, so 31 passes and 32 does not.
    if (bytes >= kPdbNameSize) {
        return "is longer than " + std::to_string(kPdbNameSize - 1) +
               " bytes in Windows-1252 (it takes " + std::to_string(bytes) + ")";
    }
    return {};
}

}  // namespace lexicard
