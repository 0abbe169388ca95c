/*
 * A line edit that passes each printable keystroke, and any text changed by the user, through
 * rules::AramaMetni before it stays in the box; Return or Enter emits searchRequested instead of
 * the default handling.
 */
#include "client/widgets/search_box.h"

#include "rules/turkish_folding.h"

#include <QKeyEvent>

namespace orvel {

SearchBox::SearchBox(QWidget *parent) : QLineEdit(parent)
{
    // Pasted text gets the same folding as typed text.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &metin) {
        const QString donusen = rules::AramaMetni(metin);
        if (donusen != metin) {
            // setText moves the cursor to the end, so the position is saved first and put back
            // afterwards.
            const int imlec = cursorPosition();
            setText(donusen);
            setCursorPosition(imlec);
        }
    });
}

void SearchBox::keyPressEvent(QKeyEvent *tus)
{
    if (tus->key() == Qt::Key_Return || tus->key() == Qt::Key_Enter) {
        emit searchRequested();
        return;
    }
    const QString metin = tus->text();
    // Control and Alt chords, and keys without printable text, go to the base handler so that
    // shortcuts, navigation and deletion keep working.
    if (!metin.isEmpty() && metin.front().isPrint() && !(tus->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        insert(rules::AramaMetni(metin));
        return;
    }
    QLineEdit::keyPressEvent(tus);
}

}  // namespace orvel
