#pragma once
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Executors/ManualTimerService.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"

namespace lumenvale::testing {

// Runs the main executor until the task is done; offloaded work finishes on its worker meanwhile.
template <class T>
T runToEnd(ManualExecutor& main, const TaskHandle<T>& handle,
           std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!handle.isDone()) {
        if (main.runUntilIdle() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("task did not finish in time");
    }
    return handle.result();
}

// Spawns the task on the main executor and runs it to its end.
template <class T>
T runToEnd(ManualExecutor& main, Task<T> task) {
    return runToEnd(main, spawn(main, std::move(task)));
}

// Lets virtual time pass in 50 ms steps until `done` holds (at most `seconds`); main-executor work only.
template <class F>
bool advanceUntil(ManualExecutor& main, ManualTimerService& timers, F done, double seconds) {
    for (double passed = 0; passed <= seconds; passed += 0.05) {
        main.runUntilIdle();
        if (done()) return true;
        timers.advance(0.05);
    }
    main.runUntilIdle();
    return done();
}

}  // namespace lumenvale::testing
