#include "max-length-delegate.h"

#include "focus-line-edit.h"

MaxLengthDelegate::MaxLengthDelegate(int maxLength, QObject* parent)
    : QItemDelegate(parent), maxLength(maxLength)
{
}

MaxLengthDelegate::~MaxLengthDelegate() = default;

QWidget* MaxLengthDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const
{
    auto* editor = new FocusLineEdit(parent);
    editor->setMaxLength(maxLength);
    // The base's setEditorData sets the text, so the count is already right for
    // the unedited name when the editor opens.
    auto* self = const_cast<MaxLengthDelegate*>(this);
    connect(editor, &QLineEdit::textChanged, self, [self, editor]() {
        // Counted in UTF-16 code units, the unit of QLineEdit::maxLength.
        const int remaining = self->maxLength - static_cast<int>(editor->text().length());
        emit self->remainingCharactersChanged(remaining);
        editor->setToolTip(QStringLiteral("Remaining characters: %1").arg(remaining));
    });
    connect(editor, &FocusLineEdit::focusGained, self, [self]() { emit self->editingStarted(); });
    connect(editor, &QLineEdit::editingFinished, self, [self]() { emit self->editingFinished(); });
    return editor;
}
