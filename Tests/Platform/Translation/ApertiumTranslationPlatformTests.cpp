#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "Core/Runtime/Tasks/CancellationError.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "Core/Runtime/Executors/ThreadPool.hpp"
#include "Platform/Translation/ApertiumTranslationPlatform.hpp"
#include "Platform/Translation/TranslationError.hpp"
#include "Tests/Platform/Translation/ChildProcesses.hpp"

namespace lumenvale {
namespace {

using Status = LanguageAvailability::Status;
namespace fs = std::filesystem;

class ApertiumTranslationPlatformTests : public ::testing::Test {
protected:
    // Blocking work runs on worker threads; the test drives its own executor until the task ends.
    template <class T>
    TaskHandle<T> finished(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!handle.isDone() && std::chrono::steady_clock::now() < giveUp) {
            if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(handle.isDone());
        return handle;
    }

    TranslationError::Kind thrownKind(std::function<void()> call) {
        try {
            call();
        } catch (const TranslationError& error) {
            return error.kind();
        }
        ADD_FAILURE() << "no TranslationError";
        return TranslationError::Kind::internalError;
    }

    // A data folder of our own, holding one mode file for English to Spanish.
    fs::path dataFolder(const std::string& englishToSpanishMode) {
        folder = fs::temp_directory_path() / ("lumenvale-apertium-" + std::to_string(::getpid()));
        fs::create_directories(folder / "modes");
        std::ofstream(folder / "modes" / "eng-spa.mode") << englishToSpanishMode;
        return folder;
    }
    ~ApertiumTranslationPlatformTests() override {
        if (!folder.empty()) fs::remove_all(folder);
    }

    ManualExecutor executor;
    fs::path folder;
};

TEST_F(ApertiumTranslationPlatformTests, AvailabilityFollowsInstalledModesAndDebiansPairs) {
    ApertiumTranslationPlatform platform;
    auto availability = platform.makeLanguageAvailability();
    EXPECT_EQ(finished(availability->status("en-US", "es-ES")).result(), Status::installed);
    EXPECT_EQ(finished(availability->status("en-US", "zh-Hans")).result(), Status::unsupported);
    EXPECT_EQ(finished(availability->status("en-US", "en-GB")).result(), Status::unsupported);

    // Debian packages these pairs; this folder has none of them installed.
    ApertiumTranslationPlatform empty({.dataDirectory = dataFolder("")});
    fs::remove(folder / "modes" / "eng-spa.mode");
    auto emptyAvailability = empty.makeLanguageAvailability();
    EXPECT_EQ(finished(emptyAvailability->status("en-US", "es-ES")).result(), Status::supported);
    EXPECT_EQ(finished(emptyAvailability->status("ru-RU", "uk-UA")).result(), Status::supported);

    // Preparing a pair that is not installed installs nothing and leaves it not ready.
    auto session = empty.makeSession("en-US", "es-ES");
    EXPECT_FALSE(finished(session->isReady()).result());
    EXPECT_NO_THROW(finished(session->prepareTranslation()).result());
    EXPECT_FALSE(finished(session->isReady()).result());
    EXPECT_EQ(thrownKind([&] { finished(session->translate("Hello")).result(); }),
              TranslationError::Kind::notInstalled);
    EXPECT_FALSE(fs::exists(folder / "modes" / "eng-spa.mode"));
}

TEST_F(ApertiumTranslationPlatformTests, TranslatesEnglishToSpanish) {
    ApertiumTranslationPlatform platform;
    auto session = platform.makeSession("en-US", "es-ES");
    EXPECT_TRUE(finished(session->isReady()).result());
    EXPECT_NO_THROW(finished(session->prepareTranslation()).result());
    const auto response = finished(session->translate("Hello world.")).result();
    EXPECT_EQ(response.sourceText, "Hello world.");
    // Written as a Spanish sentence: apertium's copy of the opening capital stays on the first word.
    EXPECT_EQ(response.targetText, "Hola mundo.");
    EXPECT_EQ(finished(session->translate("Clemson window. I study at Clemson.")).result().targetText,
              "Clemson ventana. Estudio en Clemson.");
    // apertium's stray blanks do not reach the caption.
    EXPECT_EQ(finished(session->translate("We will meet at noon.")).result().targetText, "Cumpliremos en mediodía.");
    EXPECT_EQ(finished(session->translate("That you'll.")).result().targetText, "Aquello tú.");
    EXPECT_EQ(thrownKind([&] { finished(session->translate(" \n ")).result(); }),
              TranslationError::Kind::nothingToTranslate);
}

TEST_F(ApertiumTranslationPlatformTests, UnsupportedAndBrokenPairsFailAsThePlatformWould) {
    ApertiumTranslationPlatform platform;
    auto unsupported = platform.makeSession("en-US", "zh-Hans");
    EXPECT_FALSE(finished(unsupported->isReady()).result());
    EXPECT_EQ(thrownKind([&] { finished(unsupported->translate("Hello")).result(); }),
              TranslationError::Kind::unsupportedLanguagePairing);

    // A mode that asks for a shell is refused before anything runs.
    ApertiumTranslationPlatform shellMode({.dataDirectory = dataFolder("lt-proc a.bin; touch /tmp/lumenvale-pwned")});
    auto refused = shellMode.makeSession("en-US", "es-ES");
    EXPECT_EQ(thrownKind([&] { finished(refused->prepareTranslation()).result(); }),
              TranslationError::Kind::internalError);
    EXPECT_FALSE(fs::exists("/tmp/lumenvale-pwned"));
    fs::remove_all(folder);

    // A mode whose data is missing: the tool's own complaint is the failure reason.
    ApertiumTranslationPlatform missingData({.dataDirectory = dataFolder("lt-proc '/nonexistent/eng-spa.bin'")});
    auto broken = missingData.makeSession("en-US", "es-ES");
    try {
        finished(broken->translate("Hello")).result();
        ADD_FAILURE() << "translated with missing data";
    } catch (const TranslationError& error) {
        EXPECT_EQ(error.kind(), TranslationError::Kind::internalError);
        ASSERT_TRUE(error.failureReason().has_value());
        EXPECT_NE(error.failureReason()->find("lt-proc"), std::string::npos) << *error.failureReason();
    }
}

TEST_F(ApertiumTranslationPlatformTests, ACancelledTranslationKillsItsProgramsAtOnce) {
    // One worker thread: the warm-up the session posts runs before the preparation, so the translation takes the
    // one pipeline they loaded, and closing the worker waits for whatever the session still had queued.
    ThreadPool worker(1, "apertium-test");
    ApertiumTranslationPlatform platform({.timeout = std::chrono::seconds(60), .worker = &worker});
    auto session = platform.makeSession("en-US", "es-ES");
    finished(session->prepareTranslation()).result();
    ASSERT_FALSE(testing::childProcesses().empty());
    std::string longText;
    for (int i = 0; i < 20000; ++i) longText += "The quick brown fox jumps over the lazy dog. ";
    auto translation = spawn(executor, session->translate(longText));
    executor.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    translation.cancel();
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!translation.isDone() && std::chrono::steady_clock::now() < giveUp) {
        if (executor.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(translation.isDone());
    EXPECT_THROW(translation.result(), CancellationError);
    // The call ended only after its programs were killed and reaped, long before they could have finished the text.
    EXPECT_TRUE(testing::childProcesses().empty());
    session.reset();
    worker.close();
    EXPECT_TRUE(testing::childProcesses().empty());
}

}  // namespace
}  // namespace lumenvale
