#include "display/display_announcer.h"

#include "display/calc_panel.h"

#include <QAccessible>
#include <QtGlobal>
#include <algorithm>

namespace {

// The one changed stretch between two texts: where it starts, what went and what came.
struct RTextChange {
    int Position = 0;
    QString Removed;
    QString Inserted;
};

RTextChange ChangeBetween(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head)) {
        ++head;
    }
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) {
        ++tail;
    }
    return {static_cast<int>(head), before.mid(head, before.size() - head - tail),
            after.mid(head, after.size() - head - tail)};
}

void SendTextChange(RCalcPanel& panel, const RTextChange& change) {
    if (change.Removed.isEmpty()) {
        QAccessibleTextInsertEvent event(&panel, change.Position, change.Inserted);
        QAccessible::updateAccessibility(&event);
    } else if (change.Inserted.isEmpty()) {
        QAccessibleTextRemoveEvent event(&panel, change.Position, change.Removed);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(&panel, change.Position, change.Removed, change.Inserted);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

void RDisplayAnnouncer::Update(RCalcPanel& panel) {
    const QString text = panel.ShownText();
    const int caret = panel.ShownCursorOffset();
    const QString description = panel.IndicatorDescription();
    const bool answerState = panel.EditMode == 0;
    const QString result = answerState ? panel.ResultText.trimmed() : QString();
    // An answer is news when it arrives, not while it stays on the display.
    [[maybe_unused]] const bool newAnswer =
        answerState && (!SentAnswerState || result != SentResult);

    if (QAccessible::isActive()) {
        if (text != SentText) {
            SendTextChange(panel, ChangeBetween(SentText, text));
        }
        if (caret != SentCaret) {
            QAccessibleTextCursorEvent event(&panel, caret);
            QAccessible::updateAccessibility(&event);
        }
        if (description != SentDescription) {
            QAccessibleEvent event(&panel, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (newAnswer && !result.isEmpty()) {
            QAccessibleAnnouncementEvent event(&panel, result);
            QAccessible::updateAccessibility(&event);
        }
#endif
    }
    SentText = text;
    SentCaret = caret;
    SentDescription = description;
    SentResult = result;
    SentAnswerState = answerState;
}
