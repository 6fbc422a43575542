#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumenvale {

// A fresh folder under the system's temporary directory, removed with everything in it at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumenvale-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    static std::string readAll(const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        std::ostringstream contents;
        contents << stream.rdbuf();
        return contents.str();
    }
    // The file's lines without their line feeds; a last piece without one is kept.
    static std::vector<std::string> readLines(const std::filesystem::path& file) {
        std::vector<std::string> lines;
        std::istringstream stream(readAll(file));
        for (std::string line; std::getline(stream, line);) lines.push_back(line);
        return lines;
    }
    // Creates the file's folders first.
    static void writeAll(const std::filesystem::path& file, const std::string& contents) {
        if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path());
        std::ofstream stream(file, std::ios::binary | std::ios::trunc);
        stream << contents;
    }

private:
    std::filesystem::path path_;
};

}  // namespace lumenvale
