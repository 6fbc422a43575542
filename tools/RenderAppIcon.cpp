// Draws the application icon's SVG as the PNG files an icon theme holds, one per size, with the renderer the program
// draws its window icon with. The build runs it, so the installed icons always match the SVG.
//
//   RenderAppIcon SVG OUTPUT-FOLDER SIZE...
//
// Writes OUTPUT-FOLDER/<SIZE>.png for each size.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: RenderAppIcon SVG OUTPUT-FOLDER SIZE...\n");
        return 2;
    }
    QSvgRenderer renderer{QString::fromLocal8Bit(argv[1])};
    if (!renderer.isValid()) {
        std::fprintf(stderr, "RenderAppIcon: %s is not a readable SVG drawing\n", argv[1]);
        return 1;
    }
    const QDir folder{QString::fromLocal8Bit(argv[2])};
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "RenderAppIcon: cannot create %s\n", argv[2]);
        return 1;
    }
    for (int i = 3; i < argc; ++i) {
        bool isNumber = false;
        const int side = QString::fromLatin1(argv[i]).toInt(&isNumber);
        if (!isNumber || side <= 0 || side > 4096) {
            std::fprintf(stderr, "RenderAppIcon: %s is not a size in pixels\n", argv[i]);
            return 2;
        }
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        painter.end();
        // Replaced whole: an interrupted build leaves no half-written icon to install.
        QSaveFile file(folder.filePath(QString::number(side) + QStringLiteral(".png")));
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "RenderAppIcon: cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
    }
    return 0;
}
