// Writes the window's 32x32 icon as the PNG that the icon theme installs, so
// the menu shows exactly the picture the window carries.

#include <QGuiApplication>
#include <QImage>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_to_png ICON.xpm OUT.png\n");
        return 2;
    }
    const QImage icon(QString::fromLocal8Bit(argv[1]));
    if (icon.isNull() || icon.size() != QSize(32, 32)) {
        std::fprintf(stderr, "icon_to_png: %s is not a 32x32 image\n", argv[1]);
        return 1;
    }
    return icon.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
