// The page has no disk: the files it was given and those the jobs write
// live in memory, one file system for the whole module.
#include "platform/memory_file_system.h"

namespace lexicard {

void AdviseLargeTable(void*, std::size_t) {}

FileSystem* FileSystem::Default() {
    static MemoryFileSystem files;
    return &files;
}

// Nothing else writes here while a dictionary is looked at.
FileSystem* FileSystem::ReadOnly() {
    return Default();
}

}  // namespace lexicard
