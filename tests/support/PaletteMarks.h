#pragma once
// The marks that the trial palette shows in its sample or its result box:
// the texts they cover, read from the palette's marks, and whether the box's
// paragraphs draw exactly those characters red and underlined.

#include "trial/ui/grepWizardWindow.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <vector>

namespace tv::test {

// The texts under the marks of the box, breaks as U+2029, in order. When
// the box does not draw every character of its marks (breaks aside) red and
// underlined, and nothing else so, the list ends with "<drawn otherwise>".
inline QStringList paletteMarks(QPlainTextEdit* box)
{
    QStringList out;
    const grepWizardWindow* w = grepWizardWindow::existing();
    if (!w || !box)
        return out;
    QTextDocument* doc = box->document();
    const int length = doc->characterCount();
    // What the paragraphs draw marked, position by position.
    std::vector<char> drawn(size_t(length), 0);
    std::vector<char> isBreak(size_t(length), 0);
    bool otherwise = false;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        isBreak[size_t(b.position() + b.length() - 1)] = 1;
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            if (f.format.foreground().color() != QColor(255, 0, 0) || !f.format.fontUnderline())
                otherwise = true;
            for (int i = f.start; i < f.start + f.length; ++i)
                if (i < b.length() - 1)
                    drawn[size_t(b.position() + i)] = 1;
        }
    }
    std::vector<char> marked(size_t(length), 0);
    for (const MarkRange& r : w->marksIn(box)) {
        QTextCursor c(doc);
        c.setPosition(int(r.start));
        c.setPosition(int(r.end), QTextCursor::KeepAnchor);
        out << c.selectedText();
        for (int64_t i = r.start; i < r.end && i < length; ++i)
            marked[size_t(i)] = isBreak[size_t(i)] ? 0 : 1;
    }
    if (otherwise || marked != drawn)
        out << QStringLiteral("<drawn otherwise>");
    return out;
}

} // namespace tv::test
