// With TARVIK_TEST_VECTOR_LEVEL=baseline in the environment, the whole run
// holds every vector loop to its baseline build, so that a suite written for
// the best level (the golden outputs) checks the baseline builds too. Tests
// that pick a level themselves still do so while they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/cpu_features.h"

namespace {

class BaselineVectorLevel : public ::testing::Environment {
public:
    void SetUp() override {
        cap_ = std::make_unique<imaging::CpuLevelCap>(imaging::CpuLevel::Baseline);
    }
    void TearDown() override { cap_.reset(); }

private:
    std::unique_ptr<imaging::CpuLevelCap> cap_;
};

const bool registered = [] {
    const char* level = std::getenv("TARVIK_TEST_VECTOR_LEVEL");
    if (level != nullptr && std::strcmp(level, "baseline") == 0)
        ::testing::AddGlobalTestEnvironment(new BaselineVectorLevel);
    return true;
}();

}  // namespace
