// A dictionary to read lists into and write them from, with a folder for the
// files.
#pragma once

#include <string>

#include "dictionary_fixture.h"
#include "engine_test_util.h"

namespace lexicard::testing {

class ListFileTest : public DictionaryTest {
  protected:
    // Writes `text` to a file of the folder; its path.
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir.File(name);
        WriteWholeFile(path, Bytes(text.begin(), text.end()));
        return path;
    }
    std::string Read(const std::string& path) {
        Bytes b = ReadWholeFile(path);
        return std::string(b.begin(), b.end());
    }

    TempDir dir;
};

}  // namespace lexicard::testing
