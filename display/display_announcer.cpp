#include "display/display_announcer.h"

#include "display/calc_panel.h"

#include <QAccessible>
#include <QtGlobal>
#include <algorithm>

namespace {

// The one changed stretch between two texts.
RDisplayNews ChangeBetween(const QString& before, const QString& after) {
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
    RDisplayNews change{RDisplayNews::Kind::TextReplaced, static_cast<int>(head),
                        before.mid(head, before.size() - head - tail),
                        after.mid(head, after.size() - head - tail)};
    if (change.Removed.isEmpty()) {
        change.What = RDisplayNews::Kind::TextInserted;
    } else if (change.Inserted.isEmpty()) {
        change.What = RDisplayNews::Kind::TextRemoved;
    }
    return change;
}

void Send(RCalcPanel& panel, const RDisplayNews& news) {
    switch (news.What) {
    case RDisplayNews::Kind::TextInserted: {
        QAccessibleTextInsertEvent event(&panel, news.Position, news.Inserted);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::TextRemoved: {
        QAccessibleTextRemoveEvent event(&panel, news.Position, news.Removed);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::TextReplaced: {
        QAccessibleTextUpdateEvent event(&panel, news.Position, news.Removed, news.Inserted);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::CaretMoved: {
        QAccessibleTextCursorEvent event(&panel, news.Position);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::DescriptionChanged: {
        QAccessibleEvent event(&panel, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::Answer: {
        // Qt before 6.8 has no announcement: the text change is all a screen reader hears of
        // an answer.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        QAccessibleAnnouncementEvent event(&panel, news.Inserted);
        QAccessible::updateAccessibility(&event);
#endif
        break;
    }
    }
}

} // namespace

std::vector<RDisplayNews> RDisplayAnnouncer::Update(RCalcPanel& panel) {
    const RDisplayText& shown = panel.Text();
    const QString text = shown.ShownText();
    const int caret = shown.ShownCursorOffset();
    const QString description = panel.IndicatorDescription();
    const bool answerState = shown.EditMode == 0;
    const QString result = answerState ? shown.ResultText.trimmed() : QString();

    std::vector<RDisplayNews> news;
    if (text != SentText) {
        news.push_back(ChangeBetween(SentText, text));
    }
    if (caret != SentCaret) {
        news.push_back({RDisplayNews::Kind::CaretMoved, caret, {}, {}});
    }
    if (description != SentDescription) {
        news.push_back({RDisplayNews::Kind::DescriptionChanged, 0, {}, {}});
    }
    // An answer is news when it arrives, not while it stays on the display.
    if (answerState && !result.isEmpty() && (!SentAnswerState || result != SentResult)) {
        news.push_back({RDisplayNews::Kind::Answer, 0, {}, result});
    }

    if (QAccessible::isActive()) {
        for (const RDisplayNews& item : news) {
            Send(panel, item);
        }
    }
    SentText = text;
    SentCaret = caret;
    SentDescription = description;
    SentResult = result;
    SentAnswerState = answerState;
    return news;
}
