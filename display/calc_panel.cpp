#include "display/calc_panel.h"

#include "display/accessible_display.h"
#include "display/dot_font.h"
#include "display/text_faces.h"

#include <QAccessible>
#include <QApplication>
#include <QColor>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr int StripHeight = 11;

// The strip's areas: scroll marks left of DefLeft, "DEF" from DefLeft, status from StatusLeft.
constexpr double ScrollMarksWidth = 45;
constexpr int DefLeft = 45;
constexpr int DefWidth = 20;
constexpr int StatusLeft = 75;
constexpr int TextAreaHeight = 12;

// Dots are pies just short of a full turn, swept clockwise.
constexpr double DotSweep = -359.9;
constexpr int DotChords = 12;

// Text sizes in points are taken at 96 dots per inch whatever the screen says, so that the
// strip's text always fits its 12 pixels.
constexpr int TextDotsPerMeter = 3780;

const QPointF LeftArrow[] = {{3, 5.5},  {7, 8.5}, {7, 6.7}, {12, 6.7},
                             {12, 4.3}, {7, 4.3}, {7, 2.5}};
const QPointF RightArrow[] = {{32, 5.5}, {28, 8.5}, {28, 6.7}, {23, 6.7},
                              {23, 4.3}, {28, 4.3}, {28, 2.5}};

} // namespace

// A painter on the off-screen image for one drawing operation. Nested operations (the cells,
// cursor and scroll marks of Redraw) share the surface their caller opened.
class RCalcPanel::Surface {
public:
    explicit Surface(RCalcPanel& panel) : Panel(panel) {
        if (Panel.OpenSurface == nullptr) {
            Painter.begin(&Panel.Image);
            Painter.setRenderHint(QPainter::Antialiasing, true);
            Painter.setPen(Qt::NoPen);
            Panel.OpenSurface = &Painter;
        }
    }
    ~Surface() {
        if (Panel.OpenSurface == &Painter) {
            Painter.end();
            Panel.OpenSurface = nullptr;
        }
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    QPainter& operator*() const { return *Panel.OpenSurface; }
    QPainter* operator->() const { return Panel.OpenSurface; }

private:
    RCalcPanel& Panel;
    QPainter Painter;
};

RCalcPanel::RCalcPanel(QWidget* owner, int width, int height, const RDisplayText& text)
    : QWidget(owner), PanelWidth(std::max(1, width)),
      PanelHeight(std::max(StripHeight + 1, height)),
      ColumnPitch(static_cast<double>(PanelWidth) / text.Columns),
      RowPitch(static_cast<double>(PanelHeight - StripHeight) / text.Rows), Shown(text),
      BackgroundBrush(QColor(210, 210, 150)), DotBrush(QColor(50, 50, 50)),
      CursorBrush(QColor(0, 200, 0)) {
    setFixedSize(PanelWidth, PanelHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    TextFont = FontOfFamilies(MonospaceFamilies(), QFont::Monospace);
    TextFont.setPointSizeF(8);
    BuildDotPaths();
    CreateImage(devicePixelRatioF());
    InstallDisplayAccessibility();
    // A fresh text has nothing in the strip, which the image's background already shows.
    if (Shown.DefMode != 0) {
        DrawDefIndicator(true);
    }
    if (!Shown.StatusText.isEmpty()) {
        DrawStatusArea();
    }
    Redraw();

    // The panel takes no keyboard focus, yet everything typed into its window edits it. When
    // the window takes the focus, assistive technology hears that the display has it; Qt
    // reports the window's own focus later in the same change, so the display's report waits
    // until that change is over. While the focus is elsewhere, a popup menu's included (Qt
    // leaves the window the application's focus then), the display's news is held.
    window()->installEventFilter(this);
}

bool RCalcPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window()) {
        if (event->type() == QEvent::FocusIn) {
            QMetaObject::invokeMethod(this, &RCalcPanel::AnnounceFocus, Qt::QueuedConnection);
        } else if (event->type() == QEvent::FocusOut) {
            Announcer.FocusLeft();
        }
    }
    return QWidget::eventFilter(watched, event);
}

RCalcPanel::~RCalcPanel() = default;

void RCalcPanel::Redraw() {
    DrawGrid();
    update();
    Announcer.Update(*this);
}

void RCalcPanel::DefIndicatorChanged() {
    DrawDefIndicator(Shown.DefMode != 0);
    update();
    Announcer.Update(*this);
}

void RCalcPanel::StatusTextChanged() {
    DrawStatusArea();
    update();
    Announcer.Update(*this);
}

