#pragma once
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <optional>

#include "App/Subtitle/ToolbarTooltipBoundaryModifier.hpp"
#include "App/Subtitle/Views/InstantTooltip.hpp"
#include "Core/Runtime/Events/Subscription.hpp"

class QVariantAnimation;
class QGraphicsOpacityEffect;

namespace lumenvale {

// Shows the instant tooltip of the controls inside `container`: the last request of its sources, placed under the
// anchor and kept `edgePadding` inside the container's left and right edges. The tooltip is drawn over the
// container's window, so it may reach below the container; it never takes the pointer. Appearing, going and moving
// are animated with ease-out over 0.12 s. GUI thread only.
class ToolbarTooltipBoundary final : public QObject {
public:
    static constexpr const char* coordinateSpaceName = "LumenvaleToolbarTooltipBoundary";
    static constexpr int animationMilliseconds = 120;

    ToolbarTooltipBoundary(QWidget* container, double edgePadding);
    ~ToolbarTooltipBoundary() override;

    // The boundary of the nearest ancestor of `widget` (the widget itself included) that carries one.
    static ToolbarTooltipBoundary* of(const QWidget* widget);

    ToolbarTooltipBoundaryModifier& requests() { return requests_; }
    QWidget* container() const { return container_; }
    // The tooltip being shown or fading in; none while no request is shown.
    InstantTooltip* tooltip() const { return shown_ ? tooltip_.data() : nullptr; }
    // Where the capsule's top-left corner goes, in the container's coordinates.
    std::optional<QPointF> tooltipTopLeft() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void ensureTooltip();
    QPointF inWindow(const QPointF& point) const;

    QWidget* container_;
    ToolbarTooltipBoundaryModifier requests_;
    QPointer<InstantTooltip> tooltip_;
    QGraphicsOpacityEffect* opacity_ = nullptr;
    QVariantAnimation* fade_ = nullptr;
    QVariantAnimation* move_ = nullptr;
    bool shown_ = false;
    std::optional<QPointF> target_;
    Subscription changed_;
};

// The tooltip request of one control: while presented and with a text (an empty one counts), its frame in the
// boundary's container goes to the nearest boundary, again whenever the control moves or resizes.
class ToolbarTooltipSource final : public QObject {
public:
    explicit ToolbarTooltipSource(QWidget* control);
    ~ToolbarTooltipSource() override;

    void set(std::optional<QString> text, bool isPresented, double preferredOffsetX);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void publish();

    QWidget* control_;
    QPointer<ToolbarTooltipBoundary> boundary_;
    std::optional<QString> text_;
    bool isPresented_ = false;
    double preferredOffsetX_ = 0;
};

}  // namespace lumenvale
