#include "App/Subtitle/Views/CaptionReadoutView.hpp"

#include "App/Views/QtString.hpp"
#include "Core/Runtime/Localizer.hpp"

namespace lumenvale {

CaptionReadoutView::CaptionReadoutView(QWidget* parent, Announcer announce)
    : QWidget(parent), announce_(std::move(announce)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    Accessibility::name(this, qt(localized(accessibleTitle)));
}

std::optional<QString> CaptionReadoutView::accessibleText() const { return qt(readout_.text()); }

void CaptionReadoutView::render(const LiveCaptionDisplayFrame& frame) {
    const QString before = qt(readout_.text());
    const QString oldTranslation = qt(readout_.translation());
    switch (readout_.update(frame)) {
        case CaptionReadout::Change::none: return;
        case CaptionReadout::Change::sentence:
        case CaptionReadout::Change::cleared:
            announce_(this, 0, before, qt(readout_.text()));
            return;
        case CaptionReadout::Change::translation: {
            const QString sentence = qt(readout_.sentence());
            const QString translation = qt(readout_.translation());
            // The translation stands on its own line after the sentence.
            if (oldTranslation.isEmpty()) {
                announce_(this, static_cast<int>(sentence.size()), {},
                                                  QStringLiteral("\n") + translation);
            } else {
                announce_(this, static_cast<int>(sentence.size()) + 1, oldTranslation,
                                                  translation);
            }
            return;
        }
    }
}

}  // namespace lumenvale