void RCalcPanel::DrawCell(int glyph, double x, double y) {
    Surface surface(*this);
    surface->fillRect(QRectF(x - 0.5, y - 0.5, ColumnPitch + 1, RowPitch + 1), BackgroundBrush);
    const std::size_t k =
        glyph >= 0 && glyph < GlyphCount ? static_cast<std::size_t>(glyph) : GlyphPaths.size() - 1;
    surface->translate(x, y);
    surface->fillPath(GlyphPath(k), DotBrush);
    surface->translate(-x, -y);
}

int RCalcPanel::DrawCursor() {
    const int p = Shown.CellIndexOf(Shown.CursorLine, Shown.CursorColumn);
    if (p < 0) {
        return -1;
    }
    Surface surface(*this);
    const double x = ColumnPitch * (p % Shown.Columns);
    const double y = RowPitch * (p / Shown.Columns) + StripHeight;
    surface->translate(x, y);
    surface->fillPath(CursorPath, CursorBrush);
    surface->translate(-x, -y);
    return p;
}

void RCalcPanel::DrawScrollMarks() {
    Surface surface(*this);
    surface->fillRect(QRectF(0, 0, ScrollMarksWidth, StripHeight), BackgroundBrush);
    surface->setBrush(DotBrush);
    if (Shown.TextLeftOfWindow()) {
        surface->drawPolygon(LeftArrow, 7, Qt::OddEvenFill);
    }
    if (Shown.TextRightOfWindow()) {
        surface->drawPolygon(RightArrow, 7, Qt::OddEvenFill);
    }
}

void RCalcPanel::AnnounceFocus() {
    if (QApplication::focusWidget() != window() || QApplication::activePopupWidget() != nullptr) {
        return;
    }
    if (AnswerExpected) {
        FocusAwaitsAnswer = true;
        return;
    }
    FocusAwaitsAnswer = false;
    Announcer.FocusReturned(*this);
}

void RCalcPanel::ExpectAnswer(bool expected) {
    AnswerExpected = expected;
    if (!expected && FocusAwaitsAnswer) {
        AnnounceFocus();
    }
}

QString RCalcPanel::IndicatorDescription() const {
    QStringList shown;
    if (Shown.TextLeftOfWindow()) {
        shown.append(QStringLiteral("more text left"));
    }
    if (Shown.TextRightOfWindow()) {
        shown.append(QStringLiteral("more text right"));
    }
    if (Shown.DefMode != 0) {
        shown.append(QStringLiteral("DEF mode"));
    }
    if (!Shown.StatusText.isEmpty()) {
        shown.append(Shown.StatusText);
    }
    return shown.join(QStringLiteral(", "));
}

QRect RCalcPanel::CellRect(int row, int column) const {
    const QPointF topLeft(ColumnPitch * column, RowPitch * row + StripHeight);
    return QRectF(topLeft, QSizeF(ColumnPitch, RowPitch)).toRect();
}

void RCalcPanel::Paint() {
    // A move to a screen of another pixel ratio needs a new image, drawn from the state.
    if (Image.devicePixelRatio() != devicePixelRatioF()) {
        CreateImage(devicePixelRatioF());
        DrawGrid();
        DrawDefIndicator(Shown.DefMode != 0);
        DrawStatusArea();
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Image);
}

void RCalcPanel::paintEvent(QPaintEvent* /*event*/) {
    Paint();
}

void RCalcPanel::CreateImage(double ratio) {
    const auto device = [ratio](int logical) {
        return std::max(1, static_cast<int>(std::ceil(logical * ratio)));
    };
    Image = QImage(device(PanelWidth), device(PanelHeight), QImage::Format_ARGB32_Premultiplied);
    Image.setDevicePixelRatio(ratio);
    Image.setDotsPerMeterX(TextDotsPerMeter);
    Image.setDotsPerMeterY(TextDotsPerMeter);
    Image.fill(BackgroundBrush.color());
}

// The dots of every glyph and of the cursor bar, relative to the cell's top left corner. A cell
// is eight dot columns wide and ten dot rows high; dots are centred on their column and hang
// from their row.
namespace {

// The dots of a cell, each a filled circle of diameter d, flattened once here rather than at
// every fill; 12 chords keep the edge within four hundredths of a pixel of the circle.
class RDotShape {
public:
    RDotShape(double columnPitch, double rowPitch)
        : Gx(columnPitch * 0.125), Gy(rowPitch * 0.1), D(std::min(Gx, Gy)), R(0.5 * D),
          Pie(DotChords + 2) {
        // Every dot has the same rim, so it is computed once.
        for (int k = 0; k <= DotChords; ++k) {
            const double angle = qDegreesToRadians(DotSweep * k / DotChords);
            Rim[static_cast<std::size_t>(k)] = QPointF(R * std::cos(angle), -R * std::sin(angle));
        }
    }

