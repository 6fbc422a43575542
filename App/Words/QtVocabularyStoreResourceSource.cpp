/*
 * Copies a file compiled into the program into a string, by length so that embedded zero bytes
 * survive; none when it will not open or exceeds 16 MiB, which is checked before reading.
 */
#include "App/Words/QtVocabularyStoreResourceSource.hpp"

#include <QFile>
#include <QString>

namespace lumenvale {

namespace {

// The core list is about 40 KB.
constexpr qint64 kMaximumResourceSize = 16 << 20;

}  // namespace

std::optional<std::string> QtVocabularyStoreResourceSource::read(const std::string& path) {
    QFile file(QStringLiteral(":/Resources/") + QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaximumResourceSize) return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace lumenvale
