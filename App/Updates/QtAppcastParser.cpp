/*
 * Parses the update feed in one forward pass over the XML stream. parse tracks whether it is
 * inside the root and hands each item's start to readItem, which consumes the item up to its end
 * tag, collects its fields and checks them. A rejected item or a reader error makes the whole
 * result empty, so a partial list never gets out.
 */
#include "App/Updates/QtAppcastParser.hpp"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>

#include "App/Updates/SoftwareVersion.hpp"

namespace lumenvale {

namespace {

// The limits count UTF-8 bytes, not characters: "0.2 预览版" is 4 + 3 × 3 = 13 bytes.
constexpr std::size_t maximumDisplayVersionBytes = 64;
constexpr std::size_t maximumChannelBytes = 32;
constexpr std::size_t maximumURLBytes = 2048;

bool isDisplayVersion(const std::string& text) {
    // Written to the log and shown in the dialog: one short line.
    return !text.empty() && text.size() <= maximumDisplayVersionBytes &&
           std::none_of(text.begin(), text.end(), [](char c) {
               // char may be signed, and without the cast UTF-8 bytes from 0x80 up would be
               // negative and look like control characters.
               const auto byte = static_cast<unsigned char>(c);
               return byte < 0x20 || byte == 0x7f;
           });
}

bool isChannel(const std::string& text) {
    return !text.empty() && text.size() <= maximumChannelBytes && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

bool isReleaseNotesURL(const std::string& text) {
    if (text.size() > maximumURLBytes) return false;
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() && url.scheme() == "https" && !url.host().isEmpty();
}

// Reads one <item> whose start the reader stands on; nothing when it breaks the format.
std::optional<AppcastItem> readItem(QXmlStreamReader& reader) {
    std::map<QString, std::string> fields;
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        if (name != "version" && name != "displayVersion" && name != "channel" && name != "releaseNotes") {
            // Skips the whole subtree, so a version element nested in an unknown one is not taken
            // for the item's own.
            reader.skipCurrentElement();
            continue;
        }
        // Text only: a child element inside a field is an error.
        const QString text = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        // A repeated field rejects the item even if both values agree.
        if (reader.hasError() || fields.count(name)) return std::nullopt;
        // Trimmed before the checks, so surrounding whitespace does not count towards the length
        // limits.
        fields[name] = text.trimmed().toStdString();
    }
    // The loop ends both at the item's end tag and on a reader error; this tells them apart.
    if (reader.hasError()) return std::nullopt;

    AppcastItem item;
    const auto take = [&](const char* name) -> std::optional<std::string> {
        const auto found = fields.find(QString::fromLatin1(name));
        if (found == fields.end()) return std::nullopt;
        return found->second;
    };
    const auto version = take("version");
    const auto displayVersion = take("displayVersion");
    const auto releaseNotes = take("releaseNotes");
    if (!version || !SoftwareVersion::parts(*version)) return std::nullopt;
    if (!displayVersion || !isDisplayVersion(*displayVersion)) return std::nullopt;
    if (!releaseNotes || !isReleaseNotesURL(*releaseNotes)) return std::nullopt;
    item.version = *version;
    item.displayVersion = *displayVersion;
    item.releaseNotesURL = *releaseNotes;
    // An absent channel leaves the field unset, but a present and blank one is an empty string,
    // which isChannel refuses.
    if (auto channel = take("channel")) {
        if (!isChannel(*channel)) return std::nullopt;
        item.channel = std::move(*channel);
    }
    return item;
}

}  // namespace

std::optional<std::vector<AppcastItem>> QtAppcastParser::parse(std::string_view body) const {
    QXmlStreamReader reader(QByteArray(body.data(), static_cast<qsizetype>(body.size())));
    std::vector<AppcastItem> items;
    bool inRoot = false;
    bool rootSeen = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
            case QXmlStreamReader::EntityReference:
                return std::nullopt;
            case QXmlStreamReader::StartElement:
                if (!inRoot) {
                    // inRoot is false both before the root and after its end; rootSeen separates
                    // the two, so a second root is refused.
                    if (rootSeen || reader.name() != QLatin1String("appcast")) return std::nullopt;
                    inRoot = rootSeen = true;
                } else if (reader.name() == QLatin1String("item")) {
                    auto item = readItem(reader);
                    if (!item) return std::nullopt;
                    items.push_back(std::move(*item));
                } else {
                    reader.skipCurrentElement();
                }
                break;
            case QXmlStreamReader::EndElement:
                // readItem and skipCurrentElement consume the end tags of their own elements, so
                // the one that reaches this loop is the root's.
                inRoot = false;
                break;
            default:
                break;
        }
    }
    // atEnd is also true after an error, so a feed cut off midway is noticed here and the items
    // already read are dropped. An empty appcast element passes and gives an empty list.
    if (reader.hasError() || !rootSeen) return std::nullopt;
    return items;
}

}  // namespace lumenvale
