// The window as it reaches the screen: the built window is grabbed and each
// control's face, background and caption pixels are compared with the
// colours of the control table. A palette can be right while the style
// paints something else over it; this catches that.

#include <QImage>
#include <QRegion>
#include <map>
#include <tuple>

#include "application_style.h"
#include "control_table.h"
#include "qt_text.h"
#include "window_fixture.h"

using namespace quorvel::form;
using namespace quorvel::window;
using namespace quorvel::window::testing;

namespace {

// Anti-aliased edges and text may blend; a filled face may not.
constexpr int faceTolerance = 2;
constexpr int captionTolerance = 48;
// Pixels this close to a control's edge belong to its border or bevel.
constexpr int borderPixels = 3;

bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QRect inClient(QWidget* client, QWidget* widget) {
    return QRect(widget->mapTo(client, QPoint(0, 0)), widget->size());
}

// The part of a control that shows: inside every container, not under a
// sibling in front of it (listed earlier in the table).
QRegion shownRegion(QWidget* client, const ControlDesign& design) {
    QRegion region =
        inClient(client, client->findChild<QWidget*>(qt(design.name))) & client->rect();
    const std::vector<ControlDesign>& table = controlTable();
    for (const ControlDesign& other : table) {
        if (other.name == design.name) break;
        if (other.parent == design.parent) {
            region -= inClient(client, client->findChild<QWidget*>(qt(other.name)));
        }
    }
    if (!design.parent.empty()) {
        region &= shownRegion(client, quorvel::form::design(design.parent));
    }
    return region;
}

// What the control paints itself: its shown part without its children and
// without the pixels of its border.
QRegion ownFace(QWidget* client, const ControlDesign& design) {
    QRegion region = shownRegion(client, design);
    for (const ControlDesign& child : controlTable()) {
        if (child.parent == design.name) {
            region -= inClient(client, client->findChild<QWidget*>(qt(child.name)));
        }
    }
    QRegion inner;
    for (const QRect& rect : region) {
        inner += rect.adjusted(borderPixels, borderPixels, -borderPixels, -borderPixels);
    }
    return inner;
}

struct Sample {
    int total = 0;
    int face = 0;     // pixels of the expected face colour
    int caption = 0;  // pixels of the expected caption colour
    QColor commonest;
};

Sample sample(const QImage& shot, qreal scale, const QRegion& region, QColor face, QColor caption) {
    Sample result;
    std::map<std::tuple<int, int, int>, int> counts;
    for (const QRect& rect : region) {
        const QRect pixels(rect.topLeft() * scale, rect.size() * scale);
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x) {
                const QColor colour = shot.pixelColor(x, y);
                ++result.total;
                result.face += near(colour, face, faceTolerance);
                result.caption += caption.isValid() && near(colour, caption, captionTolerance);
                ++counts[{colour.red(), colour.green(), colour.blue()}];
            }
        }
    }
    const auto most = std::ranges::max_element(
        counts, [](const auto& a, const auto& b) { return a.second < b.second; });
    if (most != counts.end()) {
        const auto [r, g, b] = most->first;
        result.commonest = QColor(r, g, b);
    }
    return result;
}

// The face colour a control of each kind is designed to show, and the colour
// its caption is drawn in.
std::pair<QColor, QColor> designedColours(const ControlDesign& design) {
    const QPalette system = QApplication::palette();
    switch (design.kind) {
        case ControlKind::Panel:
        case ControlKind::Label:
            return {QColor(qt(design.background)), QColor(qt(design.foreground))};
        case ControlKind::OptionButton:
            return {QColor(qt(design.background)), system.color(QPalette::WindowText)};
        case ControlKind::EntryBox: return {system.color(QPalette::Base), QColor()};
        case ControlKind::Button:
            return {system.color(QPalette::Button), system.color(QPalette::ButtonText)};
        case ControlKind::ColourButton:
            return {QColor(qt(design.background)), system.color(QPalette::ButtonText)};
    }
    return {};
}

}  // namespace

class PixelsTest : public QObject {
    Q_OBJECT

   private slots:
    void initTestCase() {
        quietOffscreenNoise();
        useWindowStyle();
    }

    void everyControlShowsItsDesignedColours() {
        const auto window = startWindow();
        QWidget* client = window->centralWidget();
        const QPixmap grabbed = client->grab();
        const QImage shot = grabbed.toImage();
        const qreal scale = grabbed.devicePixelRatio();

        for (const ControlDesign& design : controlTable()) {
            const QRegion face = ownFace(client, design);
            const auto [faceColour, captionColour] = designedColours(design);
            const Sample seen = sample(shot, scale, face, faceColour, captionColour);
            // Command15 shows at most a sliver at the panel's edge.
            if (seen.total < 20) {
                QCOMPARE(qt(design.name), QString("Command15"));
                continue;
            }
            const QString what = qt(design.name) + ": commonest " + seen.commonest.name() +
                                 ", designed " + faceColour.name();
            QVERIFY2(near(seen.commonest, faceColour, faceTolerance), qPrintable(what));
            // A caption or a choice mark covers part of a control; the rest
            // is face, edge to edge, where a gradient has few pixels of any one shade.
            QVERIFY2(seen.face * 3 > seen.total, qPrintable(what));
            if (captionColour.isValid() && !design.caption.empty()) {
                QVERIFY2(seen.caption >= 10, qPrintable(qt(design.name) + ": caption colour " +
                                                        captionColour.name() + " not drawn"));
            }
        }
    }
};

QTEST_MAIN(PixelsTest)
#include "pixels_test.moc"
