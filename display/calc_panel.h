#pragma once

#include "display/display_announcer.h"
#include "frontend/core/display_text.h"

#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QPainter;
class QPaintEvent;

// The calculator's dot-matrix display: a text model (RDisplayText) drawn as dots of a 7-column
// font into an off-screen image, which the paint event only copies. Above the rows a strip of
// 11 pixels shows the scroll arrows, the DEF indicator and a status text.
//
// The panel only reads the text it is given; whoever owns the text edits it and makes the
// panel its view, so that the panel hears what to draw anew.
//
// Mouse events are left unhandled, so they reach the owner like events on its own face.
//
// Assistive technology reads the panel as text (RAccessibleDisplay) and hears of every change
// it draws (RDisplayAnnouncer).
class RCalcPanel : public QWidget, public RDisplayView {
    Q_OBJECT

public:
    // text must outlive the panel. The panel draws it as it is now; from then on it draws what
    // it is told to as text's view.
    RCalcPanel(QWidget* owner, int width, int height, const RDisplayText& text);
    ~RCalcPanel() override;

    const RDisplayText& Text() const { return Shown; }

    // Draws the cells, the cursor while editing and the scroll marks, then asks for a repaint.
    // "DEF" and the status text are left as their own operations drew them.
    void Redraw() override;
    void DefIndicatorChanged() override;
    void StatusTextChanged() override;

    // Parts of Redraw; they share its painter, and when called alone they leave the repaint to
    // the caller.
    void DrawCell(int glyph, double x, double y);
    int DrawCursor();
    void DrawScrollMarks();

    // What the indicator strip shows, in words: the scroll marks, "DEF mode" and the status
    // text, joined by commas; empty when the strip is blank.
    QString IndicatorDescription() const;
    // The cell of a display row and column, in the panel's coordinates.
    QRect CellRect(int row, int column) const;

    // Whether assistive technology has been told that the display has the focus its window
    // holds: not while the focus is elsewhere, nor until the display has told of its return.
    bool FocusTold() const { return !Announcer.IsFocusAway(); }
    // An answer is on its way (OFF broke a run): should the focus come back to the window
    // before it is drawn, the display tells of the focus once it is, so that a screen reader
    // reads the answer with the focus, once. False when it has been drawn.
    void ExpectAnswer(bool expected);

    const QImage& OffscreenImage() const { return Image; }

    const int PanelWidth;
    const int PanelHeight;
    const double ColumnPitch;
    const double RowPitch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void Paint();

private:
    class Surface;

    void AnnounceFocus();

    void BuildDotPaths();
    const QPainterPath& GlyphPath(std::size_t k);
    void FitTextFont();
    void CreateImage(double ratio);
    void DrawGrid();
    void DrawDefIndicator(bool on);
    void DrawStatusArea();
    void DrawTextAt(double x, const QString& text);

    const RDisplayText& Shown;
    QImage Image;
    QPainter* OpenSurface = nullptr;
    const QBrush BackgroundBrush;
    const QBrush DotBrush;
    const QBrush CursorBrush;
    QFont TextFont;
    // Where the strip text's baseline lies below the strip's top edge, once the face is fitted.
    double TextBaseline = 0;
    bool TextFontFitted = false;
    // One path per glyph, the last for characters without one, each made at its first use,
    // and the cursor bar's.
    std::vector<std::optional<QPainterPath>> GlyphPaths;
    QPainterPath CursorPath;
    RDisplayAnnouncer Announcer;
    bool AnswerExpected = false;
    bool FocusAwaitsAnswer = false;
};
