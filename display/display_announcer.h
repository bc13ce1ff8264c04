#pragma once

#include <QString>
#include <vector>

class RCalcPanel;

// One thing the display tells assistive technology. Text changes name the stretch that went
// and the one that came; an answer carries the answer's text.
struct RDisplayNews {
    enum class Kind {
        TextInserted,
        TextRemoved,
        TextReplaced,
        CaretMoved,
        DescriptionChanged,
        Answer,
        Focus
    };
    Kind What;
    int Position = 0;
    QString Removed;
    QString Inserted;
};

// Tells assistive technology what changed on the display since it last told it: the text that
// went and came (so that a screen reader echoes typing, and reads an answer or "ERROR F" as it
// appears: the answer's rows come as one insertion, which is the display's selection), the
// caret and the indicator strip. The arrival of an answer is news as well, though nothing is
// sent for it: the insertion of its rows already tells it. The panel calls Update after every
// change it draws; changes that leave nothing different tell nothing.
//
// While the display's window does not hold the keyboard focus (its menu or a dialog is open,
// another program is in front), it tells nothing: a screen reader there listens to something
// else, and would take news of the display as news of what it listens to. When the focus comes
// back, the display tells that it has it; a screen reader then reads it as it is, with what
// changed meanwhile (the "BREAK" of a run that the menu's Off stopped), so that change is not
// told again.
class RDisplayAnnouncer {
public:
    // Returns the news, which is sent while accessibility is active and only remembered
    // otherwise. Returns nothing while the focus is away.
    std::vector<RDisplayNews> Update(RCalcPanel& panel);

    // The focus left the display's window: hold the news from now on.
    void FocusLeft() { FocusAway = true; }
    // The focus is back: the display as it is now is what is told, and the news is the focus.
    std::vector<RDisplayNews> FocusReturned(RCalcPanel& panel);
    bool IsFocusAway() const { return FocusAway; }

private:
    // What the display shows, as the news is made of it.
    struct RShown {
        QString Text;
        int Caret = 0;
        QString Description;
        // Where the answer's rows begin in Text, -1 when they show no answer.
        int AnswerStart = -1;
        QString Result;

        bool AnswerShown() const { return AnswerStart >= 0; }
    };
    static RShown ShownOn(const RCalcPanel& panel);

    bool FocusAway = false;
    // What was last told, or remembered while accessibility was off.
    RShown Sent;
};
