#pragma once
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "App/Recordings/RecordingCatalog.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {

// A test of the catalog in its own history environment; run() takes a catalog task to its end on the test's main
// executor.
class CatalogTest : public ::testing::Test {
protected:
    template <class T>
    T run(Task<T> task) {
        return env.run(std::move(task));
    }
    std::vector<RecordingMetadata> load() { return env.entries(); }

    HistoryTestEnvironment env;
    RecordingCatalog& catalog = env.catalog;
};

}  // namespace lumenvale
