#include "pdb/database_stamp.h"

#include <cstdlib>
#include <ctime>

namespace lexicard {

std::uint32_t CreationStamp() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
    }
    std::tm local{};
    localtime_r(&now, &local);
    auto years = static_cast<std::uint32_t>(local.tm_year + 1900 - 1904);
    return years * 31536000u + static_cast<std::uint32_t>(local.tm_mon) * 2592000u;
}

std::string DatabaseNameOf(std::string_view fileName) {
    std::size_t dot = fileName.rfind('.');
    std::string_view stem = fileName.substr(0, dot);
    // '/' separates folders here as well as '\'.
    std::size_t slash = stem.find_last_of("\\/");
    return std::string(slash == std::string_view::npos ? stem : stem.substr(slash + 1));
}

}  // namespace lexicard
