#include "app/jobs/same_file.h"

#include <filesystem>
#include <system_error>

namespace lexicard {

std::string SameFilePair::Text() const {
    return std::string("Cannot write ") + output.role + " " + output.path +
           ": it is the same file as " + input.role + " " + input.path;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::optional<SameFilePair> FindSameFile(const std::vector<RoleFile>& outputs,
                                         const std::vector<RoleFile>& inputs) {
    for (const RoleFile& output : outputs) {
        for (const RoleFile& input : inputs) {
            if (SameFile(output.path, input.path)) return SameFilePair{output, input};
        }
    }
    return std::nullopt;
}

}  // namespace lexicard
