#include "app/document/file_identity.h"

#include <sys/stat.h>

namespace lexicard {

FileIdentity FileIdentity::Of(const std::string& path) {
    FileIdentity id;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    id.modifiedNs =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return id;
}

}  // namespace lexicard
