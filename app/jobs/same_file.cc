#include "app/jobs/same_file.h"

#include <filesystem>
#include <system_error>

namespace lexicard {

std::string SameFilePair::Text() const {
    return std::string("Cannot write ") + output.role + " " + output.path +
           (bothOutputs ? ": it is also the " : ": it is the same file as ") + input.role + " " +
           input.path;
}

bool SameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

bool SameTarget(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty() || a == "-" || b == "-") return false;
    if (SameFile(a, b)) return true;
    std::error_code errorA;
    std::error_code errorB;
    const std::filesystem::path made = std::filesystem::weakly_canonical(a, errorA);
    const std::filesystem::path other = std::filesystem::weakly_canonical(b, errorB);
    return !errorA && !errorB && made == other;
}

std::optional<SameFilePair> FindOutputNamedTwice(const std::vector<RoleFile>& outputs) {
    for (std::size_t later = 1; later < outputs.size(); ++later) {
        for (std::size_t earlier = 0; earlier < later; ++earlier) {
            if (SameTarget(outputs[later].path, outputs[earlier].path))
                return SameFilePair{outputs[later], outputs[earlier], true};
        }
    }
    return std::nullopt;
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