    QPainterPath Glyph(const RGlyph& dots) {
        QPainterPath path;
        for (int i = 0; i < 7; ++i) {
            for (int j = 0; j < 8; ++j) {
                if ((dots[static_cast<std::size_t>(i)] >> j) & 1U) {
                    AddDot(path, Gx * (i + 1.5) - 0.5 * D, Gy * (j + 0.5));
                }
            }
        }
        return path;
    }

    QPainterPath Cursor() {
        QPainterPath path;
        for (int i = 0; i < 7; ++i) {
            AddDot(path, -0.5 * D, Gy * (i + 0.5));
        }
        return path;
    }

private:
    void AddDot(QPainterPath& path, double left, double top) {
        const QPointF centre(left + R, top + R);
        Pie[0] = centre;
        for (int k = 0; k <= DotChords; ++k)
            Pie[k + 1] = centre + Rim[static_cast<std::size_t>(k)];
        path.addPolygon(Pie);
        path.closeSubpath();
    }

    const double Gx;
    const double Gy;
    const double D;
    const double R;
    std::array<QPointF, DotChords + 1> Rim;
    QPolygonF Pie;
};

} // namespace

void RCalcPanel::BuildDotPaths() {
    // A glyph's path is made when the glyph is first drawn: the first frame shows a blank
    // display, and most glyphs are never shown at all.
    GlyphPaths.assign(static_cast<std::size_t>(GlyphCount) + 1, std::nullopt);
    CursorPath = RDotShape(ColumnPitch, RowPitch).Cursor();
}

const QPainterPath& RCalcPanel::GlyphPath(std::size_t k) {
    std::optional<QPainterPath>& path = GlyphPaths[k];
    if (!path) {
        path =
            RDotShape(ColumnPitch, RowPitch).Glyph(k < DotFont.size() ? DotFont[k] : MissingGlyph);
    }
    return *path;
}

void RCalcPanel::DrawGrid() {
    Surface surface(*this);
    const int columns = Shown.Columns;
    const int count = Shown.Rows * columns;
    for (int i = 0; i < count; ++i) {
        DrawCell(RDisplayText::GlyphIndex(Shown.Cells[static_cast<std::size_t>(i)]),
                 (i % columns) * ColumnPitch, (i / columns) * RowPitch + StripHeight);
    }
    if (Shown.EditMode == 1) {
        DrawCursor();
    }
    DrawScrollMarks();
}

void RCalcPanel::DrawDefIndicator(bool on) {
    if (on) {
        DrawTextAt(DefLeft, QStringLiteral("DEF"));
    } else {
        Surface surface(*this);
        surface->fillRect(QRect(DefLeft, 0, DefWidth, TextAreaHeight), BackgroundBrush);
    }
}

void RCalcPanel::DrawStatusArea() {
    {
        Surface surface(*this);
        surface->fillRect(QRect(StatusLeft, 0, PanelWidth, TextAreaHeight), BackgroundBrush);
    }
    if (!Shown.StatusText.isEmpty()) {
        DrawTextAt(StatusLeft, Shown.StatusText);
    }
}

// The strip's text must keep above the first row of cells, which every Redraw paints from half
// a pixel above the strip's lower edge: an underscore drawn there would vanish. Consolas at
// 8 points fits; the faces that stand in for it are larger at the same size (capitals of 8
// pixels in DejaVu Sans Mono against 7), so a stand-in is taken half a point smaller at a time
// until every printable character fits. The tallest ink then starts at the strip's top edge.
void RCalcPanel::FitTextFont() {
    QString printable;
    for (int c = FirstGlyphCode; c < FirstGlyphCode + GlyphCount; ++c)
        printable += QChar(static_cast<char16_t>(c));
    constexpr double Room = StripHeight - 0.5;
    constexpr double SmallestPoints = 5;
    for (;;) {
        const QRectF ink = QFontMetricsF(TextFont, &Image).tightBoundingRect(printable);
        if (ink.height() <= Room || TextFont.pointSizeF() <= SmallestPoints) {
            TextBaseline = -ink.top();
            TextFontFitted = true;
            return;
        }
        TextFont.setPointSizeF(TextFont.pointSizeF() - 0.5);
    }
}

void RCalcPanel::DrawTextAt(double x, const QString& text) {
    // Fitted at the first text, which comes with the first use of DEF, so that measuring the
    // face costs the start nothing.
    if (!TextFontFitted) {
        FitTextFont();
    }
    Surface surface(*this);
    surface->setFont(TextFont);
    surface->setPen(DotBrush.color());
    surface->drawText(QPointF(x, TextBaseline), text);
    surface->setPen(Qt::NoPen);
}
