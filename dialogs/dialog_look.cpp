#include "dialogs/dialog_look.h"

#include "display/text_faces.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {

// Room in a message box's title bar for what the window manager puts beside the title: its
// icon and up to four buttons.
constexpr int TitleBarRoom = 140;

// A message box's icon, margins and spacing beside its text.
constexpr int BoxFrameRoom = 100;

// The width a label needs to show every line of text unbroken. Its wrapping measures a line
// by the ink's bounds, which can reach a pixel or two past the advance: a little is added.
int WidestLine(const QFontMetrics& metrics, const QString& text) {
    constexpr int Slack = 6;
    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line) + Slack);
    return widest;
}

} // namespace

QFont SansFontOfPoints(int points) {
    QFont font = FontOfFamilies(SansFamilies(), QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

QFont SansFontOfPixels(int pixels) {
    QFont font = FontOfFamilies(SansFamilies(), QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

QFont MonospaceFontOfPixels(int pixels) {
    QFont font = FontOfFamilies(MonospaceFamilies(), QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

QFont ListFontOfPixels(int pixels) {
    QFont font = FontOfFamilies(ListFamilies(), QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

void CentreOnParent(QWidget& dialog) {
    const QWidget* parent = dialog.parentWidget();
    if (parent == nullptr) {
        return;
    }
    const QWidget* owner = parent->window();
    const QRect area = owner->frameGeometry();
    QRect frame = dialog.frameGeometry();
    frame.moveCenter(area.center());
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        frame.moveLeft(
            std::clamp(frame.left(), available.left(),
                       std::max(available.left(), available.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), available.top(),
                       std::max(available.top(), available.bottom() - frame.height() + 1)));
    }
    dialog.move(frame.topLeft());
}

void FitMessageBoxToText(QMessageBox& box) {
    // Qt wraps a box's text at about 500 pixels, and may break a path after any slash.
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) {
        return;
    }
    int widest = WidestLine(label->fontMetrics(), box.text());
    if (const auto* detail = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        widest = std::max(widest, WidestLine(detail->fontMetrics(), box.informativeText()));
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    widest = std::max(widest,
                      QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarRoom);
    // Qt's own limit for a box's width, less the icon and the margins: beyond it Qt would
    // break the text anywhere, inside words too, rather than between them.
    const QScreen* screen = box.screen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
    const int qtLimit = screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
    const int most = std::max(qtLimit - BoxFrameRoom, 200);
    label->setMinimumWidth(std::min(widest, most));
}

void ShowFittedMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                       const QString& detail) {
    QMessageBox box(icon, QStringLiteral("ZT-9"), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }
    FitMessageBoxToText(box);
    box.exec();
}

void ShowPlainMessage(QWidget* parent, const QString& text, const QString& detail) {
    ShowFittedMessage(parent, QMessageBox::NoIcon, text, detail);
}
