// What a test of the jobs starts from: a folder of its own, a store, and the
// clock and time zone fixed so that the dates a job writes are known.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/record_store.h"
#include "engine_test_util.h"

namespace lexicard::testing {

class JobTest : public ::testing::Test {
  protected:
    void SetUp() override {
        store.Initialize();
        ::setenv("TZ", "UTC", 1);
        ::setenv("SOURCE_DATE_EPOCH", "1268611200", 1);  // 2010-03-15
        ::tzset();
    }
    void TearDown() override { ::unsetenv("SOURCE_DATE_EPOCH"); }

    std::string Path(const std::string& name) const { return dir.File(name); }
    std::string Text(const std::string& name) const {
        const Bytes b = ReadWholeFile(Path(name));
        return std::string(b.begin(), b.end());
    }
    void WriteText(const std::string& name, const std::string& text) {
        WriteWholeFile(Path(name), Bytes(text.begin(), text.end()));
    }

    TempDir dir;
    RecordStore store;
};

}  // namespace lexicard::testing
