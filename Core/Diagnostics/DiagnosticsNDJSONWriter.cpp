#include "Core/Diagnostics/DiagnosticsNDJSONWriter.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "Core/Runtime/Json.hpp"

namespace lumenvale {

std::unique_ptr<DiagnosticsNDJSONWriter> DiagnosticsNDJSONWriter::open(const std::filesystem::path& path,
                                                                       std::string queueLabel, KeyOrder keyOrder,
                                                                       JsonOptions options) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0644);
    if (descriptor < 0) return nullptr;
    return std::unique_ptr<DiagnosticsNDJSONWriter>(
        new DiagnosticsNDJSONWriter(descriptor, path, std::move(queueLabel), keyOrder, options));
}

DiagnosticsNDJSONWriter::DiagnosticsNDJSONWriter(int descriptor, std::filesystem::path path, std::string queueLabel,
                                                 KeyOrder keyOrder, JsonOptions options)
    : path_(std::move(path)),
      keyOrder_(keyOrder),
      options_(options),
      descriptor_(descriptor),
      queue_(std::move(queueLabel)) {
    // Diagnostics lines are background work: the writer's thread yields to capture and the interface.
    queue_.async([] { setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10); });
}

DiagnosticsNDJSONWriter::~DiagnosticsNDJSONWriter() { close(); }

void DiagnosticsNDJSONWriter::append(nlohmann::ordered_json record) {
    queue_.async([this, record = std::move(record)] { writeRecord(record); });
}

void DiagnosticsNDJSONWriter::appendDeferred(std::function<std::optional<nlohmann::ordered_json>()> makeRecord) {
    queue_.async([this, makeRecord = std::move(makeRecord)] {
        if (auto record = makeRecord()) writeRecord(*record);
    });
}

void DiagnosticsNDJSONWriter::close() {
    queue_.sync([this] {
        if (descriptor_ >= 0) ::close(descriptor_);  // a failed close loses nothing more than a failed write would
        descriptor_ = -1;
    });
    queue_.close();
}

void DiagnosticsNDJSONWriter::writeRecord(const nlohmann::ordered_json& record) {
    if (descriptor_ < 0) return;
    std::optional<std::string> line = keyOrder_ == KeyOrder::sorted ? Json::encodeCompactSorted(record, options_)
                                                                    : Json::encodeCompact(record, options_);
    if (!line) return;
    line->push_back('\n');
    if (endsInBrokenLine_) line->insert(line->begin(), '\n');

    size_t written = 0;
    while (written < line->size()) {
        const ssize_t result = ::pwrite(descriptor_, line->data() + written, line->size() - written,
                                        static_cast<off_t>(length_ + written));
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            // Disk full or an I/O error: take back the partial line so the file stays whole lines.
            if (written > 0 && ::ftruncate(descriptor_, static_cast<off_t>(length_)) != 0) {
                // Could not cut it back: the next line starts after it, on a line of its own.
                length_ += written;
                endsInBrokenLine_ = true;
            }
            return;
        }
        written += static_cast<size_t>(result);
    }
    length_ += written;
    endsInBrokenLine_ = false;
}

}  // namespace lumenvale
