#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "App/History/HistoryWindowModel.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Executors/SerialQueue.hpp"
#include "Core/Runtime/Executors/VirtualClock.hpp"
#include "Platform/System/InMemoryDefaultsStore.hpp"
#include "Tests/App/Desktop/FakeDesktopOpener.hpp"
#include "Tests/App/Support/HistoryTestEnvironment.hpp"

namespace lumenvale {

// What a history view needs besides the catalog of a HistoryTestEnvironment: virtual time, in-memory defaults, a
// recorded workspace and an event log that writes the process's runtime log and keeps the runtime records.
struct HistoryWindowModelCollaborators {
    SerialQueue worker{"HistoryWindowModelCollaborators.worker"};
    VirtualClock clock;
    // Built on the clock, so the clock has to be declared first.
    ManualTimerService timers{clock};
    InMemoryDefaultsStore defaults;
    testing::FakeDesktopOpener workspace;
    std::vector<std::pair<std::string, nlohmann::json>> runtimeRecords;
    // The callback captures `this`, so the struct must stay where it was built. It also appends to
    // `runtimeRecords`, which is declared earlier and so outlives the log.
    HistoryEventLog events{{HistoryTestEnvironment::runtimeEvent(),
                            [this](std::string_view name, const nlohmann::json& fields) {
                                runtimeRecords.emplace_back(std::string(name), fields);
                            },
                            {}}};

    // Both callbacks are optional. Notifications go through the process-wide center, so a post
    // from anywhere in the process can reach the view.
    HistoryWindowModel::Environment environment(HistoryTestEnvironment& env, std::function<bool()> isListening = {},
                                         std::function<void()> openSettings = {}) {
        return {
            .mainExecutor = env.main,
            .worker = worker,
            .timers = timers,
            .clock = clock,
            .catalog = env.catalog,
            .notifications = NotificationCenter::shared(),
            .defaults = defaults,
            .events = events,
            .workspace = workspace,
            .isListening = std::move(isListening),
            .openSettings = std::move(openSettings),
            .importAudio = {},
        };
    }
};

}  // namespace lumenvale
