#include "application_style.h"

#include <QApplication>
#include <QStyleFactory>

namespace quorvel::window {

void useWindowStyle() {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
}

}  // namespace quorvel::window
