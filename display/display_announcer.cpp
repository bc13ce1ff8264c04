#include "display/display_announcer.h"

#include "display/calc_panel.h"

#include <QAccessible>
#include <algorithm>

namespace {

// The one changed stretch between two texts.
RDisplayNews ChangeBetween(const QString& before, const QString& after) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before.at(head) == after.at(head)) {
        ++head;
    }
    // The limit shorter - head keeps the two matches from overlapping. From "11" to "111" the head
    // is 2 and leaves no room for a tail, so one "1" is inserted at 2; an unlimited tail would
    // count the same characters twice and make the lengths below negative.
    qsizetype tail = 0;
    while (tail < shorter - head &&
           before.at(before.size() - 1 - tail) == after.at(after.size() - 1 - tail)) {
        ++tail;
    }
    // From "12+3" to "12-3" the head is 2 and the tail 1, so "+" is replaced by "-" at position 2.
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
    case RDisplayNews::Kind::Focus: {
        QAccessibleEvent event(&panel, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
        break;
    }
    case RDisplayNews::Kind::Answer:
        // The answer's rows arrive selected, and a screen reader speaks them for that; an
        // announcement of Qt 6.8 and later as well would have it spoken twice.
        break;
    }
}

} // namespace

std::vector<RDisplayNews> RDisplayAnnouncer::Update(RCalcPanel& panel) {
    if (FocusAway) {
        return {};
    }
    const RShown now = ShownOn(panel);
    const bool answerArrives =
        now.AnswerShown() && (!Sent.AnswerShown() || now.Result != Sent.Result);

    std::vector<RDisplayNews> news;
    if (answerArrives) {
        // What changed above the answer first, then the answer's rows as one insertion, which
        // is exactly the display's selection: Orca speaks an insertion that is the selection
        // whatever key came before it.
        const QString above = now.Text.left(now.AnswerStart);
        if (above != Sent.Text) {
            news.push_back(ChangeBetween(Sent.Text, above));
        }
        news.push_back(
            {RDisplayNews::Kind::TextInserted, now.AnswerStart, {}, now.Text.mid(now.AnswerStart)});
    } else if (Sent.AnswerShown() && !now.AnswerShown()) {
        // Leaving the answer replaces the whole text: told as the removal of the answer's rows,
        // the removal of the selection, Orca would say "Selection deleted".
        news.push_back({RDisplayNews::Kind::TextReplaced, 0, Sent.Text, now.Text});
    } else if (now.Text != Sent.Text) {
        news.push_back(ChangeBetween(Sent.Text, now.Text));
    }
    if (now.Caret != Sent.Caret) {
        news.push_back({RDisplayNews::Kind::CaretMoved, now.Caret, {}, {}});
    }
    if (now.Description != Sent.Description) {
        news.push_back({RDisplayNews::Kind::DescriptionChanged, 0, {}, {}});
    }
    // An answer is news when it arrives, not while it stays on the display.
    if (answerArrives && !now.Result.isEmpty()) {
        news.push_back({RDisplayNews::Kind::Answer, 0, {}, now.Result});
    }

    if (QAccessible::isActive()) {
        for (const RDisplayNews& item : news) {
            Send(panel, item);
        }
    }
    Sent = now;
    return news;
}

std::vector<RDisplayNews> RDisplayAnnouncer::FocusReturned(RCalcPanel& panel) {
    FocusAway = false;
    Sent = ShownOn(panel);
    const RDisplayNews focus{RDisplayNews::Kind::Focus, 0, {}, {}};
    if (QAccessible::isActive()) {
        Send(panel, focus);
    }
    return {focus};
}

RDisplayAnnouncer::RShown RDisplayAnnouncer::ShownOn(const RCalcPanel& panel) {
    const RDisplayText& text = panel.Text();
    RShown shown;
    shown.Text = text.ShownText();
    shown.Caret = text.ShownCursorOffset();
    shown.Description = panel.IndicatorDescription();
    shown.AnswerStart = text.ShownAnswerStart();
    if (shown.AnswerShown()) {
        shown.Result = text.ResultText.trimmed();
    }
    return shown;
}
