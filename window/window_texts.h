#pragma once

#include <QString>

namespace quorvel::window {

inline const QString programTitle = QStringLiteral("Quorvel");

// How to read high and low values of a scale, by its id ("FM1".."FW6").
QString interpretationText(const QString& scaleId);

QString helpText();
QString aboutText();

}  // namespace quorvel::window
