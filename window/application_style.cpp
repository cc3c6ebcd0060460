/*
 * Repaints two of Fusion's primitives, the push button's panel and the group box's frame, flat and
 * from the option's palette, and hands the other primitives on to the proxied style. Both painting
 * helpers work between save and restore, so the pen, brush and hints they change don't leak into
 * whatever the caller paints next.
 */
#include "application_style.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace quorvel::window {
namespace {

class DesignedColoursStyle : public QProxyStyle {
   public:
    // QProxyStyle takes ownership of the Fusion style created here.
    DesignedColoursStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
            case PE_PanelButtonCommand: drawButtonFace(option, painter); return;
            case PE_FrameGroupBox: drawPanelBorder(option, painter); return;
            default: QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

   private:
    // A flat face in the button colour, a one-pixel bevel around it, and the
    // focus as a second ring inside the bevel so the face stays its colour.
    static void drawButtonFace(const QStyleOption* option, QPainter* painter) {
        const QColor face = option->palette.color(QPalette::Button);
        // State_On counts as pressed too, so a checkable button stays dark while it is checked.
        const bool pressed = option->state & (State_Sunken | State_On);
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size,
        // so a 57 by 25 option is outlined as 56 by 24 to keep the right and bottom lines inside
        // it.
        const QRect outer = option->rect.adjusted(0, 0, -1, -1);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->fillRect(option->rect, pressed ? face.darker(115) : face);
        painter->setPen(option->palette.color(QPalette::Shadow));
        painter->drawRect(outer);
        if (option->state & State_HasFocus) {
            painter->setPen(option->palette.color(QPalette::Highlight));
            painter->drawRect(outer.adjusted(1, 1, -1, -1));
        }
        painter->restore();
    }

    static void drawPanelBorder(const QStyleOption* option, QPainter* painter) {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(option->palette.color(QPalette::Window).darker(150));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

}  // namespace

void useWindowStyle() {
    // The application takes ownership of the style, so nothing here deletes it.
    QApplication::setStyle(new DesignedColoursStyle);
}

}  // namespace quorvel::window
