#pragma once
#include <thread>

#include "App/Recordings/RecordingCatalog.hpp"
#include "Core/Runtime/Executors/ManualExecutor.hpp"
#include "Core/Runtime/Events/NotificationCenter.hpp"
#include "Core/Runtime/Tasks/Task.hpp"
#include "Core/Runtime/Tasks/TaskHandle.hpp"
#include "fuzz/FuzzSupport.hpp"

namespace lumenvale {

// A recording catalog over <scratch folder>/base for the harnesses of the catalog's readers, with the main
// executor its tasks run on. Made once per process: each input only replaces the files below the base.
struct FuzzCatalog {
    ManualExecutor main;
    NotificationCenter notifications;
    RecordingCatalog catalog{{FuzzSupport::scratchFolder() / "base", notifications, {}, {}}};

    // Runs the task on `main` until it is done, yielding while its work runs on the catalog's queue: a harness
    // runs thousands of tasks a second, so it never sleeps between polls as a test may.
    template <class T>
    T run(Task<T> task) {
        const auto handle = spawn(main, std::move(task));
        while (!handle.isDone()) {
            if (main.runUntilIdle() == 0) std::this_thread::yield();
        }
        return handle.result();
    }
};

}  // namespace lumenvale
