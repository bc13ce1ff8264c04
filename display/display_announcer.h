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
        Answer
    };
    Kind What;
    int Position = 0;
    QString Removed;
    QString Inserted;
};

// Tells assistive technology what changed on the display since it last told it: the text that
// went and came (so that a screen reader reads an answer or "ERROR F" as it appears, and
// echoes typing), the caret, the indicator strip, and the arrival of an answer. The panel
// calls Update after every change it draws; changes that leave nothing different tell nothing.
class RDisplayAnnouncer {
public:
    // Returns the news, which is sent while accessibility is active and only remembered
    // otherwise.
    std::vector<RDisplayNews> Update(RCalcPanel& panel);

private:
    QString SentText;
    int SentCaret = 0;
    QString SentDescription;
    QString SentResult;
    bool SentAnswerState = false;
};
