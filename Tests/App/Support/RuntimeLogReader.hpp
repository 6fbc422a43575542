#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Core/Log/LumenvaleFileLogger.hpp"

namespace lumenvale {

// Reads back what the process's runtime event log wrote under the current base: every line of every
// Logs/*.jsonl file, oldest file first, once all lines handed over before are written.
class RuntimeLogReader {
public:
    std::vector<nlohmann::json> lines() const {
        auto& logger = LumenvaleFileLogger::shared();
        logger.waitUntilWritten();
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (std::filesystem::directory_iterator it(logger.logsDirectory(), error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".jsonl") files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());
        std::vector<nlohmann::json> out;
        for (const auto& file : files) {
            std::ifstream in(file);
            for (std::string line; std::getline(in, line);) {
                if (!line.empty()) out.push_back(nlohmann::json::parse(line));
            }
        }
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& line : lines()) out.push_back(line.value("event", ""));
        return out;
    }
    std::vector<nlohmann::json> named(std::string_view name) const {
        std::vector<nlohmann::json> out;
        for (auto& line : lines()) {
            if (line.value("event", "") == name) out.push_back(std::move(line));
        }
        return out;
    }
};

}  // namespace lumenvale
