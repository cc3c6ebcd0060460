#include "pdf_page_recorder.h"

#include <QFontDatabase>
#include <QPaintEngine>
#include <QPainterPath>
#include <QTextItem>
#include <climits>
#include <cmath>
#include <deque>
#include <map>

#include "pdf_syntax.h"

namespace quorvel::sheet {
namespace {

// The page in hundredths of a millimetre, so that the sheet's lengths, given
// to the hundredth, are whole numbers here.
constexpr int pageWidth = 21000, pageHeight = 29700;
constexpr int unitsPerInch = 2540;

// A glyph stands for the least of the characters shown with it.
void showAs(char32_t& shown, char32_t c) {
    if (c != 0 && (shown == 0 || c < shown)) shown = c;
}

std::string colourOf(const QColor& colour) {
    std::string out;
    for (const float part : {colour.redF(), colour.greenF(), colour.blueF()})
        appendNumber(out, part, 3);
    return out;
}

}  // namespace

int PdfFaces::number(const QRawFont& font) {
    const QString key = font.familyName() + QChar(0) + font.styleName();
    const std::lock_guard lock(mutex_);
    if (const auto found = numbers_.constFind(key); found != numbers_.cend()) return *found;
    auto face = std::make_unique<Face>();
    std::map<std::string, std::string, std::less<>> tables;
    for (const std::string_view tag : embeddedTables) {
        const QByteArray table = font.fontTable(std::string(tag).c_str());
        tables.emplace(tag, std::string(table.constData(), std::size_t(table.size())));
    }
    face->tables = [tables = std::move(tables)](std::string_view tag) {
        const auto found = tables.find(tag);
        return found == tables.end() ? std::string() : found->second;
    };
    face->metrics = faceMetrics(face->tables);
    face->name =
        (QString(font.familyName()).remove(u' ') + u'-' + QString(font.styleName()).remove(u' '))
            .toStdString();
    faces_.push_back(std::move(face));
    return *numbers_.insert(key, int(faces_.size()) - 1);
}

const PdfFaces::Face& PdfFaces::face(int number) const {
    const std::lock_guard lock(mutex_);
    return *faces_[std::size_t(number)];
}

int PdfFaces::count() const {
    const std::lock_guard lock(mutex_);
    return int(faces_.size());
}

void addShown(GlyphsShown& shown, const GlyphsShown& more) {
    if (shown.size() < more.size()) shown.resize(more.size());
    for (std::size_t face = 0; face < more.size(); ++face) {
        std::vector<char32_t>& glyphs = shown[face];
        if (glyphs.size() < more[face].size()) glyphs.resize(more[face].size(), 0);
        for (std::size_t g = 0; g < more[face].size(); ++g) showAs(glyphs[g], more[face][g]);
    }
}

// Writes each shape as the page description's operators, in the page's
// units; the colours, the pen and the face written only where they change.
class PdfPageEngine : public QPaintEngine {
   public:
    explicit PdfPageEngine(PdfFaces& faces)
        : QPaintEngine(PrimitiveTransform | PainterPaths | Antialiasing | PaintOutsidePaintEvent),
          faces_(faces) {}

    bool begin(QPaintDevice*) override {
        startPage();
        return true;
    }
    bool end() override {
        pages_.push_back(std::move(page_));
        page_.clear();
        return true;
    }
    bool newPage() {
        if (!isActive()) return false;
        end();
        startPage();
        return true;
    }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override {}  // read as each shape is drawn
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}  // a sheet has none

