#pragma once

#include <QString>
#include <optional>

struct editline;
struct history;

// The interactive prompt of zt9-calc: one edited line at a time through libedit, with a
// history that lives in a file and survives from one session to the next.
class RLineEditor {
public:
    // historyPath may be empty: the history then lasts for this session only.
    explicit RLineEditor(const QString& historyPath);
    ~RLineEditor();

    RLineEditor(const RLineEditor&) = delete;
    RLineEditor& operator=(const RLineEditor&) = delete;

    // The next line without its line break; std::nullopt at the end of input (Ctrl-D).
    // A line abandoned with Ctrl-C comes back empty.
    std::optional<QString> ReadLine();

    // Ctrl-C at the prompt: makes the waiting ReadLine give up its line. Safe in a signal
    // handler.
    static void NoteInterrupt();

    // Adds a non-blank line to the history and writes the history file at once, so that a
    // session ended by a signal keeps what was typed.
    void Remember(const QString& line);

private:
    QString HistoryPath;
    editline* Editor = nullptr;
    history* History = nullptr;
};
