/*
 * Supplies the font family lists and turns a list plus a style hint into a QFont.
 */
#include "display/text_faces.h"

const QStringList& SansFamilies() {
    // Built once, at the first call; the returned reference stays valid until static objects are
    // destroyed at exit.
    static const QStringList families = {QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"),
                                         QStringLiteral("Liberation Sans"),
                                         QStringLiteral("sans-serif")};
    return families;
}

const QStringList& MonospaceFamilies() {
    static const QStringList families = {
        QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
        QStringLiteral("Liberation Mono"), QStringLiteral("monospace")};
    return families;
}

const QStringList& ListFamilies() {
    static const QStringList families = {
        QStringLiteral(u"ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
        QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
        QStringLiteral("monospace")};
    return families;
}

QFont FontOfFamilies(const QStringList& families, QFont::StyleHint hint) {
    QFont font;
    // Order matters: Qt takes the first installed family, so with only DejaVu Sans present,
    // SansFamilies skips Tahoma and yields that.
    font.setFamilies(families);
    font.setStyleHint(hint);
    return font;
}