    void drawPath(const QPainterPath& path) override {
        const QTransform& to = state->transform();
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            if (element.isCurveTo() && i + 2 < path.elementCount()) {
                point(to.map(QPointF(element)));
                point(to.map(QPointF(path.elementAt(i + 1))));
                point(to.map(QPointF(path.elementAt(i + 2))));
                page_ += "c\n";
                i += 2;
                continue;
            }
            point(to.map(QPointF(element)));
            page_ += element.isMoveTo() ? "m\n" : "l\n";
        }
        paint(true, path.fillRule() == Qt::OddEvenFill);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
        if (count < 1) return;
        const QTransform& to = state->transform();
        for (int i = 0; i < count; ++i) {
            point(to.map(points[i]));
            page_ += i == 0 ? "m\n" : "l\n";
        }
        if (mode != PolylineMode) page_ += "h\n";
        paint(mode != PolylineMode, mode == OddEvenMode);
    }

    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        const QPen& pen = state->pen();
        if (pen.style() == Qt::NoPen) return;
        const QFont font = item.font();
        const QList<uint> characters = item.text().toUcs4();
        if (characters.isEmpty()) return;

        setColour(fill_, colourOf(pen.color()), "rg\n");
        page_ += "BT\n";
        // The glyphs upright on a page whose y grows down.
        const QTransform& to = state->transform();
        const QPointF origin = to.map(at);
        for (const double part : {to.m11(), to.m12(), -to.m21(), -to.m22(), origin.x(), origin.y()})
            appendNumber(page_, part);
        page_ += "Tm\n";
        const double size =
            font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * unitsPerInch / 72.0;
        // A run of characters at a time in the face that has them: the
        // sheet's own where it can, else another of the system's.
        const UsedFace& own = faceOf(font);
        for (qsizetype from = 0; from < characters.size();) {
            const UsedFace& face = faceFor(own, font, characters[from]);
            qsizetype to = from + 1;
            while (to < characters.size() && &faceFor(own, font, characters[to]) == &face) ++to;
            showRun(
                face, size,
                QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()) + from,
                                  to - from));
            from = to;
        }
        page_ += "ET\n";
    }

    std::vector<std::string> takePages() { return std::exchange(pages_, {}); }
    const GlyphsShown& shown() const { return shown_; }

   private:
    struct UsedFace {
        int number;
        QRawFont raw;
    };

    // A sheet sets its texts in a few fonts: they are looked for one by one.
    const UsedFace& faceOf(const QFont& font) {
        for (const auto& [used, face] : usedFaces_)
            if (used == font) return face;
        return usedFaces_.emplace_back(font, used(QRawFont::fromFont(font))).second;
    }

    UsedFace used(const QRawFont& raw) {
        const int number = faces_.number(raw);
        if (shown_.size() <= std::size_t(number)) shown_.resize(std::size_t(number) + 1);
        return {number, raw};
    }

    // The face that shows a character in a font whose own face is own: that
    // one, or the first of the system's faces for a writing system that has
    // it (and that can be embedded as it is: TrueType outlines). Where none
    // has it, the font's own shows its glyph for a character it lacks.
    const UsedFace& faceFor(const UsedFace& own, const QFont& font, char32_t c) {
        if (own.raw.supportsCharacter(c) || c < 0x20) return own;
        const auto key = std::pair{&own, c};
        if (const auto found = fallbacks_.find(key); found != fallbacks_.end())
            return found->second ? *found->second : own;
        const UsedFace* fallback = nullptr;
        for (const QFontDatabase::WritingSystem system : QFontDatabase::writingSystems()) {
            const QRawFont raw = QRawFont::fromFont(font, system);
            if (!raw.isValid() || !raw.supportsCharacter(c) || raw.fontTable("glyf").isEmpty())
                continue;
            fallback = &otherFaces_.emplace_back(used(raw));
            break;
        }
        fallbacks_.emplace(key, fallback);
        return fallback ? *fallback : own;
    }

    // Characters in one face, from where the text stands.
    void showRun(const UsedFace& face, double size, const QString& text) {
        const QList<quint32> glyphs = face.raw.glyphIndexesForString(text);
        const QList<uint> characters = text.toUcs4();
        std::vector<char32_t>& shown = shown_[std::size_t(face.number)];
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 glyph = glyphs[i];
            if (glyph >= shown.size()) shown.resize(glyph + 1, 0);
            // A glyph for no character copies out as the replacement character.
            const char32_t c =
                glyph != 0 && characters.size() == glyphs.size() ? characters[i] : U'\uFFFD';
            showAs(shown[glyph], c);
        }
        if (face.number != textFace_ || size != textSize_) {
            page_ += "/F" + std::to_string(face.number) + ' ';
            appendNumber(page_, size);
            page_ += "Tf\n";
            textFace_ = face.number;
            textSize_ = size;
        }
        page_ += '<';
        for (const quint32 glyph : glyphs) appendHex4(page_, glyph);
        page_ += "> Tj\n";
    }

    void startPage() {
        page_.clear();
        // Points, y up, from the page's hundredths of a millimetre.
        for (const double part : {double(pdfPageWidth) / pageWidth, 0.0, 0.0,
                                  -double(pdfPageHeight) / pageHeight, 0.0, double(pdfPageHeight)})
            appendNumber(page_, part, 9);
        page_ += "cm\n";
        stroke_.clear();
        fill_.clear();
        pen_.clear();
        textFace_ = -1;
    }

    void point(const QPointF& p) {
        appendNumber(page_, p.x());
        appendNumber(page_, p.y());
    }

    void setColour(std::string& current, std::string colour, const char* op) {
        if (colour == current) return;
        page_ += colour;
        page_ += op;
        current = std::move(colour);
    }

    // Fills and strokes the path just written, as the brush and the pen say.
    void paint(bool fillable, bool oddEven) {
        const QBrush& brush = state->brush();
        const QPen& pen = state->pen();
        const bool fill = fillable && brush.style() != Qt::NoBrush;
        const bool stroke = pen.style() != Qt::NoPen;
        if (fill) setColour(fill_, colourOf(brush.color()), "rg\n");
        if (stroke) setPen(pen);
        if (fill && stroke)
            page_ += oddEven ? "B*\n" : "B\n";
        else if (fill)
            page_ += oddEven ? "f*\n" : "f\n";
        else if (stroke)
            page_ += "S\n";
        else
            page_ += "n\n";
    }

    void setPen(const QPen& pen) {
        setColour(stroke_, colourOf(pen.color()), "RG\n");
        const QTransform& to = state->transform();
        const double scale = std::sqrt(std::abs(to.determinant()));
        const double width = pen.widthF() * scale;
        std::string described;
        appendNumber(described, width);
        described += "w ";
        described += pen.capStyle() == Qt::RoundCap    ? "1 J "
                     : pen.capStyle() == Qt::SquareCap ? "2 J "
                                                       : "0 J ";
        described += pen.joinStyle() == Qt::RoundJoin   ? "1 j "
                     : pen.joinStyle() == Qt::BevelJoin ? "2 j "
                                                        : "0 j ";
        described += '[';
        // A pen counts its dashes in its own widths.
        if (pen.style() != Qt::SolidLine)
            for (const qreal dash : pen.dashPattern()) appendNumber(described, dash * width);
        described += "] ";
        appendNumber(described, pen.dashOffset() * width);
        described += "d\n";
        if (described == pen_) return;
        page_ += described;
        pen_ = std::move(described);
    }

    PdfFaces& faces_;
    std::deque<std::pair<QFont, UsedFace>> usedFaces_;  // never moved, once found
    std::deque<UsedFace> otherFaces_;                   // the system's, for what those lack
    std::map<std::pair<const UsedFace*, char32_t>, const UsedFace*> fallbacks_;
    GlyphsShown shown_;
    std::string page_;
    std::vector<std::string> pages_;
    std::string stroke_, fill_, pen_;  // as last written on this page
    int textFace_ = -1;
    double textSize_ = 0;
};

PdfPageRecorder::PdfPageRecorder(PdfFaces& faces)
    : engine_(std::make_unique<PdfPageEngine>(faces)) {}

PdfPageRecorder::~PdfPageRecorder() = default;

QPaintEngine* PdfPageRecorder::paintEngine() const {
    return engine_.get();
}

bool PdfPageRecorder::newPage() {
    return engine_->newPage();
}

std::vector<std::string> PdfPageRecorder::takePages() {
    return engine_->takePages();
}

const GlyphsShown& PdfPageRecorder::shown() const {
    return engine_->shown();
}

int PdfPageRecorder::metric(PaintDeviceMetric metric) const {
    switch (metric) {
        case PdmWidth: return pageWidth;
        case PdmHeight: return pageHeight;
        case PdmWidthMM: return pageWidth / 100;
        case PdmHeightMM: return pageHeight / 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return unitsPerInch;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
    }
    return 0;
}

}  // namespace quorvel::sheet
