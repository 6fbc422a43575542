/*
 * Checks the readers that collect facts about the running program and its machine. Two tests give
 * made-up text to the parsers, one of them through a temporary file, and compare exact results.
 * The two snapshot tests run against the real process and host, so they pin the fixed build values
 * but test machine facts by type, range and agreement with one another.
 */
#include <gtest/gtest.h>

#include <string>

#include "Core/Diagnostics/DiagnosticsRunContext.hpp"
#include "Tests/Support/TemporaryFolder.hpp"

namespace lumenvale {
namespace {

TEST(DiagnosticsRunContextTests, SystemValueIsTrimmedTextUpToTheFirstZeroByte) {
    TemporaryFolder folder;
    struct Case {
        std::string contents;
        std::optional<std::string> value;
    };
    // The explicit length 14 keeps the bytes behind the zero in the string (6 + 1 + 7). A file of
    // blanks gives an empty value, while a file of one byte or none gives no value at all.
    const Case cases[] = {
        {"ThinkPad X1\n", "ThinkPad X1"},
        {std::string("x86_64\0garbage", 14), "x86_64"},
        {"   \n", ""},
        {"a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        TemporaryFolder::writeAll(folder / "value", c.contents);
        EXPECT_EQ(DiagnosticsRunContext::systemValue(folder / "value"), c.value) << c.contents;
    }
    EXPECT_EQ(DiagnosticsRunContext::systemValue(folder / "missing"), std::nullopt);
}

TEST(DiagnosticsRunContextTests, CpuBrandIsTheFirstModelName) {
    // The first of two model names wins. Its trailing space is cut, but the double space inside it
    // stays.
    EXPECT_EQ(DiagnosticsRunContext::cpuBrand("processor\t: 0\nmodel name\t: Intel(R) Xeon(R)  CPU \nmodel name\t: Other\n"),
              "Intel(R) Xeon(R)  CPU");
    EXPECT_EQ(DiagnosticsRunContext::cpuBrand("processor\t: 0\nBogoMIPS\t: 50.00\n"), std::nullopt);
}

TEST(DiagnosticsRunContextTests, AppSnapshotHasItsThirteenKeys) {
    const auto app = DiagnosticsRunContext::appSnapshot();
    EXPECT_EQ(app.size(), 13u);
    EXPECT_EQ(app["buildConfiguration"], "release");
    EXPECT_EQ(app["distribution"], "apple-only");
    EXPECT_EQ(app["liveCaptionRendering"], "live");
    EXPECT_EQ(app["speechAnalyzerLiveMaintenance"], "enabled");
    EXPECT_EQ(app["speechAnalyzerResults"], "applied");
    EXPECT_EQ(app["liveStorePublishing"], "caption-frame");
    EXPECT_EQ(app["internalToolsEnabled"], false);
    EXPECT_EQ(app["bundleIdentifier"], "app.lumenvale.captions");
    const std::string executable = app["executablePath"];
    EXPECT_NE(executable.find("LumenvaleCoreTests"), std::string::npos) << executable;
    EXPECT_EQ(app["bundlePath"], std::filesystem::path(executable).parent_path().string());
    EXPECT_FALSE(app["name"].get<std::string>().empty());
}

TEST(DiagnosticsRunContextTests, HostSnapshotDescribesThisMachine) {
    const auto host = DiagnosticsRunContext::hostSnapshot();
    EXPECT_FALSE(host["osVersion"].get<std::string>().empty());
    EXPECT_GE(host["processorCount"].get<long>(), host["activeProcessorCount"].get<long>());
    EXPECT_GE(host["activeProcessorCount"].get<long>(), 1);
    const auto bytes = host["physicalMemoryBytes"].get<std::int64_t>();
    EXPECT_GT(bytes, 0);
    // The divisor is 1024 cubed, so 17179869184 bytes must read as 16.0.
    EXPECT_DOUBLE_EQ(host["physicalMemoryGB"].get<double>(), static_cast<double>(bytes) / 1073741824.0);
    EXPECT_TRUE(host["thermalState"].is_string());
    EXPECT_TRUE(host["lowPowerMode"].is_boolean());
    ASSERT_TRUE(host.contains("hardwareMachine"));
    // These two keys may be absent, so their type is checked just when they are there.
    for (const char* key : {"machineModel", "cpuBrand"}) {
        if (host.contains(key)) {
            EXPECT_TRUE(host[key].is_string()) << key;
        }
    }
}

}  // namespace
}  // namespace lumenvale
