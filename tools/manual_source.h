#pragma once

#include <QString>

class QTextDocument;

// The manual as written: its Markdown file and the pictures it names, read into a styled
// document.
class RManualSource {
public:
    // Returns an error message, or an empty string when everything was read. A picture that
    // cannot be read is an error: the manual would be printed with a hole.
    static QString Load(QTextDocument& document, const QString& markdownPath);
};
