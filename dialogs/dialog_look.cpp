#include "dialogs/dialog_look.h"

#include <QMessageBox>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <algorithm>

namespace {

const QStringList SansFamilies = {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Liberation Sans"), QStringLiteral("sans-serif")};
const QStringList MonospaceFamilies = {
    QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
    QStringLiteral("Liberation Mono"), QStringLiteral("monospace")};
const QStringList ListFamilies = {QStringLiteral(u"ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                                  QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Liberation Mono"), QStringLiteral("monospace")};

QFont FontOf(const QStringList& families, QFont::StyleHint hint) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    return font;
}

} // namespace

QFont SansFontOfPoints(int points) {
    QFont font = FontOf(SansFamilies, QFont::SansSerif);
    font.setPointSize(points);
    return font;
}

QFont SansFontOfPixels(int pixels) {
    QFont font = FontOf(SansFamilies, QFont::SansSerif);
    font.setPixelSize(pixels);
    return font;
}

QFont MonospaceFontOfPixels(int pixels) {
    QFont font = FontOf(MonospaceFamilies, QFont::Monospace);
    font.setPixelSize(pixels);
    return font;
}

QFont ListFontOfPixels(int pixels) {
    QFont font = FontOf(ListFamilies, QFont::Monospace);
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

void ShowPlainMessage(QWidget* parent, const QString& text, const QString& detail) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("ZT-9"), text, QMessageBox::Ok, parent);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
    }
    box.exec();
}
