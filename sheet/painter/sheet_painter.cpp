#include "sheet_painter.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QXmlStreamReader>
#include <vector>

#include "result_sheet.h"

namespace quorvel::sheet {
namespace {

// The painter works in hundredths of a millimetre, so that a font's pixel
// size, a whole number, keeps the sheet's type sizes to the hundredth.
constexpr qreal unitsPerMillimetre = 100;

// One element of the sheet, ready to paint, and the band of the stacked
// pages it lies in.
struct Shape {
    qreal top = 0, bottom = 0;
    std::function<void(QPainter&)> paint;
};

QStringView attribute(const QXmlStreamAttributes& attributes, const char* name) {
    return attributes.value(QLatin1String(name));
}

QColor colour(const QXmlStreamAttributes& attributes, const char* name) {
    const QStringView value = attribute(attributes, name);
    return value.isEmpty() || value == u"none" ? QColor() : QColor(value.toString());
}

// A length of the sheet in the painter's units.
qreal length(const QXmlStreamAttributes& attributes, const char* name) {
    return attribute(attributes, name).toDouble() * unitsPerMillimetre;
}

QPen strokeOf(const QXmlStreamAttributes& attributes) {
    const QColor stroke = colour(attributes, "stroke");
    if (!stroke.isValid()) return Qt::NoPen;
    QPen pen(stroke, length(attributes, "stroke-width"));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::RoundJoin);
    // Dashes in millimetres; a pen counts them in its own widths.
    QList<qreal> dashes;
    for (const QStringView dash :
         attribute(attributes, "stroke-dasharray").split(u',', Qt::SkipEmptyParts))
        dashes << dash.toDouble() * unitsPerMillimetre / pen.widthF();
    if (dashes.size() % 2 == 1) dashes += dashes;  // an odd list is taken twice, as SVG takes it
    if (!dashes.isEmpty() && pen.widthF() > 0) pen.setDashPattern(dashes);
    return pen;
}

QBrush fillOf(const QXmlStreamAttributes& attributes, const QColor& inherited) {
    if (attribute(attributes, "fill") == u"none") return Qt::NoBrush;
    const QColor fill = colour(attributes, "fill");
    return fill.isValid() ? QBrush(fill) : QBrush(inherited);
}

QPolygonF pointsOf(const QXmlStreamAttributes& attributes) {
    QPolygonF points;
    for (const QStringView pair : attribute(attributes, "points").split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype comma = pair.indexOf(u',');
        points << QPointF(pair.left(comma).toDouble(), pair.mid(comma + 1).toDouble()) *
                      unitsPerMillimetre;
    }
    return points;
}

// The painter's commands for one element of the sheet; false for an element
// it does not know.
bool shapeOf(const QString& name, const QXmlStreamAttributes& a, const QString& text,
             const QString& family, const QColor& textColour, TypeCache& type, Shape& shape) {
    if (name == u"rect") {
        const QRectF box(length(a, "x"), length(a, "y"), length(a, "width"), length(a, "height"));
        const QBrush fill = fillOf(a, textColour);
        shape = {box.top(), box.bottom(), [box, fill](QPainter& p) { p.fillRect(box, fill); }};
    } else if (name == u"line") {
        const QLineF line(length(a, "x1"), length(a, "y1"), length(a, "x2"), length(a, "y2"));
        const QPen pen = strokeOf(a);
        shape = {std::min(line.y1(), line.y2()), std::max(line.y1(), line.y2()),
                 [line, pen](QPainter& p) {
                     p.setPen(pen);
                     p.drawLine(line);
                 }};
    } else if (name == u"circle") {
        const QPointF centre(length(a, "cx"), length(a, "cy"));
        const qreal r = length(a, "r");
        const QBrush fill = fillOf(a, textColour);
        shape = {centre.y() - r, centre.y() + r, [centre, r, fill](QPainter& p) {
                     p.setPen(Qt::NoPen);
                     p.setBrush(fill);
                     p.drawEllipse(centre, r, r);
                 }};
    } else if (name == u"polyline" || name == u"polygon") {
        const QPolygonF points = pointsOf(a);
        const bool closed = name == u"polygon";
        const QPen pen = strokeOf(a);
        const QBrush fill = fillOf(a, textColour);
        const QRectF bounds = points.boundingRect();
        shape = {bounds.top(), bounds.bottom(), [points, closed, pen, fill](QPainter& p) {
                     p.setPen(pen);
                     p.setBrush(closed ? fill : Qt::NoBrush);
                     if (closed)
                         p.drawPolygon(points);
                     else
                         p.drawPolyline(points);
                 }};
    } else if (name == u"text") {
        const qreal size = length(a, "font-size");
        const std::shared_ptr<const SetText> set =
            type.set(text, family, qRound(size), attribute(a, "font-weight") == u"bold");
        const QPointF at(length(a, "x"), length(a, "y"));
        const QStringView anchor = attribute(a, "text-anchor");
        const qreal share = anchor == u"middle" ? 0.5 : anchor == u"end" ? 1 : 0;
        const QColor fill = fillOf(a, textColour).color();
        // A static text is placed by its top-left corner.
        const QPointF corner = at - QPointF(share * set->width, set->ascent);
        shape = {at.y() - size, at.y() + size / 3, [set, corner, fill](QPainter& p) {
                     p.setFont(set->font);
                     p.setPen(fill);
                     p.drawStaticText(corner, set->text);
                 }};
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<const SetText> TypeCache::set(const QString& text, const QString& family,
                                              int pixelSize, bool bold) {
    const QString key =
        text + QChar(0) + family + QChar(0) + QString::number(pixelSize) + (bold ? u'b' : u'r');
    if (const auto found = texts_.find(key); found != texts_.end()) return found->second;
    // The codes and entries of a long table differ sheet by sheet: the
    // cache starts again rather than grow with the table.
    if (texts_.size() >= 4096) texts_.clear();
    QFont font(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Unkerned, as the lines were measured and as the page's own PT Sans
    // is set: each glyph where the page prints it.
    font.setKerning(false);
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.prepare(QTransform(), font);
    const QFontMetricsF metrics(font);
    auto set = std::make_shared<const SetText>(
        SetText{laidOut, font, metrics.horizontalAdvance(text), metrics.ascent()});
    texts_.emplace(key, set);
    return set;
}

// PT Sans from the files the build found, whatever the font configuration
// of the machine: the sheet names it and the PDF embeds it.
bool loadSheetFonts() {
    static const bool loaded =
        QFontDatabase::addApplicationFont(QStringLiteral(QUORVEL_SHEET_FONT_REGULAR)) >= 0 &&
        QFontDatabase::addApplicationFont(QStringLiteral(QUORVEL_SHEET_FONT_BOLD)) >= 0;
    return loaded;
}

void useSheetPage(QPagedPaintDevice& device) {
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

SheetPainter::SheetPainter(QPagedPaintDevice& device)
    : SheetPainter(device, [&device] { return device.newPage(); }) {}

SheetPainter::SheetPainter(QPaintDevice& device, std::function<bool()> newPage)
    : device_(device), newPage_(std::move(newPage)) {}

SheetPainter::~SheetPainter() {
    finish();
}

bool SheetPainter::fail(const QString& problem) {
    if (problem_.isEmpty()) problem_ = problem;
    return false;
}

bool SheetPainter::add(std::string_view svg) {
    if (!problem_.isEmpty()) return false;
    if (!loadSheetFonts()) return fail(QStringLiteral("не удаётся загрузить шрифт PT Sans"));

    // The elements, read with their texts; the root gives the type face and
    // the colour of text.
    QXmlStreamReader reader(QByteArray(svg.data(), qsizetype(svg.size())));
    std::vector<Shape> shapes;
    QString family = QStringLiteral("PT Sans");
    QColor textColour(Qt::black);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString name = reader.name().toString();
        if (name == u"svg") {
            if (attributes.hasAttribute(QLatin1String("font-family")))
                family = attribute(attributes, "font-family").toString();
            if (const QColor fill = colour(attributes, "fill"); fill.isValid()) textColour = fill;
            continue;
        }
        const QString text = name == u"text" ? reader.readElementText() : QString();
        Shape shape;
        if (!shapeOf(name, attributes, text, family, textColour, type_, shape))
            return fail(QStringLiteral("неизвестный элемент листа: ") + name);
        shapes.push_back(std::move(shape));
    }
    const int pages = sheetPageCount(svg);
    if (reader.hasError() || pages < 1) return fail(QStringLiteral("неверный лист результатов"));

    if (painter_ == nullptr) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&device_)) return fail(QStringLiteral("не удаётся начать печать"));
    }
    QPainter& p = *painter_;
    p.setRenderHint(QPainter::Antialiasing);
    for (int page = 0; page < pages; ++page) {
        if (pages_ > 0 && !newPage_()) return fail(QStringLiteral("ошибка записи"));
        const qreal pageTop = page * sheetPageHeight * unitsPerMillimetre;
        const qreal pageHeight = sheetPageHeight * unitsPerMillimetre;
        p.save();
        p.scale(device_.width() / (sheetPageWidth * unitsPerMillimetre),
                device_.height() / pageHeight);
        p.translate(0, -pageTop);
        for (const Shape& shape : shapes) {
            if (shape.bottom >= pageTop && shape.top <= pageTop + pageHeight) shape.paint(p);
        }
        p.restore();
        ++pages_;
    }
    return true;
}

bool SheetPainter::finish() {
    if (painter_ == nullptr) return problem_.isEmpty();
    const bool ended = !painter_->isActive() || painter_->end();
    painter_.reset();
    pages_ = 0;
    return ended ? problem_.isEmpty() : fail(QStringLiteral("ошибка записи"));
}

}  // namespace quorvel::sheet
