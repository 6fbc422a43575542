#pragma once
#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include "App/Launch/Views/ApplicationController.hpp"

namespace lumenvale::testing {

// The application's own look (style, dark palette, font) while it lives, as a person sees the program; the other
// tests of the process keep the default one.
class ApplicationLook {
public:
    ApplicationLook()
        : palette_(QApplication::palette()), font_(QApplication::font()), style_(QApplication::style()->name()) {
        ApplicationController::applyLook();
    }
    ~ApplicationLook() {
        QApplication::setStyle(QStyleFactory::create(style_));
        QApplication::setPalette(palette_);
        QApplication::setFont(font_);
    }
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

private:
    QPalette palette_;
    QFont font_;
    QString style_;
};

}  // namespace lumenvale::testing
