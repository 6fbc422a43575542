#pragma once
#include <QAccessible>
#include <QAccessibleInterface>
#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

// Qt's switch for the events a screen reader is told of is thrown only by a reader's bridge on the desktop bus, and
// no public call reaches it: libQt6Gui exports it with the platform's integration, declared here as they are named
// there.
class QPlatformAccessibility {
public:
    void setActive(bool active);
};
class QPlatformIntegration {
public:
    QPlatformAccessibility* accessibility() const;
};
class QGuiApplicationPrivate {
public:
    static QPlatformIntegration* platform_integration;
};

namespace lumenvale::testing {

// What a screen reader was told of, as it was when told.
struct ToldAccessibilityEvent {
    QAccessible::Event type;
    QPointer<QObject> object;  // the widget it names (a painted part's owner)
    QString name;              // the name of what it names: the widget, or its row or button
    QAccessible::State state;
};

// Keeps every accessibility event sent while it lives, in place of a screen reader's bridge; the reader's side is
// switched on for that time, as a running screen reader switches it on.
class ToldAccessibilityEvents {
public:
    ToldAccessibilityEvents() : wasActive_(QAccessible::isActive()) {
        setActive(true);
        recording() = this;
        previous_ = QAccessible::installUpdateHandler(&record);
    }
    ~ToldAccessibilityEvents() {
        QAccessible::installUpdateHandler(previous_);
        recording() = nullptr;
        setActive(wasActive_);
    }
    ToldAccessibilityEvents(const ToldAccessibilityEvents&) = delete;
    ToldAccessibilityEvents& operator=(const ToldAccessibilityEvents&) = delete;

    std::vector<ToldAccessibilityEvent> events;

    // The events about `object` (its painted parts included), in order.
    std::vector<ToldAccessibilityEvent> about(const QObject* object) const {
        std::vector<ToldAccessibilityEvent> found;
        for (const auto& event : events) {
            if (event.object == object) found.push_back(event);
        }
        return found;
    }
    // The names of what the focus events named, in order.
    std::vector<QString> focusedNames() const {
        std::vector<QString> names;
        for (const auto& event : events) {
            if (event.type == QAccessible::Focus) names.push_back(event.name);
        }
        return names;
    }
    // The last focus event, or null.
    const ToldAccessibilityEvent* lastFocus() const {
        for (auto event = events.rbegin(); event != events.rend(); ++event) {
            if (event->type == QAccessible::Focus) return &*event;
        }
        return nullptr;
    }

private:
    static void setActive(bool active) {
        // The offscreen platform keeps Qt's own accessibility, the one QAccessible::isActive asks.
        if (QGuiApplicationPrivate::platform_integration != nullptr)
            QGuiApplicationPrivate::platform_integration->accessibility()->setActive(active);
    }
    static ToldAccessibilityEvents*& recording() {
        static ToldAccessibilityEvents* current = nullptr;
        return current;
    }
    static void record(QAccessibleEvent* event) {
        if (recording() == nullptr) return;
        QAccessibleInterface* face = event->accessibleInterface();
        QObject* object = event->object();
        // An event naming a painted part by its interface: the owner is the first ancestor with an object.
        for (QAccessibleInterface* up = face; object == nullptr && up != nullptr; up = up->parent()) object = up->object();
        recording()->events.push_back({event->type(), object, face != nullptr ? face->text(QAccessible::Name) : QString(),
                                       face != nullptr ? face->state() : QAccessible::State()});
    }

    bool wasActive_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

}  // namespace lumenvale::testing
