// Writes the application icon as PNG files for the desktop's icon theme:
// <folder>/<n>x<n>/apps/davova.png for each standard size.
#include <cstdio>

#include <QDir>
#include <QImage>
#include <QString>

#include "app/gui/icons.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ICON-THEME-FOLDER\n", argv[0]);
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (!QDir().mkpath(folder) ||
            !RenderAppImage(size).save(folder + QStringLiteral("/davova.png"))) {
            std::fprintf(stderr, "cannot write the %dx%d icon below %s\n", size, size, argv[1]);
            return 1;
        }
    }
    return 0;
}
