#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace lumenvale {

// Thrown by Json's strict readers inside a decode function; Json::decodeRecord turns it into a failed record.
// It names the path of the value that failed inside the record ("words[3].start"), when known, and the problem.
class JsonDecodeError : public std::runtime_error {
public:
    explicit JsonDecodeError(const std::string& problem) : JsonDecodeError(std::string(), problem) {}
    JsonDecodeError(std::string path, std::string problem)
        : std::runtime_error(path.empty() ? problem : path + ": " + problem),
          path_(std::move(path)),
          problem_(std::move(problem)) {}

    const std::string& path() const { return path_; }
    const std::string& problem() const { return problem_; }

    // The same failure seen from the object holding `key`, or from the array holding it at `index`.
    JsonDecodeError inMember(std::string_view key) const { return JsonDecodeError(std::string(key) + joint(), problem_); }
    JsonDecodeError inElement(std::size_t index) const {
        return JsonDecodeError("[" + std::to_string(index) + "]" + joint(), problem_);
    }

private:
    std::string joint() const { return path_.empty() || path_.front() == '[' ? path_ : "." + path_; }

    std::string path_;
    std::string problem_;
};

}  // namespace lumenvale
